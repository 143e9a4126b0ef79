/*
 * Creates a scene object, runs the optional builder on it, and counts it.
 */
#include "engine/resources/ObjectTemplate.h"

#include "engine/core/SceneObject.h"

namespace Engine {

SceneObject* ObjectTemplate::Instantiate() const {
    SceneObject* o = SceneObject::Create(name() + "(Clone)");
    if (build_) build_(*o);
    ++made_;
    return o;
}

}  // namespace Engine
