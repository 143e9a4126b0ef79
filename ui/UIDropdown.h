#pragma once
// Small widgets used with the lists: UIDropdown opens a list behind a click-catching mask; UISpriteSwitch
// switches an image between its first sprite and alternatives; UIToggle shows one of two graphics;
// VerticalOnlyGroup lays children out in a column but leaves their horizontal size and place alone.
// Main thread only.

#include <memory>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "ui/UIList.h"

namespace User {

class UIDropdown : public Engine::UIBehaviour, public Engine::IPointerClickHandler {
  public:
    ObjectClick OnRendererClick;
    Engine::Callback<void()> OnListWillOpen;
    Engine::WeakRef<PointerClick> mode;
    Engine::WeakRef<UIList> list;
    int count = 0;
    int _selectedIndex = -1;
    Engine::Callback<void()> OnListWillClose;

    void Awake() override;
    void DrawList(int n) { count = n; }
    void SetOnInitializeItem(ObjectFiller f);
    void SetOnRendererSelect(ObjectSelect f);
    int selectedIndex() const;
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void Open();
    virtual void Select(int realindex);
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<UIDropdown>(); }

  private:
    void OnMaskClick(Engine::PointerEventData* e);
    void OnItemClick(SceneObject* item, int index, int realIndex);
    void Close();
};

class UISpriteSwitch : public Engine::Selectable {
  public:
    Engine::WeakRef<Engine::Image> image;
    std::shared_ptr<Engine::Sprite> main_Sprite;
    std::vector<std::shared_ptr<Engine::Sprite>> sprites;

    void Awake() override { Grab(); }
    // 0 shows the first sprite, k ≥ 1 sprites[k − 1]; other indexes are ignored.
    void Select(int index);
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    void Grab();
};

class UIToggle : public Engine::Selectable, public Engine::IPointerClickHandler {
  public:
    std::shared_ptr<Engine::UIEvent<bool>> onValueChanged = std::make_shared<Engine::UIEvent<bool>>();
    Engine::WeakRef<Engine::Graphic> active;
    Engine::WeakRef<Engine::Graphic> deactive;
    bool _isOn = false;

    bool isOn() const { return _isOn; }
    // The listener hears a change only: the value it already holds is shown again and calls no one.
    void SetIsOn(bool on) {
        const bool changed = on != _isOn;
        _isOn = on;
        Show(changed);
    }
    void Start() override { Show(); }
    // Flips the state, shows it, then sends "CLICK_UGUI_JUST".
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    void Show(bool notify = true);
};

class VerticalOnlyGroup : public Engine::HorizontalOrVerticalLayoutGroup {
  public:
    void CalculateLayoutInputHorizontal() override {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, true);
    }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
    std::shared_ptr<Engine::Component> Clone() const override {
        auto c = std::make_shared<VerticalOnlyGroup>();
        CopyHVTo(*c);
        return c;
    }
};

}  // namespace User
