/*
 * The dropdown holds a row count and a pending selection, and hands drawing, filling and selecting
 * to the list it points at. Open shows the mask and draws the list; a click on the mask or on a
 * row goes through Close, which hides the mask again. Awake has to run first, since it connects
 * both clicks. The sprite switch and the toggle stand apart and change graphics directly.
 */
#include "ui/UIDropdown.h"

#include "runtime/CSEventTool.h"

namespace User {

void UIDropdown::Awake() {
    if (UIList* l = list.get()) l->OnRendererClick = ObjectClick(this, &UIDropdown::OnItemClick);
    if (PointerClick* m = mode.get()) {
        if (!m->OnClick) m->OnClick = std::make_shared<PointerClick::ClickedEvent>();
        m->OnClick->AddListener(PointerClick::ClickedEvent::Listener(this, &UIDropdown::OnMaskClick));
        m->sceneObject()->SetActive(false);
    }
}

// The list holds the filler, so it is dropped when no list is set.
void UIDropdown::SetOnInitializeItem(ObjectFiller f) {
    if (UIList* l = list.get()) l->onInitializeItem = std::move(f);
}

void UIDropdown::SetOnRendererSelect(ObjectSelect f) {
    if (UIList* l = list.get()) l->OnRendererSelect = std::move(f);
}

int UIDropdown::selectedIndex() const {
    UIList* l = list.get();
    return l ? l->selectedIndex() : -1;
}

void UIDropdown::OnPointerClick(Engine::PointerEventData&) {
    if (OnListWillOpen) OnListWillOpen();
    Open();
}

void UIDropdown::Open() {
    if (count <= 0) return;
    if (PointerClick* m = mode.get()) m->sceneObject()->SetActive(true);
    UIList* l = list.get();
    if (!l) return;
    if (_selectedIndex < 0) {
        l->DrawList(count);
    } else {
        l->DrawListAndSelect(count, _selectedIndex);
        // A pending index serves one opening: after Select(2), the next Open passes 2 to the list
        // and the one after calls plain DrawList.
        _selectedIndex = -1;
    }
}

void UIDropdown::Close() {
    if (OnListWillClose) OnListWillClose();
    if (PointerClick* m = mode.get()) m->sceneObject()->SetActive(false);
}

void UIDropdown::OnMaskClick(Engine::PointerEventData*) {
    Close();
}

// Closing comes first, so OnListWillClose is heard before the row's click callback.
void UIDropdown::OnItemClick(SceneObject* item, int index, int realIndex) {
    Close();
    if (OnRendererClick) OnRendererClick(item, index, realIndex);
}

void UIDropdown::Select(int realindex) {
    _selectedIndex = realindex;
    PointerClick* m = mode.get();
    // An active mask means the dropdown is open; otherwise the index waits for Open.
    if (UIList* l = list.get(); l && m && m->sceneObject()->activeSelf()) l->Select(realindex);
}

void UISpriteSwitch::Grab() {
    if (image.get()) return;
    image = sceneObject()->GetComponent<Engine::Image>();
    // Read before Select can replace it; later calls return above while the image lives.
    if (Engine::Image* i = image.get()) main_Sprite = i->sprite;
}

void UISpriteSwitch::Select(int index) {
    Grab();
    Engine::Image* i = image.get();
    // With 3 sprites, index 3 shows sprites[2] and 4 is ignored.
    if (!i || index < 0 || index > static_cast<int>(sprites.size())) return;
    i->sprite = index == 0 ? main_Sprite : sprites[static_cast<std::size_t>(index - 1)];
}

std::shared_ptr<Engine::Component> UISpriteSwitch::Clone() const {
    auto c = std::make_shared<UISpriteSwitch>();
    CopySelectableTo(*c);
    c->sprites = sprites;
    return c;
}

void UIToggle::Show(bool notify) {
    targetGraphic = _isOn ? active : deactive;
    if (Engine::Graphic* g = active.get()) g->sceneObject()->SetActive(_isOn);
    if (Engine::Graphic* g = deactive.get()) g->sceneObject()->SetActive(!_isOn);
    if (notify && onValueChanged) onValueChanged->Invoke(_isOn);
}

void UIToggle::OnPointerClick(Engine::PointerEventData&) {
    _isOn = !_isOn;
    Show();
    CSEventTool::Send("CLICK_UGUI_JUST", ObjectArray{});
}

std::shared_ptr<Engine::Component> UIToggle::Clone() const {
    auto c = std::make_shared<UIToggle>();
    CopySelectableTo(*c);
    c->active = active;
    c->deactive = deactive;
    c->_isOn = _isOn;
    return c;
}

}  // namespace User
