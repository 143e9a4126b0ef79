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
        // Control bytes never reach the log raw, so a peer cannot forge a line of it.
        {std::string("a\nb\rc\td\0e\x7f", 10), 512, "a\\nb\\rc\\td\\x00e\\x7f (10 bytes)"},
        {"x\n[ERROR] forged", 512, "x\\n[ERROR] forged (16 bytes)"},
        // The cut counts the bytes of the text, not of its escaped form.
        {"\n\n\n\n", 2, "\\n\\n... (4 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 16));
        EXPECT_EQ(QuoteOutside(c.text, c.max), c.quoted);
    }
    EXPECT_LT(QuoteOutside(big).size(), 600u);
}

TEST(OutsideTextTest, ARefusalLogShowsAFewThenCountsTheRest) {
    struct Case {
        std::size_t refusals;
        std::size_t logged;
        std::string summary;
    } cases[] = {
        {0, 0, ""},
        {3, 3, ""},
        {4, 3, "1 more bad record not shown (4 in all)"},
        {100000, 3, "99997 more bad record not shown (100000 in all)"},
    };
    for (const auto& c : cases) {
        Zentho::util::RefusalLog refused("bad record");
        std::size_t logged = 0;
        for (std::size_t i = 0; i < c.refusals; ++i) logged += refused.Note() ? 1 : 0;
        EXPECT_EQ(logged, c.logged) << c.refusals;
        EXPECT_EQ(refused.Count(), c.refusals);
        EXPECT_EQ(refused.Summary(), c.summary);
    }
}

}  // namespace
