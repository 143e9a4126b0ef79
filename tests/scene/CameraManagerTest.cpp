// Camera lookups that refill after their objects go, labels over models, and the skill camera's shake.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "scene/CameraManager.h"

namespace {

using namespace Zentho;

// Builds small scenes out of named objects and checks which camera a static lookup returns, where
// a label lands for a given model position, and how far a shaken camera moves. CameraManager keeps
// what it finds between calls, so it is reset before and after each test. The screen is fixed at
// 1000 by 1000, which puts the centre at 500 and lets label positions be worked out by hand.
// Labels are refreshed by a bus event or a direct call, while the shake advances with the player's
// fake clock.
class CameraManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Screen::SetSize(1000, 1000);
        CameraManager::ResetForTests();
    }
    void TearDown() override {
        CameraManager::ResetForTests();
        CSEventTool::Dispose();
        Engine::Screen::Reset();
        // A test's log hook captures a local vector by reference, so it must not stay installed
        // after the test returns.
        util::LoggerHelper::OnLog = nullptr;
    }
    static Engine::Camera* MakeCamera(const char* name, Engine::Vec3 pos,
                                      Engine::Transform* parent = nullptr) {
        auto* o = Engine::SceneObject::Create(name);
        // Parenting comes before the position is set, so pos is where the camera ends up.
        if (parent) o->transform()->SetParent(parent, false);
        o->transform()->SetPosition(pos);
        return o->AddComponent<Engine::Camera>();
    }
    // The UI canvas camera: orthographic, so a screen point maps straight onto its plane.
    static Engine::Camera* MakeUgui() {
        auto* root = Engine::SceneObject::Create("UIRoot");
        auto* cam = MakeCamera("UICamera", {0, 0, -50}, root->transform());
        cam->orthographic = true;
        // This is half the height of the view: 500 px from the centre is 5 units, or 0.01 units a
        // pixel.
        cam->orthographicSize = 5;
        return cam;
    }
    Engine::FakeClock clock_{0};
    Engine::Player player_{clock_};
};

TEST_F(CameraManagerTest, CamerasAreFoundCachedAndFoundAgainAfterRecreation) {
    EXPECT_EQ(CameraManager::MainCamera(), nullptr);
    auto* first = MakeCamera("Main Camera", {});
    EXPECT_EQ(CameraManager::MainCamera(), first);
    // The lookup has already returned this camera once; it must notice that the object is gone and
    // search again by the same name.
    Engine::Object::DestroyImmediate(first->sceneObject());
    auto* second = MakeCamera("Main Camera", {});
    EXPECT_EQ(CameraManager::MainCamera(), second);

    std::vector<std::string> logged;
    util::LoggerHelper::OnLog = [&](const std::string& l, util::LogLevel) { logged.push_back(l); };
    EXPECT_EQ(CameraManager::UguiCamera(), nullptr);
    // -1 stands for no canvas camera and is not remembered: the same call gives -50 once the
    // camera exists.
    EXPECT_EQ(CameraManager::GetUguiCameraPosZ(), -1.f);
    EXPECT_FALSE(logged.empty());
    auto* ugui = MakeUgui();
    EXPECT_EQ(CameraManager::UguiCamera(), ugui);
    EXPECT_EQ(CameraManager::GetUguiCameraPosZ(), -50.f);
    ugui->transform()->SetPosition({0, 0, -70});
    EXPECT_EQ(CameraManager::GetUguiCameraPosZ(), -50.f);  // read once

    // A UICamera under a top-level UIRoot already exists, yet this lookup finds nothing until
    // there is one under nodestroy.
    EXPECT_EQ(CameraManager::GetUICamera(), nullptr);
    auto* nodestroy = Engine::SceneObject::Create("nodestroy");
    auto* root = Engine::SceneObject::Create("UIRoot");
    root->transform()->SetParent(nodestroy->transform(), false);
    auto* ui = MakeCamera("UICamera", {}, root->transform());
    EXPECT_EQ(CameraManager::GetUICamera(), ui);
}

TEST_F(CameraManagerTest, LabelsFollowTheirModelOrAreParked) {
    MakeCamera("Main Camera", {0, 0, -10});
    MakeUgui();
    auto* canvasObj = Engine::SceneObject::Create("Head");
    auto* head = canvasObj->AddComponent<SceneHeadUICanvas>();
    auto* name = Engine::RectTransform::Of(Engine::CreateUIObject("Name", nullptr, {10, 10}));
    auto* talk = Engine::RectTransform::Of(Engine::CreateUIObject("Talk", nullptr, {10, 10}));
    head->NameUI = name;
    head->TalkUI = talk;

    head->UpdateHandler({});  // no target: both parked
    EXPECT_EQ(name->anchoredPosition(), (Engine::Vec2{10000, 10000}));
    EXPECT_EQ(talk->anchoredPosition(), (Engine::Vec2{10000, 10000}));

    auto* model = Engine::SceneObject::Create("Model")->transform();
    head->TargetModel = model;
    // Only the name is offset, so the talk label has to stay at x 0.
    head->NameOffest = {1, 0, 0};
    model->SetPosition({0, 0, 0});
    CSEventTool::Send("UpdateSceneNamePosByLate");
    // One world unit right of the centre at 10 units: 500 + 1 / tan(30°) / 10 × 500 px, on a 5-unit-high
    // plane.
    const float expectX = (1.f / std::tan(30.f * 3.14159265f / 180.f) / 10.f) * 5.f;
    // 1 / 0.577 / 10 is 0.173 of half the view: 86.6 px right of the centre, or 0.866 units on the
    // plane.
    EXPECT_NEAR(name->transform()->position().x, expectX, 1e-3);
    EXPECT_EQ(name->transform()->position().z, 0.f);
    EXPECT_NEAR(talk->transform()->position().x, 0.f, 1e-3);

    // The camera at -10 looks towards positive z, so the model is 10 units behind it. The label is
    // then pushed far away in z, and its x must still be a finite number.
    model->SetPosition({0, 0, -20});  // behind the camera
    head->UpdateName();
    EXPECT_EQ(name->transform()->position().z, -10000.f);
    EXPECT_TRUE(std::isfinite(name->transform()->position().x));

    head->SetEnabled(false);
    EXPECT_EQ(head->_UpdateHandlerIndex, 0);
    // Back in front of the camera, where a label that still listened would return to z 0.
    model->SetPosition({0, 0, 0});
    CSEventTool::Send("UpdateSceneNamePosByLate");
    EXPECT_EQ(name->transform()->position().z, -10000.f);  // no longer listening
}

TEST_F(CameraManagerTest, SkillCameraSwingsDownAndBackUntilItsEnd) {
    auto* cam = Engine::SceneObject::Create("SkillCamera");
    auto* shake = cam->AddComponent<CombineSkillCameraCtrl>();
    shake->m_fShakeStep = 1;
    shake->m_fShakeOnceTime = 0.2f;
    shake->m_fShakeTotalTime = 1.0f;
    std::vector<float> ys;
    // 30 frames of 0.05 s make 1.5 s, half a second more than the shake lasts; one 0.2 s swing
    // covers four frames.
    for (int i = 0; i < 30; ++i) {
        player_.Step(0.05);
        ys.push_back(cam->transform()->position().y);
    }
    // Both start at the rest height of 0, so hi measures only a rise above it.
    float lo = 0, hi = 0;
    for (float y : ys) {
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    EXPECT_NEAR(lo, -1.f, 0.3f);  // one half-swing down, then up again
    EXPECT_LE(hi, 0.3f);
    // Samples at 1.3 s and 1.5 s; exact equality means no movement at all.
    EXPECT_EQ(ys[25], ys[29]);  // still after the total time
}

}  // namespace
