#include "foundation/OutsideText.h"

#include <gtest/gtest.h>

namespace {

using Zentho::util::QuoteOutside;

TEST(OutsideTextTest, QuotesAtMostTheBoundWithTheFullByteCount) {
    const std::string big(1 << 20, 'z');
    struct Case {
        std::string text;
        std::size_t max;
        std::string quoted;
    } cases[] = {
        {"", 512, " (0 bytes)"},
        {"short", 512, "short (5 bytes)"},
        {std::string(512, 'a'), 512, std::string(512, 'a') + " (512 bytes)"},
        {std::string(513, 'a'), 512, std::string(512, 'a') + "... (513 bytes)"},
        {big, 512, std::string(512, 'z') + "... (1048576 bytes)"},
        // A cut never ends inside a character: "中" is three bytes.
        {"ab\xE4\xB8\xAD", 3, "ab... (5 bytes)"},
        {"ab\xE4\xB8\xAD", 5, "ab\xE4\xB8\xAD (5 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 16));
        EXPECT_EQ(QuoteOutside(c.text, c.max), c.quoted);
    }
    EXPECT_LT(QuoteOutside(big).size(), 600u);
}

}  // namespace
