/*
 * Returns the object's existing listener or adds one, so repeated calls share the same handlers.
 */
#include "ui/EventListener.h"

#include "engine/core/SceneObject.h"

namespace Zentho::ui {

EventListener* EventListener::Get(Engine::SceneObject* obj) {
    if (!obj) return nullptr;
    if (auto* l = obj->GetComponent<EventListener>()) return l;
    return obj->AddComponent<EventListener>();
}

}  // namespace Zentho::ui
