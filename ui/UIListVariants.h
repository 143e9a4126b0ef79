#pragma once
// The concrete lists over UIList. UILoop recycles a pool sized to its viewport through GridAndLoop; UIGrid
// copies one template per entry into a grid layout group and shows the scroll bars it needs; UICube draws
// the fixed children named "Item0", "Item1", …. Main thread only.

#include <string>

#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "ui/GridAndLoop.h"
#include "ui/UIList.h"

namespace User {

class UILoop : public UIList {
  public:
    Engine::WeakRef<SceneObject> rendererObject;
    Engine::WeakRef<GridAndLoop> loop;
    Engine::WeakRef<Engine::ScrollRect> scroll;
    Engine::WeakRef<Engine::RectTransform> scrollRt;
    bool hasDrawLoop = false;
    int dataNum_ = 0;

    void Awake() override;
    void SetCount(int value) override;
    void DrawListDelay(int count, float delay) override;
    void DrawList(int count) override;
    void DrawListAndSelect(int count, int realindex) override;
    void Redraw() override;
    void DrawRenderer(SceneObject*, int) override {}
    int Index2RealIndex(int index) const override;
    int GetRealCount() const override;
    void DrawSelect(bool update, bool scrollToSelected) override;
    SceneObject* CreateItem(Engine::RectTransform* container) override;
    void ClearList(int count) override;
    Engine::Vec3 GetRendererPositionSameRoot(int index) const override;

    // Requests the pool once: one line more than the viewport holds, by the grid's constraint count.
    void DrawLoop();
    void ResetPosition();
    void OnInitializeLoopItem(SceneObject* item, int index, int realIndex);
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<UILoop>(); }

  private:
    void PrepareDraw(int count);
};

class UIGrid : public UIList {
  public:
    Engine::WeakRef<SceneObject> rendererObject;
    Engine::WeakRef<Engine::GridLayoutGroup> grid;
    Engine::WeakRef<Engine::ScrollRect> scroll;
    Engine::WeakRef<Engine::RectTransform> scrollRt;

    void Awake() override;
    Engine::Routine OnDrawCompleted() override;
    SceneObject* CreateItem(Engine::RectTransform* container) override;
    void ClearList(int count) override;
    Engine::Vec3 GetRendererPositionSameRoot(int index) const override;
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<UIGrid>(); }
};

class UICube : public UIList {
  public:
    std::string item_;

    void Awake() override;
    using UIList::DrawList;
    // Draws the children "Item0", "Item1", … up to the first missing number.
    void DrawList();
    SceneObject* CreateItem(Engine::RectTransform* container) override;
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<UICube>(); }
};

}  // namespace User
