#include <gtest/gtest.h>

#include "foundation/DevSwitch.h"
#include "tests/ClimbingNames.h"

namespace {

// The one path rule of names from scripts: ".." anywhere, either separator, an absolute or drive name.
TEST(SafeRelativePath, RefusesDotDotAtEveryPositionAndAbsoluteNames) {
    for (const auto& bad : zentho_test::ClimbingNames())
        EXPECT_FALSE(Zentho::util::IsSafeRelativePath(bad)) << bad;
    for (const char* good : {"x", "ui/x.vexa3d", "..a", "a..", "a/..b/c", "d/.../x", "sound/click.mp3"})
        EXPECT_TRUE(Zentho::util::IsSafeRelativePath(good)) << good;
}

}  // namespace
