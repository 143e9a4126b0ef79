/*
 * Checks text layout by itself and inside two widgets. The layout tests fill a TextGenerator
 * through Populate, then read its lines, characters and preferred sizes; the input is UTF-8, but
 * indices count UTF-16 units. Expected widths rest on a test font that at size 20 gives 10 to an
 * ASCII unit and 20 to a wide glyph. The widget tests use the UI fixture because link hits are
 * asked for in screen coordinates and the input field lives on a scene object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using Engine::TextGenerationSettings;
using Engine::TextGenerator;

// A width of 0 means no wrapping limit, which the tests that measure a whole text on one line
// depend on.
TextGenerationSettings Wrapped(float width, int size = 20) {
    TextGenerationSettings s;
    s.fontSize = size;
    s.generationExtents = {width, 0};
    return s;
}

std::vector<int> LineStarts(const TextGenerator& g) {
    std::vector<int> v;
    for (auto& l : g.lines()) v.push_back(l.startCharIdx);
    return v;
}

TEST(TextGenerator, FakeFontWrapsAtSpacesAndBetweenCJKCharacters) {
    struct Case {
        const char* name;
        std::string text;
        float width;
        std::vector<int> starts;
        float preferredWidth;
    };
    // The preferred width is that of the widest line and includes a trailing space: "hello " gives
    // 60, while "world" gives only 50. In a width of 45, four ASCII units fit, hence the cuts at 4
    // and 8, but only two wide glyphs, so with surrogate pairs the second line starts at unit 4.
    const std::vector<Case> cases = {
        // Each ASCII unit is 10 wide at size 20.
        {"fits on one line", "hello world", 200, {0}, 110},
        {"breaks after the space", "hello world", 80, {0, 6}, 60},
        {"a word longer than the line is cut", "abcdefghij", 45, {0, 4, 8}, 40},
        // Each CJK unit is 20 wide.
        {"between any two CJK characters", "\u4f60\u597d\u4e16\u754c", 50, {0, 2}, 40},
        {"a line feed always breaks", "ab\ncd", 200, {0, 3}, 20},
        // U+20000 is a surrogate pair: one 20-wide glyph of two units, never split.
        {"surrogate pairs stay whole", "\U00020000\U00020001\U00020002", 45, {0, 4}, 40},
        {"ASCII after CJK breaks at the space only", "\u4f60 abc", 40, {0, 2}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextGenerator g;
        ASSERT_TRUE(g.Populate(c.text, Wrapped(c.width)));
        EXPECT_EQ(LineStarts(g), c.starts);
        EXPECT_EQ(g.preferredWidth(), c.preferredWidth);
        EXPECT_EQ(g.preferredHeight(), 20.0f * c.starts.size());
    }
}

TEST(TextGenerator, CharactersCountUtf16UnitsAndCarryCursorPositions) {
    TextGenerator g;
    ASSERT_TRUE(g.Populate("a\U0001F600b", Wrapped(0)));
    ASSERT_EQ(g.characterCount(), 5);  // a, the pair's two units, b, and the caret after the end
    EXPECT_EQ(g.characters()[0].charWidth, 10);
    EXPECT_EQ(g.characters()[1].charWidth, 20);  // the high unit carries the glyph
    // The low unit has no width of its own, so adding up the units counts the emoji once.
    EXPECT_EQ(g.characters()[2].charWidth, 0);
    EXPECT_EQ(g.characters()[3].cursorPos.x, 30);
    EXPECT_EQ(g.characters()[4].cursorPos.x, 40);
}

TEST(TextGenerator, RichTextTagsTakeNoRoom) {
    TextGenerator g;
    ASSERT_TRUE(g.Populate("<color=#ff0000>ab</color>c", Wrapped(0)));
    EXPECT_EQ(g.preferredWidth(), 30);
    auto s = Wrapped(0);
    // With rich text off, the tags are plain text: all 8 characters of "<b>a</b>" count, 10 each.
    s.richText = false;
    ASSERT_TRUE(g.Populate("<b>a</b>", s));
    EXPECT_EQ(g.preferredWidth(), 80);
}

// What is a tag and what is text, around runs of '<' (read in one pass however long the run).
TEST(TextGenerator, TagsAmongRunsOfAngleBracketsAreFoundAsBefore) {
    struct Case {
        std::string text;
        float width;  // 10 a unit of text
    };
    // A '<' that opens no known tag is text, and the search starts again at the next '<'. So
    // "<b<b>>" keeps "<b" and the last ">", 30 in all. A closing tag without its opening one still
    // takes no room, and an unknown name such as "colour" is drawn whole. In the run ending in
    // "b>", only the last '<' belongs to a tag, which leaves 999 characters.
    const Case cases[] = {
        {"<<b>a", 20},
        {"<b<b>>", 30},
        {"</color>x", 10},
        {"<colour>x", 90},
        {"<b=1>x", 10},
        {"<size=20>x</size>", 10},
        {"<b", 20},
        {"<>", 20},
        {"</>", 30},
        {"<bb>", 40},
        {"<i>", 0},
        {"<material=2><quad=1>", 0},
        {std::string(1000, '<') + ">", 10010},
        {std::string(1000, '<') + "b>", 9990},
        {std::string(1000, '<'), 10000},
    };
    // One generator serves all the cases, so each Populate must replace the result of the one
    // before.
    TextGenerator g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 24));
        ASSERT_TRUE(g.Populate(c.text, Wrapped(0)));
        EXPECT_EQ(g.preferredWidth(), c.width);
    }
}

TEST(TextGenerator, BadUtf8DrawsTheValidCharactersAndOneMarkForEachBadSequence) {
    struct Case {
        const char* name;
        std::string text;
        std::u16string drawn;  // U+FFFD marks a bad sequence
    };
    // A bad sequence gives one mark however many bytes it has: the two overlong bytes become one,
    // and so do the four past U+10FFFF. Some literals are split because "b" and "c" are hex digits
    // and would otherwise be read as part of the escape before them.
    const Case cases[] = {
        {"cut sequence", "\xC3", u"\uFFFD"},
        {"overlong",
         "a\xC0\x80"
         "b",
         u"a\uFFFDb"},
        {"surrogate", "\xED\xA0\x80z", u"\uFFFDz"},
        {"stray continuation",
         "ab\x80"
         "c",
         u"ab\uFFFDc"},
        {"past U+10FFFF", "\xF4\x90\x80\x80!", u"\uFFFD!"},
        {"cut before an emoji", "\xE4\xB8\U0001F600", u"\uFFFD\U0001F600"},
        {"a bad byte in a chat line", "hi \xFF there", u"hi \uFFFD there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextGenerator g;
        ASSERT_TRUE(g.Populate(c.text, Wrapped(0)));
        // One character per unit drawn, and the caret after the end.
        EXPECT_EQ(g.characterCount(), static_cast<int>(c.drawn.size()) + 1);
        float width = 0;
        // The low half of a pair adds 0 because its high half has already added the glyph's 20;
        // the cut sequence before an emoji thus comes to 20 + 20 = 40.
        for (char16_t u : c.drawn)
            width += u == u'\uFFFD' || u >= 0x80 ? (u >= 0xDC00 && u <= 0xDFFF ? 0 : 20) : 10;
        EXPECT_EQ(g.preferredWidth(), width);
    }
}

TEST(TextGenerator, LineSpacingSetsLineHeightAndTops) {
    TextGenerator g;
    // Each word is 20 wide and its trailing space would reach 30, past the limit of 25, yet the
    // space starts no line of its own, so there are three lines.
    auto s = Wrapped(25);
    s.lineSpacing = 1.5f;
    ASSERT_TRUE(g.Populate("ab cd ef", s));
    ASSERT_EQ(g.lineCount(), 3);
    // Tops run downwards from 0, and a line is 20 * 1.5 = 30 high, so the second line starts at
    // -30.
    EXPECT_EQ(g.lines()[1].topY, -30);
    EXPECT_EQ(g.lines()[2].height, 30);
    EXPECT_EQ(g.preferredHeight(), 90);
}

class TextWidgetTest : public ui_test::UiTest {};

TEST_F(TextWidgetTest, LinksAreFoundUnderThePointer) {
    auto* rt = Box("label", 0, 0, 400, 40);
    auto* t = rt->sceneObject()->AddComponent<Engine::Text>();
    t->fontSize = 20;
    t->text = "go <link=\"home\">here</link> now";
    auto links = Engine::TextLinks::Parse(t->text);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].id, "home");
    // "go " is 30 wide; "here" spans 30..70 on the first line (y 20..40 on screen).
    EXPECT_EQ(Engine::TextLinks::FindIntersectingLinkAtScreen(*t, {35, 30}), 0);
    EXPECT_EQ(Engine::TextLinks::FindIntersectingLinkAtScreen(*t, {10, 30}), -1);
    // This point is inside the 40-high box but below the line of text, so it finds no link and
    // gives -1.
    EXPECT_EQ(Engine::TextLinks::FindIntersectingLinkAtScreen(*t, {35, 5}), -1);
}

TEST_F(TextWidgetTest, InputFieldCountsUnitsAndRunsItsValidators) {
    auto* rt = Box("field", 0, 0, 400, 40);
    auto* f = rt->sceneObject()->AddComponent<Engine::InputField>();
    std::vector<std::string> seen;
    f->onValueChanged.AddListener([&](std::string s) { seen.push_back(s); });
    // The validators run in order on each character, and a zero result drops the character, so
    // "axb" arrives as "Ab".
    f->onValidateInput.push_back([](const std::string&, int, char32_t c) { return c == U'x' ? U'\0' : c; });
    f->onValidateInput.push_back([](const std::string&, int, char32_t c) { return c == U'a' ? U'A' : c; });
    f->Append("axb\U0001F600");
    EXPECT_EQ(f->text(), "Ab\U0001F600");
    // A and b count one unit each and the emoji two, and Backspace then removes both emoji units
    // at once.
    EXPECT_EQ(f->caretPosition(), 4);
    f->Backspace();
    EXPECT_EQ(f->text(), "Ab");
    EXPECT_EQ(f->caretPosition(), 2);
    f->characterLimit = 3;
    f->Append("\U0001F600");  // two units would pass the limit
    EXPECT_EQ(f->text(), "Ab");
    // One Append raises one event for its final text, not one per character, and the Append
    // refused by the limit raises none.
    EXPECT_EQ(seen, (std::vector<std::string>{"Ab\U0001F600", "Ab"}));
}

}  // namespace
