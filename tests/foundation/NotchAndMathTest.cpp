/*
 * Checks two separate helpers: the static NotchUtil calls, which pass through whichever
 * implementation is installed, and the quaternion functions of Rewrite::Quaternion. The Android
 * notch case feeds prepared answers through a fake host and looks at the converted sizes and
 * rectangles. Implementation and host are process-wide, so a test that installs them has to take
 * them out again at its end. The quaternion cases need no set-up and compare with tolerances, in
 * degrees for angles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/host/HostActivity.h"
#include "engine/platform/Application.h"
#include "foundation/NotchUtil.h"
#include "foundation/RewriteQuaternion.h"

namespace {

using Engine::HostRect;
using Zentho::util::NotchUtil;

TEST(NotchUtil, DummyAnswersNoNotchWithoutTheHost) {
    Zentho::util::NotchUtil_Dummy d;
    EXPECT_FALSE(d.IsNotchSupported());
    EXPECT_FALSE(d.HasNotchInScreen());
    EXPECT_FALSE(d.HasCutout());
    EXPECT_FALSE(d.SetFullScreen(true));
    EXPECT_EQ(d.GetNotchSize(), (Engine::Vec2{0, 0}));
    EXPECT_TRUE(d.GetInsetRects().empty());
    EXPECT_EQ(d.GetSafeInsetRect(), (Engine::Rect{0, 0, 0, 0}));
}

// Answers are looked up by helper class and method name, so each must be set before the call that
// reads it. An empty HostValue stands for no answer object and has to become a zero rectangle or
// an empty list, not an exception.
TEST(NotchUtil, AndroidConvertsHostRectanglesAndSizes) {
    auto host = Engine::InstallFakeHost();
    const char* cls = Zentho::util::NotchUtil_Android::kHelperClass;
    NotchUtil::SetImplementation(std::make_unique<Zentho::util::NotchUtil_Android>());
    host->SetStaticAnswer(cls, "getNotchSize", std::vector<std::int32_t>{0, 96});
    host->SetStaticAnswer(cls, "getInsetRects", std::vector<HostRect>{{0, 0, 1080, 80}});
    host->SetStaticAnswer(cls, "getSafeInsetRect", Engine::HostValue{});
    host->SetStaticAnswer(cls, "hasCutout", true);
    EXPECT_EQ(NotchUtil::GetNotchSize(), (Engine::Vec2{0, 96}));
    auto rects = NotchUtil::GetInsetRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (Engine::Rect{0, 0, 1080, 80}));
    EXPECT_EQ(NotchUtil::GetSafeInsetRect(), (Engine::Rect{0, 0, 0, 0}));
    // The host gives edges, the engine rectangle holds position and size: 110 - 10 = 100 wide, 70
    // - 20 = 50 high. The earlier {0, 0, 1080, 80} reads the same both ways and could not tell
    // them apart.
    host->SetStaticAnswer(cls, "getSafeInsetRect", HostRect{10, 20, 110, 70});
    EXPECT_EQ(NotchUtil::GetSafeInsetRect(), (Engine::Rect{10, 20, 100, 50}));
    host->SetStaticAnswer(cls, "getInsetRects", Engine::HostValue{});
    EXPECT_TRUE(NotchUtil::GetInsetRects().empty());
    EXPECT_TRUE(NotchUtil::HasCutout());
    // One number cannot fill both width and height, so it must throw. isNotchSupported was given
    // no answer at all and throws as well.
    host->SetStaticAnswer(cls, "getNotchSize", std::vector<std::int32_t>{7});
    EXPECT_THROW(NotchUtil::GetNotchSize(), Engine::HostException);
    EXPECT_THROW(NotchUtil::IsNotchSupported(), Engine::HostException);
    NotchUtil::SetImplementation(nullptr);
    Engine::HostActivity::SetCurrent(nullptr);
}

// Clearing the implementation first forces Impl() to choose one itself, instead of returning what
// an earlier test installed.
TEST(NotchUtil, TheDesktopPicksTheDummy) {
    NotchUtil::SetImplementation(nullptr);
    Engine::Application::Reset();
    EXPECT_NE(dynamic_cast<Zentho::util::NotchUtil_Dummy*>(&NotchUtil::Impl()), nullptr);
    NotchUtil::SetImplementation(nullptr);
}

using Rewrite::Quaternion;
using Q = Engine::Quat;

// Compares component by component, so q and -q count as different here although they are the same
// rotation. Expected values need the matching sign.
void ExpectNear(Q a, Q b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

TEST(RewriteQuaternion, AngleRules) {
    Q id = Q::Identity();
    Q minusId{0, 0, 0, -1};
    EXPECT_EQ(Quaternion::Angle(id, id), 0);
    EXPECT_NEAR(Quaternion::Angle(id, minusId), 0, 1e-3);  // q and -q are one rotation
    EXPECT_NEAR(Quaternion::Angle(id, Quaternion::Euler(0, 90, 0)), 90, 1e-3);
}

TEST(RewriteQuaternion, NormalizeAndRotateTowards) {
    ExpectNear(Quaternion::Normalize({0, 0, 0, 0}), Q::Identity());
    ExpectNear(Quaternion::Normalize({0, 0, 0, 2}), Q::Identity());
    Q a = Quaternion::Euler(10, 20, 30);
    // No angle is left to turn, so a step fraction would be 5 / 0. The input must come back
    // exactly, hence no tolerance.
    EXPECT_EQ(Quaternion::RotateTowards(a, a, 5), a);
    Q target = Quaternion::Euler(0, 90, 0);
    Q step = Quaternion::RotateTowards(Q::Identity(), target, 30);
    EXPECT_NEAR(Quaternion::Angle(Q::Identity(), step), 30, 1e-2);
    // A negative step turns away from the target: 90 + 30 = 120 degrees remain. The step of 500
    // below must stop at the target.
    Q away = Quaternion::RotateTowards(Q::Identity(), target, -30);
    EXPECT_NEAR(Quaternion::Angle(away, target), 120, 1e-2);
    ExpectNear(Quaternion::RotateTowards(Q::Identity(), target, 500), target);
}

TEST(RewriteQuaternion, EulerOutWrapsIntoTheCircle) {
    auto e = Quaternion::ToEuler(Quaternion::Euler(-30, 0, 0));
    EXPECT_NEAR(e.x, 330, 1e-3);
    auto f = Quaternion::ToEuler(Quaternion::Euler(10, 200, 350));
    EXPECT_NEAR(f.x, 10, 1e-3);
    EXPECT_NEAR(f.y, 200, 1e-3);
    EXPECT_NEAR(f.z, 350, 1e-3);
}

TEST(RewriteQuaternion, ConstructionsAgreeWithTheTransformMaths) {
    Q look = Quaternion::LookRotation({1, 0, 0}, {0, 1, 0});
    Engine::Vec3 fwd = look * Engine::Vec3{0, 0, 1};
    EXPECT_NEAR(fwd.x, 1, 1e-5);
    EXPECT_NEAR(fwd.z, 0, 1e-5);
    Q from = Quaternion::FromToRotation({0, 0, 1}, {0, 1, 0});
    Engine::Vec3 up = from * Engine::Vec3{0, 0, 1};
    EXPECT_NEAR(up.y, 1, 1e-5);
    ExpectNear(Quaternion::Slerp(Q::Identity(), Quaternion::Euler(0, 90, 0), 0.5f),
               Quaternion::Euler(0, 45, 0));
    // Lerp limits its factor to 1, so 2 ends at the target instead of running past 90 degrees.
    ExpectNear(Quaternion::Lerp(Q::Identity(), Quaternion::Euler(0, 90, 0), 2), Quaternion::Euler(0, 90, 0));
    float angle = 0;
    Engine::Vec3 axis;
    Quaternion::ToAngleAxis(Quaternion::AngleAxis(60, {0, 0, 1}), angle, axis);
    EXPECT_NEAR(angle, 60, 1e-3);
    EXPECT_NEAR(axis.z, 1, 1e-5);
}

}  // namespace
