/*
 * Resolves cameras by scene path through weak caches and uses them to drive the per-frame
 * overlays. A label canvas subscribes to a bus event while enabled; each event projects the
 * model's position through a world camera to the screen, then through the UI canvas camera to
 * where the label goes. The skill shake and the height lock work on their own, the first from the
 * frame clock and the second from a rig stage.
 */
#include "scene/CameraManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Time.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"

namespace Zentho {

namespace {
Engine::WeakRef<Engine::Camera>& UguiCache() {
    static Engine::WeakRef<Engine::Camera> c;
    return c;
}
Engine::WeakRef<Engine::Camera>& UiCache() {
    static Engine::WeakRef<Engine::Camera> c;
    return c;
}
float& UguiZ() {
    static float z = -1;
    return z;
}
// A miss is not remembered: while the object or its camera component is absent, each call searches
// again, so a camera created later is still picked up.
Engine::Camera* Lookup(Engine::WeakRef<Engine::Camera>& cache, const char* path) {
    if (auto* c = cache.get()) return c;
    cache.reset();
    auto* obj = Engine::SceneObject::Find(path);
    if (!obj) return nullptr;
    auto* cam = obj->GetComponent<Engine::Camera>();
    cache = cam;
    return cam;
}
constexpr const char* kUpdateEvent = "UpdateSceneNamePosByLate";
}  // namespace

Engine::Camera* CameraManager::MainCamera() {
    return Engine::Camera::main();
}
Engine::Camera* CameraManager::UguiCamera() {
    return Lookup(UguiCache(), "UIRoot/UICamera");
}
Engine::Camera* CameraManager::GetUICamera() {
    return Lookup(UiCache(), "nodestroy/UIRoot/UICamera");
}

float CameraManager::GetUguiCameraPosZ() {
    // -1 doubles as "not read yet", so a failed lookup leaves it in place and the next call tries
    // again.
    if (UguiZ() == -1) {
        auto* cam = UguiCamera();
        if (!cam) {
            util::LoggerHelper::Error("CameraManager.GetUguiCameraPosZ: no UI canvas camera", false);
            return -1;
        }
        UguiZ() = cam->transform()->position().z;
    }
    return UguiZ();
}

void CameraManager::ResetForTests() {
    UguiCache().reset();
    UiCache().reset();
    UguiZ() = -1;
}

void SceneHeadUICanvas::OnEnable() {
    // Dropping any earlier subscription first keeps a repeated enable from leaving two handlers on
    // the event.
    RemoveListener();
    _UpdateHandlerIndex = CSEventTool::Add(kUpdateEvent, {this, &SceneHeadUICanvas::UpdateHandler});
}

void SceneHeadUICanvas::RemoveListener() {
    if (_UpdateHandlerIndex > 0) CSEventTool::Remove(kUpdateEvent, _UpdateHandlerIndex);
    // Index 0 means not subscribed, which lets disable and destroy both run this without removing
    // twice.
    _UpdateHandlerIndex = 0;
}

bool SceneHeadUICanvas::Place(Engine::RectTransform& label, Engine::Camera* cam, Engine::Vec3 offset) {
    auto* target = TargetModel.get();
    auto* ugui = CameraManager::UguiCamera();
    // False sends the caller to `_farPos`; a point that is merely out of view still returns true
    // and is hidden by its z.
    if (!target || !cam || !cam->isActiveAndEnabled() || !ugui) return false;
    const Engine::Vec3 p = target->position() + offset;
    const Engine::Vec3 s = cam->WorldToScreenPoint(p);
    const Engine::Vec3 v = cam->WorldToViewportPoint(p);
    const Engine::Vec3 w = ugui->ScreenToWorldPoint(s);
    // Behind the camera or past its left or bottom edge: pushed far back out of sight, keeping x and y.
    const float z = (v.x >= 0 && v.y >= 0 && v.z >= 0) ? 0.f : -10000.f;
    label.transform()->SetPosition({w.x, w.y, z});
    return true;
}

void SceneHeadUICanvas::UpdateName() {
    auto* label = NameUI.get();
    if (!label) return;
    if (Place(*label, CameraManager::MainCamera(), NameOffest)) return;
    if (!(label->anchoredPosition() == _farPos)) label->SetAnchoredPosition(_farPos);
}

void SceneHeadUICanvas::UpdateTalk() {
    auto* label = TalkUI.get();
    if (!label) return;
    Engine::Camera* cam = TargetCamera ? TargetCamera.get() : CameraManager::MainCamera();
    if (Place(*label, cam, TalkOffest)) return;
    label->SetAnchoredPosition(_farPos);
}

void SceneHeadUICanvas::UpdateHandler(const ObjectArray&) {
    UpdateName();
    UpdateTalk();
}

void CombineSkillCameraCtrl::Update() {
    const float now = static_cast<float>(Engine::Time::time());
    // `m_fShakeTotalTime` is compared with the clock itself, so it is an end time, not a duration.
    if (now >= m_fShakeTotalTime) return;
    if (now < m_fCurTime) {
        // Covers `m_fShakeStep` over one stretch of `m_fShakeOnceTime`: step 0.2, stretch 0.1 and
        // a 0.02 frame give 0.04 per frame.
        const float dy = m_fShakeStep * static_cast<float>(m_nShakeDir) / m_fShakeOnceTime *
                         static_cast<float>(Engine::Time::deltaTime());
        auto* t = transform();
        t->SetPosition(t->position() + Engine::Vec3{0, dy, 0});
        return;
    }
    // The frame that ends a stretch only turns the direction round and does not move the camera.
    m_fCurTime = now + m_fShakeOnceTime;
    m_nShakeDir = -m_nShakeDir;
}

void CustomLockCameraY::PostPipelineStageCallback(Engine::CameraRig*, Engine::RigStage stage,
                                                  Engine::CameraState& state, float) {
    if (stage == Engine::RigStage::Finalize) state.rawPosition.y = m_YPosition;
}

}  // namespace Zentho
