#pragma once
// The camera-rig hook: a rig computes its camera's state through fixed pipeline stages each late update and
// lets every enabled extension on its object adjust the state after each stage, then places its object.
// The rig here holds its object where it is (no targets); extensions are what the client adds. Main thread.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

enum class RigStage { Body = 0, Aim = 1, Noise = 2, Finalize = 3 };

struct CameraState {
    Vec3 rawPosition;
    Quat rawOrientation;
};

class CameraRig;

class CameraRigExtension : public Component {
  public:
    virtual void PostPipelineStageCallback(CameraRig* rig, RigStage stage, CameraState& state,
                                           float deltaTime) = 0;
};

class CameraRig : public Component {
  public:
    // Runs the stages on the current placement and applies the result to the object.
    void LateUpdate() override;
    void Step(float deltaTime);
    const CameraState& state() const { return state_; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<CameraRig>(); }

  private:
    CameraState state_;
};

}  // namespace Engine
