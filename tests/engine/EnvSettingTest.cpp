/*
 * Runs PositiveEnvSetting over values set in the real process environment and checks that the
 * fallback, 7, comes back for what is unset, malformed, not positive or too large for 64 bits.
 */
#include "engine/core/EnvSetting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(EnvSettingTest, OnlyAPositiveIntegerReplacesTheDefault) {
    constexpr const char* kName = "ZENTHO_TEST_ENV_SETTING";
    struct Case {
        const char* value;  // null: unset
        std::int64_t read;
    } cases[] = {{nullptr, 7},
                 {"", 7},
                 {"abc", 7},
                 {"-5", 7},
                 {"0", 7},
                 {"12x", 7},
                 {" 3", 7},
                 {"42", 42},
                 {"8388608", 8388608},
                 {"99999999999999999999", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // The variable survives from one case to the next, so the null case must remove it.
        if (c.value)
            ::setenv(kName, c.value, 1);
        else
            ::unsetenv(kName);
        EXPECT_EQ(Engine::PositiveEnvSetting(kName, 7), c.read);
    }
    ::unsetenv(kName);
}

}  // namespace
