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

// An orthographic camera: screen x, y span the orthographic box and z is the distance in front of it.
TEST(CameraOrtho, ScreenToWorldAndBack) {
    Engine::FakeClock clock;
    Engine::Player player{clock};
    Engine::Screen::SetSize(800, 600);
    Engine::SceneObject* o = Engine::SceneObject::Create("Main Camera");
    o->transform()->SetLocalPosition({10, 20, -100});
    Camera* cam = o->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 50;
    struct Case {
        Vec3 screen;
        Vec3 world;
    } cases[] = {{{400, 300, 0.3f}, {10, 20, -99.7f}},
                 {{800, 600, 7}, {10 + 50 * 800.0f / 600, 70, -93}},
                 {{0, 0, 0.3f}, {10 - 50 * 800.0f / 600, -30, -99.7f}}};
    for (const auto& c : cases) {
        Vec3 w = cam->ScreenToWorldPoint(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-3);
        EXPECT_NEAR(w.y, c.world.y, 1e-3);
        EXPECT_NEAR(w.z, c.world.z, 1e-3);
        Vec3 back = cam->WorldToScreenPoint(w);
        EXPECT_NEAR(back.x, c.screen.x, 1e-2);
        EXPECT_NEAR(back.y, c.screen.y, 1e-2);
        EXPECT_NEAR(back.z, c.screen.z, 1e-3);
    }
    Engine::Screen::Reset();
}

}  // namespace
