// Emoji in a chat line, driven from a Lua chat script through the real Lua host, and the emoji-free input.

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/EmojiField.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;
using Zentho::ui::EmojiField;

// Drives one EmojiField, set beside a Text on the same object, from the Lua chat script.
// Transforming a line stores its markup in matches, and the next Frame turns those into images, so
// tests step frames between the two stages.
class EmojiFieldTest : public ui_test::CanvasHostTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because canvas_, manager_ and lua() are used right below.
        CanvasHostTest::SetUp();
        auto* canvas = canvas_;
        auto* chat = Engine::CreateUIObject("Chat", canvas, {400, 100});
        text_ = chat->AddComponent<Engine::Text>();
        // Placeholder sizes derive from this font size: a scale of 1 gives 20 and a scale of 5
        // gives 100.
        text_->fontSize = 20;
        field_ = chat->AddComponent<EmojiField>();
        manager_->Require("ui.EmojiChat");
        // The push leaves the field on the Lua stack and lua_setglobal pops it again, so the stack
        // stays level. The scripts in the tests reach the field under this global, chat.
        ZenthoLua::PushEngineObject(lua().L(), field_);
        lua_setglobal(lua().L(), "chat");
        Run("EmojiChat.Wire(chat)");
    }
    // Local position of image i under the field. An index past the end throws from at(), so a
    // missing image fails the test instead of reading stray memory.
    Engine::Vec3 At(std::size_t i) { return field_->images.at(i).transform->transform()->localPosition(); }
    Engine::Text* text_ = nullptr;
    EmojiField* field_ = nullptr;
};

TEST_F(EmojiFieldTest, MarkupBecomesPlaceholdersAndBadMarkupStaysText) {
    Run("EmojiChat.Sizes(chat)");
    EXPECT_EQ(field_->matches.size(), 1u);
    Frame(0);
    EXPECT_EQ(field_->images.size(), 1u);
    EXPECT_TRUE(field_->matches.empty());
    // Leading zeros do not count against the code's range: twelve digits still read as 7. The
    // result is a fully transparent colour tag around one glyph at trunc(1 × 20) = 20, which
    // reserves room for the image.
    EXPECT_EQ(field_->TransformText("<size=1>□000000000007</size>"),
              "<color=#00000000><size=20>一</size></color>");
    // The list keeps the original markup, not the placeholder that replaced it.
    EXPECT_EQ(field_->matches, (std::vector<std::string>{"<size=1>□000000000007</size>"}));
    Run("assert(EmojiChat.codes[1] == 6)");
}

TEST_F(EmojiFieldTest, ScalesReadAsDecimalNumbers) {
    // Sizes are trunc(float(scale) * 20) in single precision (worked out with Python's struct).
    struct Case {
        const char* scale;
        int size;
    } cases[] = {{"0.99", 19},
                 {"0.05", 1},
                 {"1.", 20},
                 {"5", 100},
                 {".5", 10},
                 {"007", 140},
                 {"1.5", 30},
                 {"12345678", 246913568},
                 {"0.1234567891234", 2},
                 {"0.30000001192092896", 6}};
    // "0.99" gives 19.8, cut to 19 and not rounded to 20. "12345678" × 20 is 246913560, but floats
    // of that size lie 16 apart, so the result is 246913568; working in double precision would
    // fail this case.
    for (const Case& c : cases) {
        const std::string out = field_->TransformText(std::string("a<size=") + c.scale + ">□7</size>b");
        EXPECT_EQ(out, "a<color=#00000000><size=" + std::to_string(c.size) + ">一</size></color>b")
            << c.scale;
    }
    // Codes up to the largest int.
    EXPECT_EQ(field_->TransformText("<size=1>□2147483647</size>"),
              "<color=#00000000><size=20>一</size></color>");
    // One above the largest int is not a code, so the markup comes back untouched. The call before
    // this one did match, so the empty list below also shows that TransformText starts the list
    // afresh.
    EXPECT_EQ(field_->TransformText("<size=1>□2147483648</size>"), "<size=1>□2147483648</size>");
    EXPECT_TRUE(field_->matches.empty());
}

TEST_F(EmojiFieldTest, TwoAdjacentEmojiSitOverTheirGlyphsInTheNextFrame) {
    Run("EmojiChat.Pair(chat)");
    EXPECT_TRUE(field_->images.empty()) << "nothing before the frame";
    Frame(0);
    Run("assert(EmojiChat.codes[1] == 1 and EmojiChat.codes[2] == 2)");
    ASSERT_EQ(field_->images.size(), 2u);
    // "<color=#00000000><size=20>" is 26 units, a whole placeholder 42.
    EXPECT_EQ(field_->images[0].charIndex, 26);
    // A placeholder is 26 units of opening tags, one glyph and 15 units of closing tags, 42
    // together, so the second glyph is at 42 + 26 = 68.
    EXPECT_EQ(field_->images[1].charIndex, 68);
    // The tags take no room: the glyphs are 20 wide, side by side on the first line.
    EXPECT_EQ(At(0), (Engine::Vec3{0, 0, 0}));
    EXPECT_EQ(At(1), (Engine::Vec3{20, 0, 0}));
    EXPECT_EQ(field_->images[1].transform->sizeDelta(), (Engine::Vec2{20, 20}));
    EXPECT_EQ(field_->images[0].gameObject->transform()->parent(), field_->transform());

    // A text that no longer reaches an image's glyph leaves that image where it was.
    text_->text = "<color=#00000000><size=20>一";
    // The shortened text is 27 units long: index 26 still exists, 68 does not. Calling the layout
    // step directly repositions the images without running a frame, which could do other work as
    // well.
    field_->SetLayoutVertical();
    EXPECT_EQ(At(1), (Engine::Vec3{20, 0, 0}));

    // The next line hands the images back to Lua.
    Run("EmojiChat.returned = {}; EmojiChat.Show(chat, 'plain')");
    Run("assert(#EmojiChat.returned == 2 and EmojiChat.returned[1] == 'Emoji1')");
    EXPECT_TRUE(field_->images.empty());
}

TEST_F(EmojiFieldTest, ACutOffPlaceholderGetsNoImage) {
    Run("EmojiChat.CutOff(chat)");
    Frame(0);
    // The script's code list holds 3 alone, so the cut-off placeholder adds neither a code nor an
    // image.
    Run("assert(#EmojiChat.codes == 1 and EmojiChat.codes[1] == 3)");
    EXPECT_EQ(field_->images.size(), 1u);
}

TEST_F(EmojiFieldTest, AfterDestroyAllNodeTheImagesAreDestroyedNotHandedBack) {
    Run("EmojiChat.Pair(chat)");
    Frame(0);
    ASSERT_EQ(field_->images.size(), 2u);
    // Taken before the next line empties the image list, and weak so that the test itself does not
    // keep the object alive.
    Engine::WeakRef<SceneObject> first = field_->images[0].gameObject;
    // This event drops the hand-back hook. Later clean-up therefore has no Lua function to give
    // the images to and must destroy them itself.
    CSEventTool::Send("DESTROY_ALL_NODE");
    EXPECT_FALSE(field_->OnWillDesrtoyItem);
    Run("EmojiChat.returned = {}; EmojiChat.Show(chat, 'plain')");
    Run("assert(#EmojiChat.returned == 0)");
    // The weak reference is read after a frame, by which time the destruction has gone through.
    Frame(0);
    EXPECT_FALSE(first.alive());
}

TEST_F(EmojiFieldTest, AnImageHookThatReturnsNothingSkipsThatImage) {
    Run("chat.OnWillCreateItem = function(parent, code) return nil end");
    Run("EmojiChat.Pair(chat)");
    Frame(0);
    // A nil result adds no entry, yet the match is still used up, so the same markup is not tried
    // again on later frames.
    EXPECT_TRUE(field_->images.empty());
    EXPECT_TRUE(field_->matches.empty());
}

// An image hook that shows another line ends the walk of the old one: its image goes back, and the new line
// gets its own images on the next frame.
TEST_F(EmojiFieldTest, AnImageHookThatShowsAnotherLineEndsTheWalk) {
    // The wrapper makes the image first and then shows another line while the walk is still
    // waiting for the hook's result. The global again limits this to the first call; without it,
    // each new line would trigger another.
    Run("local make = chat.OnWillCreateItem; chat.OnWillCreateItem = function(parent, code) "
        "local rt = make(parent, code); if not again then again = true; "
        "EmojiChat.Show(chat, '<size=1>□5</size>') end; return rt end");
    Run("EmojiChat.Pair(chat); EmojiChat.returned = {}");
    Frame(0);
    // The image was created by the hook but had not yet reached the field when the line changed.
    // It must still be handed back, or it would be left without an owner.
    Run("assert(#EmojiChat.returned == 1 and EmojiChat.returned[1] == 'Emoji1', #EmojiChat.returned)");
    EXPECT_TRUE(field_->images.empty());
    EXPECT_EQ(field_->matches, (std::vector<std::string>{"<size=1>□5</size>"}));
    Frame(0);
    ASSERT_EQ(field_->images.size(), 1u);
    EXPECT_EQ(field_->images[0].gameObject->name(), "Emoji5");
    // Code 2 is absent: the old line's second emoji was not asked for once the text had changed.
    Run("local c = EmojiChat.codes; assert(#c == 2 and c[1] == 1 and c[2] == 5)");
}

TEST_F(EmojiFieldTest, EmojiInputTurnsSymbolsIntoTheCodeAndRefusesSurrogates) {
    auto* obj = Engine::CreateUIObject("Input");
    auto* input = obj->AddComponent<Engine::InputField>();
    auto* guard = obj->AddComponent<Zentho::ui::EmojiInputField>();
    // The guard has found the input field on its own object by the end of this frame; the listener
    // below relies on that.
    Frame(0);
    ASSERT_EQ(guard->inputField.get(), input);
    input->onValueChanged.AddListener(
        Engine::Callback<void(std::string)>([guard](std::string t) { guard->OnValueChanged(t); }));
    input->Append("ab");
    input->Append("\u2600");
    EXPECT_EQ(input->text(), "ab□001");
    EXPECT_EQ(input->caretPosition(), 5) << "3 when the symbol arrived, plus 2";
    // This symbol needs a surrogate pair in UTF-16, and the edit is refused as a whole: the text
    // stays as it was.
    input->Append("\U0001F600");
    EXPECT_EQ(input->text(), "ab□001");
    // A symbol with its variation selector counts as one, and so do the two regional indicators
    // that form a flag. Each group becomes a single code, and the plain letters between them stay.
    input->SetText("\u2600\uFE0Fx\U0001F1E8\U0001F1F3y");
    EXPECT_EQ(input->text(), "□001x□001y");
}

TEST_F(EmojiFieldTest, AHandBackHookThatShowsAnotherLineGetsEachImageOnce) {
    Run("EmojiChat.Pair(chat)");
    Frame(0);
    ASSERT_EQ(field_->images.size(), 2u);
    // The hook shows another line in the middle of a hand-back, so a second hand-back starts
    // inside the first. Each image must still be returned exactly once and in order.
    Run("local hand = chat.OnWillDesrtoyItem; chat.OnWillDesrtoyItem = function(obj) "
        "hand(obj); if not again then again = true; EmojiChat.Show(chat, 'inner') end end");
    Run("EmojiChat.returned = {}; EmojiChat.Show(chat, 'plain')");
    Run("local r = EmojiChat.returned; assert(#r == 2 and r[1] == 'Emoji1' and r[2] == 'Emoji2', #r)");
    EXPECT_TRUE(field_->images.empty());
    // The outer call writes its text after the nested one, so its line is the one that stays.
    EXPECT_EQ(text_->text, "plain");
}

}  // namespace
