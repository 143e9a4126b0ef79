/*
 * Takes the first hit of an event-system raycast at a screen position as the object under the
 * pointer, and sends script a click event when there is one.
 */
#include "ui/IPointerOverUI.h"

#include "engine/ui/EventSystem.h"
#include "runtime/CSEventTool.h"
#include "runtime/CSEventType.h"

Engine::SceneObject* IPointerOverUI::IsPointerOverUIObject(float x, float y) {
    if (!Engine::EventSystem::current()) return nullptr;
    const auto hits = Engine::EventSystem::RaycastAt({x, y});
    return hits.empty() ? nullptr : hits.front().gameObject;
}

void IPointerOverUI::CheckClickUI(float x, float y) {
    if (auto* top = IsPointerOverUIObject(x, y))
        CSEventTool::SendMain(CSEventType::CLICK_UGUI_JUST, {std::any(static_cast<Engine::Object*>(top))});
}
