/*
 * Checks quaternion conversions, directional rotations, interpolation and the random generator
 * against known angles and bounds. Angles are in degrees. Vectors are compared by component, while
 * rotations that may differ in sign go through a helper treating q and -q as equal. Random inputs
 * come from fixed seeds, so failures repeat.
 */
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include "engine/core/Random.h"

namespace {

using Engine::Quat;
using Engine::Vec3;

// The tolerance is absolute and applies to each component; angles are not wrapped, so 359.999 does
// not match 0.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation: q and -q both count.
void ExpectSameRotation(Quat a, Quat b) {
    // For unit quaternions the dot product is the cosine of half the angle between them, so 1e-4
    // of slack allows about 1.6 degrees.
    EXPECT_NEAR(std::fabs(Quat::Dot(a, b)), 1.0f, 1e-4f);
}

TEST(MathTest, EulerRoundTripsAndWrapsIntoZeroTo360) {
    struct Case {
        Vec3 in, out;
    };
    // Results land in 0 to 360: -30 becomes 330, 400 becomes 40 and -10 becomes 350.
    const Case cases[] = {
        {{-30, 0, 0}, {330, 0, 0}},      {{10, 20, 30}, {10, 20, 30}}, {{0, -90, 0}, {0, 270, 0}},
        {{45, 400, -10}, {45, 40, 350}}, {{90, 30, 0}, {90, 30, 0}},  // gimbal lock keeps the turn in y
    };
    for (const Case& c : cases) ExpectNear(Quat::Euler(c.in).EulerAngles(), c.out, 2e-3f);
    // Z first, then X, then Y.
    Quat q = Quat::Euler(90, 90, 0);
    // The order shows in this vector: turning about X first moves it onto the y axis, where the Y
    // turn leaves it.
    ExpectNear(q * Vec3{0, 0, 1},
               Quat::AngleAxis(90, {0, 1, 0}) * (Quat::AngleAxis(90, {1, 0, 0}) * Vec3{0, 0, 1}));
}

TEST(MathTest, AngleNormalizeAndRotateTowardsFollowTheirThresholds) {
    Quat id = Quat::Identity();
    Quat q = Quat::AngleAxis(60, {0, 1, 0});
    EXPECT_FLOAT_EQ(Quat::Angle(id, id), 0);
    EXPECT_NEAR(Quat::Angle(id, q), 60, 1e-3);
    EXPECT_FLOAT_EQ(Quat::Angle(q, {-q.x, -q.y, -q.z, -q.w}), 0) << "q and -q are the same rotation";
    // A zero quaternion has no direction, so identity stands in for a division by zero.
    EXPECT_EQ(Quat::Normalize({0, 0, 0, 0}), id);
    EXPECT_EQ(Quat::Normalize({0, 0, 0, 2}), id);
    EXPECT_EQ(Quat::Normalize({1e-10f, 0, 0, 0}), (Quat{1, 0, 0, 0})) << "only a zero-like length gives up";
    EXPECT_EQ(Quat::Normalize({0, 3, 0, -4}), (Quat{0, 3.0f / 5, 0, -4.0f / 5})) << "divided, not scaled";
    EXPECT_EQ(Quat::RotateTowards(q, q, 5), q);
    EXPECT_NEAR(Quat::Angle(id, Quat::RotateTowards(id, q, 15)), 15, 1e-3);
    EXPECT_NEAR(Quat::Angle(id, Quat::RotateTowards(id, q, 100)), 60, 1e-3) << "never past the target";
    // 60 degrees apart plus 10 away from the target makes 70.
    EXPECT_NEAR(Quat::Angle(q, Quat::RotateTowards(id, q, -10)), 70, 1e-3) << "a negative step turns away";
}

TEST(MathTest, DirectionalRotations) {
    Engine::Random::InitState(7);
    for (int i = 0; i < 50; ++i) {
        Vec3 from{Engine::Random::Range(-1.f, 1.f), Engine::Random::Range(-1.f, 1.f),
                  Engine::Random::Range(-1.f, 1.f)};
        Vec3 to{Engine::Random::Range(-1.f, 1.f), Engine::Random::Range(-1.f, 1.f),
                Engine::Random::Range(-1.f, 1.f)};
        // Very short vectors have a poorly defined direction.
        if (from.Magnitude() < 0.1f || to.Magnitude() < 0.1f) continue;
        ExpectNear(Quat::FromToRotation(from, to) * from.Normalized(), to.Normalized());
        Quat look = Quat::LookRotation(to);
        ExpectNear(look * Vec3{0, 0, 1}, to.Normalized());
        EXPECT_GE((look * Vec3{0, 1, 0}).y, -1e-5f) << "up stays on the upper side";
    }
    // Opposite vectors have a zero cross product, so the turn needs some other perpendicular axis.
    ExpectNear(Quat::FromToRotation({1, 0, 0}, {-1, 0, 0}) * Vec3{1, 0, 0}, {-1, 0, 0});
    ExpectSameRotation(Quat::LookRotation({0, 0, 1}), Quat::Identity());
    ExpectNear(Quat::LookRotation({0, 1, 0}) * Vec3{0, 0, 1}, {0, 1, 0});
}

TEST(MathTest, InterpolationAndAxisAngle) {
    Quat a = Quat::Identity(), b = Quat::AngleAxis(90, {0, 0, 1});
    EXPECT_NEAR(Quat::Angle(a, Quat::Slerp(a, b, 0.5f)), 45, 1e-3);
    EXPECT_NEAR(Quat::Angle(a, Quat::Slerp(a, b, 2.0f)), 90, 1e-3) << "clamped";
    EXPECT_NEAR(Quat::Angle(a, Quat::SlerpUnclamped(a, b, 1.5f)), 135, 1e-2);
    // Halfway, Lerp and Slerp agree by symmetry; elsewhere they can differ.
    EXPECT_NEAR(Quat::Angle(a, Quat::Lerp(a, b, 0.5f)), 45, 1e-3);
    float angle = 0;
    Vec3 axis;
    Quat::AngleAxis(72, {0, 3, 0}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 72, 1e-3);
    ExpectNear(axis, {0, 1, 0});
    ExpectSameRotation(b.Inverse() * b, Quat::Identity());
    // 270 degrees about -z equals 90 about z, so the result is rebuilt and compared as a rotation.
    Quat negative{-b.x, -b.y, -b.z, -b.w};  // w < 0: the same turn the other way round the sphere
    negative.ToAngleAxis(angle, axis);
    ExpectSameRotation(Quat::AngleAxis(angle, axis), b);
}

TEST(MathTest, RandomRangesAreBoundedAndRepeatable) {
    Engine::Random::InitState(123);
    int first = Engine::Random::Range(0, 10);
    Engine::Random::InitState(123);
    EXPECT_EQ(Engine::Random::Range(0, 10), first);
    for (int i = 0; i < 1000; ++i) {
        // The integer range excludes its upper end, giving 3 to 5; the float range may reach it.
        int n = Engine::Random::Range(3, 6);
        EXPECT_TRUE(n >= 3 && n < 6);
        float f = Engine::Random::Range(-2.0f, 2.0f);
        EXPECT_TRUE(f >= -2.0f && f <= 2.0f);
        EXPECT_LE(Engine::Random::insideUnitCircle().Magnitude(), 1.0f + 1e-6f);
    }
    // An empty integer range returns its bound.
    EXPECT_EQ(Engine::Random::Range(5, 5), 5);
}

}  // namespace
