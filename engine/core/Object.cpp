/*
 * Numbers objects from an atomic counter that starts at 1 and routes destruction through the
 * current World. Without a World, both destroy calls run DestroyNow at once and the delay is
 * ignored.
 */
#include "engine/core/Object.h"

#include "engine/core/World.h"

namespace Engine {

std::atomic<int> Object::nextId_{1};

Object::Object(std::string name) : instanceId_(nextId_.fetch_add(1)), name_(std::move(name)) {}

Object::~Object() = default;

void Object::Destroy(Object* obj, double delaySeconds) {
    if (!IsAlive(obj)) return;
    if (World* w = World::Current()) {
        w->QueueDestroy(obj, delaySeconds);
    } else {
        obj->DestroyNow();
    }
}

void Object::DestroyImmediate(Object* obj) {
    if (!IsAlive(obj)) return;
    if (World* w = World::Current()) {
        w->DestroyImmediate(obj);
    } else {
        obj->DestroyNow();
    }
}

}  // namespace Engine
