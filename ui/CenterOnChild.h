#pragma once
// Centre-on-child snapping for carousels of equal cells: after a drag the scroll view's content glides to
// the position that centres the nearest child, and Lua hears which child that is. NewCenterOnChild moves
// the content's local position on either axis and is prepared by Lua; CenterOnChild moves the anchored x
// and steps on to the neighbouring child after a short drag that would snap back. Both sit on the scroll
// view's object with a grid layout group on its content. Main thread only.

#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"

namespace Zentho::ui {

using OnCenterHandler = Engine::Callback<void(Engine::SceneObject*, int)>;

class NewCenterOnChild : public Engine::Component,
                         public Engine::IDragHandler,
                         public Engine::IEndDragHandler {
  public:
    enum class EScrollDirection { Horizontal = 0, Vertial = 1 };

    EScrollDirection direction = EScrollDirection::Horizontal;
    float centerSpeed = 9;
    OnCenterHandler onCenter;
    Engine::WeakRef<Engine::ScrollRect> scrollView;
    Engine::WeakRef<Engine::Transform> container;
    std::vector<float> childrenPos;
    float targetPos = 0;
    bool isCentering = false;

    // Computes the centring positions (replacing earlier ones) and starts a glide to `targetPos`.
    void Initialize();
    void ScrollTargetPos(int index);
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;
    void Awake() override;
    void Update() override;
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    float Axis() const;
    void SetAxis(float v);
    float FindClosestPos(float pos);
};

class CenterOnChild : public Engine::Component, public Engine::IDragHandler, public Engine::IEndDragHandler {
  public:
    float centerSpeed = 9;
    float dragDistance = 0.2f;
    OnCenterHandler onCenter;
    Engine::WeakRef<Engine::ScrollRect> _scrollView;
    Engine::WeakRef<Engine::Transform> _container;
    Engine::WeakRef<Engine::RectTransform> _containerRect;
    Engine::WeakRef<Engine::GridLayoutGroup> grid;
    std::vector<float> _childrenPos;
    float _targetPos = 0;
    bool _centering = false;
    Engine::Vec2 dragDirection{1, 0};
    Engine::Vec2 afterPointEventPos{0, 0};
    float afterGrid_x = 0;
    Engine::Vec2 cellSize{0, 0};
    int nowChildIndex = 0;

    void RestPosition();
    void SetPosByIndex(int index);
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    float Choose(float x);
    bool ready_ = false;
};

}  // namespace Zentho::ui
