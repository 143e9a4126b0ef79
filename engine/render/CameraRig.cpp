/*
 * Reads the object's placement into the state, hands that state by reference to the enabled
 * extensions and writes the result back. Since each step starts from the placement the last one
 * left, an offset added by an extension accumulates unless something resets it.
 */
#include "engine/render/CameraRig.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Time.h"

namespace Engine {

void CameraRig::LateUpdate() {
    Step(static_cast<float>(Time::deltaTime()));
}

void CameraRig::Step(float deltaTime) {
    Transform* t = transform();
    state_.rawPosition = t->position();
    state_.rawOrientation = t->rotation();
    // Every extension gets its turn in one stage before the next stage begins.
    for (RigStage stage : {RigStage::Body, RigStage::Aim, RigStage::Noise, RigStage::Finalize})
        for (auto* ext : sceneObject()->GetComponents<CameraRigExtension>())
            if (ext->enabled()) ext->PostPipelineStageCallback(this, stage, state_, deltaTime);
    t->SetPosition(state_.rawPosition);
    t->SetRotation(state_.rawOrientation);
}

}  // namespace Engine
