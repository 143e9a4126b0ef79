#pragma once
// The scene's three cameras, found by path once and cached until their objects go: the world camera, the UI
// canvas camera and the persistent UI root's camera. Also the overlays that follow them: name labels and
// speech bubbles over 3D models, and the up-and-down shake of a skill camera. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/ui/RectTransform.h"
#include "runtime/ObjectArray.h"

namespace Zentho {

class CameraManager {
  public:
    // "Main Camera" (the engine's own lookup).
    static Engine::Camera* MainCamera();
    // "UIRoot/UICamera".
    static Engine::Camera* UguiCamera();
    // "nodestroy/UIRoot/UICamera".
    static Engine::Camera* GetUICamera();
    // The z of `UguiCamera`, read while the cache still holds -1; -1 (logged) without that camera.
    static float GetUguiCameraPosZ();
    static void ResetForTests();
};

class SceneHeadUICanvas : public Engine::Component {
  public:
    Engine::WeakRef<Engine::RectTransform> NameUI;
    Engine::Vec3 NameOffest;
    Engine::WeakRef<Engine::RectTransform> TalkUI;
    Engine::Vec3 TalkOffest;
    Engine::WeakRef<Engine::Camera> TargetCamera;
    Engine::WeakRef<Engine::Transform> TargetModel;
    bool IsMainPlayer = false;
    Engine::Vec2 _farPos{10000, 10000};
    double _UpdateHandlerIndex = 0;

    void OnEnable() override;
    void OnDisable() override { RemoveListener(); }
    void OnDestroy() override { RemoveListener(); }
    void UpdateName();
    void UpdateTalk();
    void UpdateHandler(const ObjectArray& args);

  private:
    void RemoveListener();
    // False when the label could not be placed (no target or camera).
    bool Place(Engine::RectTransform& label, Engine::Camera* cam, Engine::Vec3 offset);
};

class CombineSkillCameraCtrl : public Engine::Component {
  public:
    float m_fShakeStep = 0;
    float m_fShakeTotalTime = 0;
    float m_fShakeOnceTime = 0;
    float m_fCurTime = 0;
    int m_nShakeDir = 1;
    Engine::Vec3 m_vec3OriginalPos;
    void Update() override;
};

// Holds a rig-driven camera at a fixed height: the rig's final stage gets `m_YPosition` as its y.
class CustomLockCameraY : public Engine::CameraRigExtension {
  public:
    float m_YPosition = 10;
    void PostPipelineStageCallback(Engine::CameraRig* rig, Engine::RigStage stage, Engine::CameraState& state,
                                   float deltaTime) override;
};

}  // namespace Zentho
