/*
 * Pins the exact results of the string helpers: 64-bit arithmetic on decimal text, colour and HTML
 * markup conversion, placeholder filling, joining, substring search and number shortening. Larger
 * groups run from a table of inputs and expected outputs, and the input is streamed into the
 * expectation so that a failure names its row. The helpers are called as static functions and the
 * tests share no state, so their order doesn't matter. The last test checks a few constants
 * instead.
 */
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include "foundation/Constants.h"

using Zentho::util::StringUtil;
using Zentho::util::StringUtils;
using Opt = std::optional<std::string>;

// Operands and results travel as decimal text and wrap modulo 2^64: 0 minus 1 gives
// 18446744073709551615, and 4294967296 squared is exactly 2^64, so it gives 0. Dividing by zero
// answers "0" instead of throwing, and blanks around a number are accepted.
TEST(StringUtilsTest, Uint64TextArithmetic) {
    struct Case {
        const char* a;
        const char* b;
        const char* add;
        const char* minus;
        const char* mul;
        const char* div;
        int cmp;
    };
    const std::vector<Case> cases = {
        {"0", "1", "1", "18446744073709551615", "0", "0", -1},
        {"18446744073709551615", "1", "0", "18446744073709551614", "18446744073709551615",
         "18446744073709551615", 1},
        {"7", "0", "7", "7", "0", "0", 1},
        {" 42 ", "42", "84", "0", "1764", "1", 0},
        {"9223372036854775808", "2", "9223372036854775810", "9223372036854775806", "0", "4611686018427387904",
         1},
        {"4294967296", "4294967296", "8589934592", "0", "0", "1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtils::uint64Add(c.a, c.b), c.add) << c.a << "+" << c.b;
        EXPECT_EQ(StringUtils::uint64Minus(c.a, c.b), c.minus) << c.a << "-" << c.b;
        EXPECT_EQ(StringUtils::uint64multiply(c.a, c.b), c.mul) << c.a << "*" << c.b;
        EXPECT_EQ(StringUtils::uint64divide(c.a, c.b), c.div) << c.a << "/" << c.b;
        // Both divide functions must agree, so one expected column serves the two.
        EXPECT_EQ(StringUtils::uint64divide2(c.a, c.b), c.div) << c.a << "/" << c.b;
        EXPECT_EQ(StringUtils::uint64Compare(c.a, c.b), c.cmp) << c.a << "?" << c.b;
    }
    // The ratio works in floating point: it takes a fraction such as 1.5, which uint64Add refuses,
    // and a zero divisor gives infinity, not 0.
    EXPECT_DOUBLE_EQ(StringUtils::uint64ratio("3", "1.5"), 2.0);
    EXPECT_TRUE(std::isinf(StringUtils::uint64ratio("3", "0")));
    // Text that isn't an unsigned decimal in range throws: no digits, a sign, a fraction, 2^64
    // (one past the largest value), a trailing letter or a hex prefix.
    for (const char* bad : {"", "-1", "1.5", "18446744073709551616", "12a", "0x10"})
        EXPECT_THROW(StringUtils::uint64Add(bad, "1"), std::invalid_argument) << bad;
}

TEST(StringUtilsTest, ColourMarkup) {
    EXPECT_EQ(StringUtils::drawTextColor("hi", 13), "[ff0000]hi[-]");
    EXPECT_EQ(StringUtils::drawTextColor("hi", 0), "[ffffff]hi[-]");
    // An index without a colour throws; it isn't clamped or drawn in a default colour.
    EXPECT_THROW(StringUtils::drawTextColor("hi", 17), std::out_of_range);
    EXPECT_EQ(StringUtils::StringToNguiColor("00ff00", "ok"), "[00ff00]ok[-]");
    const auto c = StringUtils::ColorFromStr("ff8000");
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    // 0x80 is 128, and 128 / 255 is about 0.50196.
    EXPECT_NEAR(c.g, 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_EQ(StringUtils::ColorFromStr("fff"), (Engine::Color{1, 1, 1, 1}));
    EXPECT_THROW(StringUtils::ColorFromStr("gg0000"), std::invalid_argument);
}

TEST(StringUtilsTest, HtmlTagsBecomeBracketMarkup) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Line-break tags vanish without leaving a newline, and text without tags passes through
    // unchanged.
    const std::vector<Case> cases = {
        {"<font color='#ff0000'>Hi</font>", "[ff0000]Hi[-]"},
        {"<u>x</u>", "[u]x[/u]"},
        {"<a href='t'>l</a>", "[evt='t']l[/evt]"},
        {"<font color='#00ff00'>g</font><a href='target'>label</a>", "[00ff00]g[-][evt='target]label[/evt]"},
        {"<img src/>", "[img] src[/img]"},
        {"a<br>b</br>c<br/>d", "abcd"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::As3HtmlToNguiHtml(c.in), c.out) << c.in;
}

TEST(StringUtilsTest, SubstituteCountsValuesNotPlaceholders) {
    const std::vector<Opt> ab = {"a", "b"};
    // Two values fill only indexes 0 and 1, so {2} stays in the text as written.
    EXPECT_EQ(StringUtils::substitute("{0}{2}", ab), "a{2}");
    EXPECT_EQ(StringUtils::substitute(std::nullopt, ab), "");
    const std::vector<Opt> withNull = {std::nullopt, "b"};
    EXPECT_EQ(StringUtils::substitute("[{0}|{1}]", withNull), "[|b]");
    // Joining keeps the place of a null value, hence the leading comma; ConcatStr has no
    // separator, so there a null leaves no trace.
    EXPECT_EQ(StringUtils::JoinString(withNull, ","), ",b");
    EXPECT_EQ(StringUtils::JoinString({}, ","), "");
    EXPECT_EQ(StringUtils::ConcatStr(withNull), "b");
    EXPECT_EQ(StringUtil::ConcatStr(ab), "ab");
    EXPECT_EQ(StringUtil::ConcatStr(withNull), "b");
}

TEST(StringUtilsTest, SubStringsTrimAndSpaces) {
    EXPECT_EQ(StringUtils::subString("a[b]c[d]", "[", "]"), Opt("b"));
    EXPECT_EQ(StringUtils::lastsubString("a[b]c[d]", "[", "]"), Opt("d"));
    // A null end marker means "up to the end of the text", while an end marker that is given but
    // not found yields no result.
    EXPECT_EQ(StringUtils::subString("a[b", "[", std::nullopt), Opt("b"));
    EXPECT_EQ(StringUtils::subString("a[b", "[", "]"), std::nullopt);
    EXPECT_EQ(StringUtils::subString("ab", "[", "]"), std::nullopt);
    EXPECT_EQ(StringUtils::lastsubString("a[b[c", "[", std::nullopt), Opt("c"));
    // The search is tied to the last "[", which has no "]" after it; the earlier closed pair isn't
    // used as a fallback.
    EXPECT_EQ(StringUtils::lastsubString("a[b]c[d", "[", "]"), std::nullopt);
    EXPECT_EQ(StringUtils::lastsubString("ab", "[", "]"), std::nullopt);
    EXPECT_EQ(StringUtils::Trim(" \t x y \n"), "x y");
    EXPECT_EQ(StringUtils::Trim("\xE3\x80\x80wide\xE3\x80\x80"), "wide");  // ideographic spaces
    EXPECT_TRUE(StringUtils::GetHaveSpaceCode("a b"));
    EXPECT_FALSE(StringUtils::GetHaveSpaceCode("ab"));
    EXPECT_FALSE(StringUtils::GetHaveSpaceCode(std::nullopt));
    EXPECT_EQ(StringUtils::BitAndOperation(6, 3), 2);
    EXPECT_EQ(StringUtils::BitOrOperation(6, 3), 7);
    EXPECT_EQ(StringUtils::convertMoneyUnit(12345), "");
}

TEST(StringUtilsTest, ShortNumbers) {
    struct Case {
        float x;
        const char* out;
    };
    // The limits are exclusive: 1000 stays plain while 1500 becomes 1.5k, and 1000001 is already
    // 1.0m. Negative numbers aren't shortened.
    const std::vector<Case> cases = {{1000, "1000"},   {1500, "1.5k"},    {2500000, "2.5m"}, {3e9f, "3.0b"},
                                     {-5000, "-5000"}, {999.5f, "999.5"}, {1000001, "1.0m"}};
    for (const auto& c : cases) EXPECT_EQ(StringUtils::ConvertB_M_KType(c.x), c.out) << c.x;
}

TEST(ConstantsTest, VoiceMarkerAndTables) {
    EXPECT_EQ(Zentho::util::Constants::LINK_EVENT_VOICE_NEW, "VOICE_KFP");
    EXPECT_EQ(Zentho::util::Constants::CHAT_CD, 3500);
    EXPECT_EQ(Zentho::util::Constants::CuilianQualityName.size(), 12u);
    EXPECT_EQ(Zentho::util::Constants::Color[5], 0xFF0000);
}
