/*
 * Turns the mouse state into enter, exit, down and up calls on the object under the pointer, as
 * seen by the main camera. Process compares the object its ray hits now with the one remembered
 * from the previous call. The memory is weak, so a destroyed object simply reads as none.
 */
#include "engine/render/MouseEvents.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Physics.h"

namespace Engine {

namespace {
WeakRef<SceneObject> g_hovered;
WeakRef<SceneObject> g_pressed;

template <class F>
void Send(SceneObject* obj, F f) {
    if (!obj) return;
    // The handler interface is not itself a component, so a cast is needed to skip disabled ones.
    for (auto* h : obj->GetComponents<IMouseHandler>())
        if (auto* c = dynamic_cast<Component*>(h); c && c->isActiveAndEnabled()) f(*h);
}

SceneObject* UnderMouse() {
    Camera* cam = Camera::main();
    if (!cam || !cam->isActiveAndEnabled()) return nullptr;
    Ray ray = cam->ScreenPointToRay(Input::mousePosition());
    auto hit = Physics::Raycast(ray.origin, ray.direction, cam->farClipPlane, cam->cullingMask);
    return hit && hit->collider ? hit->collider->sceneObject() : nullptr;
}
}  // namespace

void ColliderMouse::Process() {
    SceneObject* now = UnderMouse();
    SceneObject* before = g_hovered.get();
    if (now != before) {
        Send(before, [](IMouseHandler& h) { h.OnMouseExit(); });
        // Updated between the two sends: hovered() still gives the old object during OnMouseExit
        // and already the new one during OnMouseEnter.
        g_hovered = WeakRef<SceneObject>(now);
        Send(now, [](IMouseHandler& h) { h.OnMouseEnter(); });
    }
    if (Input::GetMouseButtonDown(0) && now) {
        g_pressed = WeakRef<SceneObject>(now);
        Send(now, [](IMouseHandler& h) { h.OnMouseDown(); });
    }
    if (Input::GetMouseButtonUp(0)) {
        // The release goes to the object that took the press, even if the pointer has since moved
        // off it.
        SceneObject* pressed = g_pressed.get();
        g_pressed = {};
        Send(pressed, [](IMouseHandler& h) { h.OnMouseUp(); });
    }
}

void ColliderMouse::Reset() {
    g_hovered = {};
    g_pressed = {};
}

SceneObject* ColliderMouse::hovered() {
    return g_hovered.get();
}

}  // namespace Engine
