#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"

namespace {

using Engine::Camera;
using Engine::Vec3;

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override { Engine::Screen::SetSize(800, 400); }
    void TearDown() override {
        player_.reset();
        Engine::Screen::Reset();
    }
    Camera* Make(const char* name) {
        auto* obj = Engine::SceneObject::Create(name);
        obj->transform()->SetPosition({0, 0, -10});
        return obj->AddComponent<Camera>();
    }
    Engine::FakeClock clock_{0};
    std::unique_ptr<Engine::Player> player_ = std::make_unique<Engine::Player>(clock_);
};

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
    EXPECT_NEAR(a.z, b.z, 1e-3);
}

TEST_F(CameraTest, OrthographicAndPerspectivePointsRoundTrip) {
    Camera* cam = Make("Cam");
    cam->orthographic = true;
    cam->orthographicSize = 5;
    // Half height 5, half width 10 at aspect 2.
    ExpectNear(cam->WorldToScreenPoint({10, 5, 0}), {800, 400, 10});
    ExpectNear(cam->WorldToViewportPoint({0, 0, 3}), {0.5f, 0.5f, 13});
    ExpectNear(cam->ScreenToWorldPoint({0, 0, 10}), {-10, -5, 0});
    auto ray = cam->ScreenPointToRay({400, 200});
    ExpectNear(ray.direction, {0, 0, 1});

    cam->orthographic = false;
    cam->fieldOfView = 90;  // tan 45° = 1: half height equals depth
    ExpectNear(cam->WorldToScreenPoint({20, 10, 0}), {800, 400, 10});
    ExpectNear(cam->ScreenToWorldPoint({600, 300, 10}), {10, 5, 0});
    ray = cam->ScreenPointToRay({800, 400});
    ExpectNear(ray.direction, Vec3{2, 1, 1}.Normalized());
}

TEST_F(CameraTest, MainIsLookedUpAgainAfterDestruction) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = Make("Main Camera");
    EXPECT_EQ(Camera::main(), first);
    Engine::Object::DestroyImmediate(first->sceneObject());
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* second = Make("Main Camera");
    EXPECT_EQ(Camera::main(), second);
}

}  // namespace
