// The camera's screen/world conversions: an orthographic camera maps the screen onto its near clip plane.
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"

namespace Engine {
namespace {

TEST(Camera, OrthographicScreenToWorldAtTheNearClip) {
    FakeClock clock;
    Player player{clock};
    Screen::SetSize(800, 600);
    SceneObject* o = SceneObject::Create("Main Camera");
    o->transform()->SetLocalPosition({10, 20, -100});
    Camera* cam = o->AddComponent<Camera>();
    // Half the visible height: 600 pixels cover 100 world units, so the half width is 50 * 800 /
    // 600, about 66.67. The right edge is then x = 76.67 and the near plane z = -100 + 0.3 =
    // -99.7.
    cam->orthographicSize = 50;
    cam->nearClipPlane = 0.3f;
    struct Case {
        Vec3 screen;
        Vec3 world;
    } cases[] = {{{400, 300, 0}, {10, 20, -99.7f}},
                 {{800, 600, 7}, {10 + 50 * 800.0f / 600, 70, -99.7f}},  // z is ignored
                 {{0, 0, 0}, {10 - 50 * 800.0f / 600, -30, -99.7f}}};
    for (const auto& c : cases) {
        Vec3 w = cam->ScreenToWorldPoint(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-3);
        EXPECT_NEAR(w.y, c.world.y, 1e-3);
        EXPECT_NEAR(w.z, c.world.z, 1e-3);
        Vec3 back = cam->WorldToScreenPoint(w);
        // There are 6 pixels to a world unit, so an error of 1e-3 units grows to 0.006 pixels;
        // hence the wider tolerance.
        EXPECT_NEAR(back.x, c.screen.x, 1e-2);
        EXPECT_NEAR(back.y, c.screen.y, 1e-2);
    }
    // The screen size is static and outlives this test.
    Screen::SetSize(1280, 720);
}

}  // namespace
}  // namespace Engine
