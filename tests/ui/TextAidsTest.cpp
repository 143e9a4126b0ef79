// Lua-hooked text and line-start punctuation wrapping, through the real Lua host.

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/TextAids.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;
using Zentho::ui::CustomText;
using Zentho::ui::TextSymbolWrap;

// Runs text components against a real Lua host: a text whose string and vertices a script can
// change, and a wrapper that keeps punctuation from starting a line. Scripts see the components as
// Lua globals, and results come back through globals or assertions inside the script. The text
// tests call Rebuild or ask for a width, which runs the hooks at once; the wrapping tests run
// frames, because a pass needs some time to finish. The wrapper's pattern is static and shared by
// all instances, so teardown clears it.
class TextAidsTest : public ui_test::CanvasHostTest {
  protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        // Loaded for each test because the scripts below use its HookedText table.
        manager_->Require("ui.HookedText");
    }
    void TearDown() override {
        TextSymbolWrap::strPunctuation.clear();
        CanvasHostTest::TearDown();
    }
    void Global(const char* name, Engine::Object* o) {
        ZenthoLua::PushEngineObject(lua().L(), o);
        lua_setglobal(lua().L(), name);
    }
    CustomText* MakeText(const std::string& s) {
        // The label is 300 wide, ample for the short strings used here, so widths are not affected
        // by wrapping.
        auto* obj = Engine::CreateUIObject("Label", canvas_, {300, 50});
        auto* t = obj->AddComponent<CustomText>();
        t->font = std::make_shared<Engine::Font>();
        t->fontSize = 20;
        t->text = s;
        return t;
    }
};

TEST_F(TextAidsTest, HandleStringChangesWhatIsShownAndMeasured) {
    CustomText* ct = MakeText("abcd");
    Engine::Text plain;
    plain.fontSize = 20;
    plain.text = "abcd";
    EXPECT_FLOAT_EQ(ct->preferredWidth(), plain.preferredWidth()) << "without a table it is a plain text";
    // Four Latin characters at size 20 measure 10 each; the wrapping tests below count on the same
    // widths.
    EXPECT_FLOAT_EQ(ct->preferredWidth(), 40);
    Global("ct", ct);
    Run("width = HookedText.Attach(ct, true)");
    // The hook doubles the string to eight characters of 10 each.
    EXPECT_EQ(Number("width"), 80) << "the hooked string is measured";
    // Lua reads the hooked string from the same property whose C++ field still holds the raw one.
    Run("assert(ct.text == 'abcdabcd')");
    EXPECT_EQ(ct->text, "abcd") << "the raw text is kept";
    const auto& mesh = ct->Rebuild();
    // Eight characters give four vertices each. The stream of 48 counts six per character, as two
    // triangles.
    EXPECT_EQ(mesh.currentVertCount(), 32);
    Run("assert(HookedText.table.verts == 32 and HookedText.table.stream == 48)");
    Run("assert(HookedText.table.firstX == 0)");
    Engine::Object::Destroy(ct->sceneObject());
    Frame(0);
    // The table is told once that its text has gone, which gives the script its chance to let go.
    Run("assert(HookedText.cleared == 1)");
}

TEST_F(TextAidsTest, AHookErrorIsLoggedAndTheRawTextUsed) {
    CustomText* ct = MakeText("abcd");
    Global("ct", ct);
    Run("ct:SetLuaGenerationTable({ HandleString = function() error('boom') end,"
        " CustomDraw = function() error('bang') end })");
    // Asking for the width runs HandleString; its error is caught and the four raw characters are
    // measured.
    EXPECT_FLOAT_EQ(ct->preferredWidth(), 40);
    EXPECT_TRUE(Logged("Lua error in CustomText.HandleString: test:1: boom"));
    EXPECT_EQ(ct->Rebuild().currentVertCount(), 16) << "the raw quads stay";
    EXPECT_TRUE(Logged("Lua error in CustomText.CustomDraw: test:1: bang"));
}

// What the text hands a script for one draw or for its own lifetime is refused with a Lua error once that
// ends, never read through a freed pointer.
TEST_F(TextAidsTest, AVertexListOrHelperKeptPastItsOwnerReadsAsMissing) {
    struct Case {
        const char* keep;  // Lua keeping the handle in the global `kept`
        bool destroyText;  // the handle outlives the text (else only the draw)
    } cases[] = {
        {"kept = ct:NewUIVertexList()", true},
        {"ct:SetLuaGenerationTable({ CustomDraw = function(_, vh) kept = vh end })", false},
        {"ct:SetLuaGenerationTable({ CustomDraw = function(_, vh) kept = vh end })", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        CustomText* ct = MakeText("abcd");
        Global("ct", ct);
        Run(c.keep);
        // The draw is what runs CustomDraw and fills kept in the last two cases; the handle is
        // refused as soon as the draw has ended, even if the text lives on.
        ct->Rebuild();
        Run("assert(kept ~= nil)");
        if (c.destroyText) {
            Engine::Object::Destroy(ct->sceneObject());
            Frame(0);
        }
        // Dropping the other reference and collecting garbage leaves kept as the script's only way
        // to the old object.
        Run("ct = nil collectgarbage()");
        // The list answers to Count and the vertex helper to currentVertCount, so one expression
        // serves both; a raised error makes ok false.
        Run("local ok = pcall(function() return kept.Count or kept.currentVertCount end) refused = not ok");
        Run("assert(refused, 'a kept handle still reads') kept = nil");
    }
}

TEST_F(TextAidsTest, AnEmptyTextKeepsHearingAtlasRebuilds) {
    CustomText* ct = MakeText("");
    ct->Rebuild();
    EXPECT_FALSE(ct->verticesDirty());
    EXPECT_FALSE(ct->fontRebuildSuppressed());
    // The rebuild event must still mark the text dirty. Had the empty text left its suppression
    // flag on, the event would be ignored and text set later could use stale glyph positions.
    ct->font->RaiseTextureRebuilt();
    EXPECT_TRUE(ct->verticesDirty());
}

class SymbolWrapTest : public TextAidsTest {
  protected:
    // A 100-wide text of size 20: five CJK glyphs a line.
    TextSymbolWrap* Make(const std::string& s, float width = 100) {
        auto* obj = Engine::CreateUIObject("Wrapped", canvas_, {width, 200});
        text_ = obj->AddComponent<Engine::Text>();
        text_->fontSize = 20;
        text_->text = s;
        auto* w = obj->AddComponent<TextSymbolWrap>();
        Global("w", w);
        // Wrap also sets the shared pattern, so a test that wants another one has to assign it
        // after Make.
        Run("HookedText.Wrap(w)");
        return w;
    }
    void Settle() {
        // Ten frames of 0.05 s give half a second, enough for a pass to start and finish.
        for (int i = 0; i < 10; ++i) Frame(0.05);
    }
    Engine::Text* text_ = nullptr;
};

TEST_F(SymbolWrapTest, AFullStopStartingALineTakesThePreviousCharacterWithIt) {
    TextSymbolWrap* w = Make("一二三四五。六");
    Settle();
    // Five characters fill the line and the full stop would start the next, so the break goes
    // before the fifth. The ideographic space at the end marks the text as already wrapped.
    EXPECT_EQ(text_->text, "一二三四\n五。六\u3000");
    EXPECT_EQ(w->origStr, "一二三四五。六");
    EXPECT_EQ(w->finalReplaceStr, text_->text);

    // A text that already carries the end marker is not taken as the unwrapped one.
    text_->text = "一二三四五，\u3000";
    Settle();
    EXPECT_EQ(w->origStr, "一二三四五。六");
    // The line is still broken, but no second marker is added and origStr keeps the earlier text.
    EXPECT_EQ(text_->text, "一二三四\n五，\u3000");
}

TEST_F(SymbolWrapTest, AResizedScreenWrapsTheOriginalAgain) {
    TextSymbolWrap* w = Make("一二三四五。六");
    Settle();
    // Breaks made for the old screen may not fit the new one, so the wrapper goes back to origStr
    // before it measures again.
    Engine::Screen::SetSize(800, 1000);
    Frame(0.01);
    EXPECT_EQ(text_->text, "一二三四五。六") << "the unwrapped text is back";
    EXPECT_TRUE(w->finalReplaceStr.empty());
    Settle();
    EXPECT_EQ(text_->text, "一二三四\n五。六\u3000");
}

// At a width of 20 each line holds one character, so the stop starts a line in both texts. In the
// first its neighbour already follows a line feed; in the second the neighbour opens the text, and
// a break would only add an empty line.
TEST_F(SymbolWrapTest, ALineFeedAlreadyThereOrAFirstCharacterGetsNone) {
    struct Case {
        const char* text;
        float width;
    };
    for (const Case& c : {Case{"一\n二。", 20}, Case{"一。", 20}}) {
        TextSymbolWrap* w = Make(c.text, c.width);
        Settle();
        EXPECT_EQ(text_->text, c.text);
        EXPECT_EQ(w->finalReplaceStr, c.text);
        Engine::Object::Destroy(w->sceneObject());
        Frame(0);
    }
}

TEST_F(SymbolWrapTest, APassStoppedByDeactivationDoesNotBlockTheNext) {
    TextSymbolWrap* w = Make("一二三四五。六");
    // One short frame leaves the pass unfinished, which the next check confirms before the object
    // is switched off.
    Frame(0.01);
    EXPECT_TRUE(w->isReplacing);
    w->sceneObject()->SetActive(false);
    // The flag has to fall with the interrupted pass; left on, it would make the wrapper wait for
    // a pass that never ends.
    EXPECT_FALSE(w->isReplacing);
    w->sceneObject()->SetActive(true);
    Settle();
    EXPECT_EQ(text_->text, "一二三四\n五。六\u3000");
}

TEST_F(SymbolWrapTest, ATextWithABadByteIsLeftByteForByte) {
    struct Case {
        std::string text;
        const char* pattern;
    };
    // The bytes E4 B8 are a three-byte UTF-8 character without its last byte, and FF never occurs
    // in UTF-8.
    const Case cases[] = {
        {"一二三\xE4\xB8四五。六", "[，。]"},
        {"hello \xE4\xB8 world", ""},
        {"\xFF一二三四五。六", "[，。]"},
    };
    for (const Case& c : cases) {
        TextSymbolWrap* w = Make(c.text);
        // Assigned after Make, which has just set the usual pattern.
        TextSymbolWrap::strPunctuation = c.pattern;
        Settle();
        EXPECT_EQ(text_->text, c.text);
        EXPECT_EQ(w->finalReplaceStr, c.text) << "marked stable";
        EXPECT_FALSE(w->isReplacing);
        Engine::Object::Destroy(w->sceneObject());
        Frame(0);
    }
}

TEST_F(SymbolWrapTest, ASurrogatePairMovesDownAsOneCharacter) {
    Make("abcdefgh\xF0\x9F\x98\x80。z");
    Settle();
    // Eight letters take 80 and the emoji fills the line to 100. It is a pair of units in UTF-16,
    // and a break between them would destroy it.
    EXPECT_EQ(text_->text, "abcdefgh\n\xF0\x9F\x98\x80。z\u3000");
}

TEST_F(SymbolWrapTest, APatternThatDoesNotCompileIsRefusedBySetters) {
    Make("一二三四五。六");
    // Both patterns leave a bracket open. One goes through the class and one through an instance,
    // and either way the error names the property and the old pattern stays in force.
    for (const char* set : {"TextSymbolWrap.strPunctuation = '[，。'", "w.strPunctuation = '(['"})
        Run(std::string("local ok, err = pcall(function() ") + set + " end); " +
            "assert(not ok and tostring(err):find('strPunctuation', 1, true), tostring(err)); " +
            "assert(TextSymbolWrap.strPunctuation == '[，。]')");
    Settle();
    EXPECT_EQ(text_->text, "一二三四\n五。六\u3000");
}

TEST_F(SymbolWrapTest, AFailingPassEndsAndTheNextTextWraps) {
    TextSymbolWrap* w = Make("一二三四五。六");
    // The capture has to exist before the failing pass runs, or its message would be missed.
    Engine::LogCapture log;
    TextSymbolWrap::strPunctuation = "[，。";  // set behind the setter's back
    Settle();
    // A pass that ends in an error must clear the flag as well, since the text set below is
    // wrapped only if a new pass can start.
    EXPECT_FALSE(w->isReplacing);
    EXPECT_EQ(text_->text, "一二三四五。六");
    EXPECT_TRUE(log.Contains("invalid pattern"));
    TextSymbolWrap::strPunctuation = "[，。]";
    text_->text = "一二三四五。七";
    Settle();
    EXPECT_EQ(text_->text, "一二三四\n五。七\u3000");
}

}  // namespace

namespace {

TEST_F(SymbolWrapTest, ALongRunOfPunctuationIsWrappedInOnePassOverTheText) {
    // 300 KB of full stops after one ordinary character; with another's text wrapped in lines of five.
    struct Case {
        const char* name;
        std::string text;
    };
    std::string run;
    for (int i = 0; i < 100000; ++i) run += "。";
    std::string mixed;
    for (int i = 0; i < 20000; ++i) mixed += "一二三四五。";
    const Case cases[] = {{"run", "一" + run}, {"a stop every sixth character", mixed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSymbolWrap* w = Make(c.text);
        TextSymbolWrap::strPunctuation = "[，。]";
        Frame(0.05);
        Frame(0.05);
        // An empty origStr would mean that no pass had taken the text, and the step count would
        // prove nothing.
        ASSERT_FALSE(w->origStr.empty());
        // Every character in both texts takes three bytes, so this is the character count: 100001
        // for the run and 120000 for the mixed text.
        const std::size_t units = c.text.size() / 3;
        // A pass looks at each character and each line a few times; the walk back over a run once per
        // line would be thousands of times more.
        EXPECT_GT(w->passSteps(), 0u);
        EXPECT_LE(w->passSteps(), 4 * units);
        Engine::Object::Destroy(w->sceneObject());
        Frame(0.05);
    }
}

// A vertex position a script writes is finite and bounded like every other position from Lua.
TEST_F(TextAidsTest, AVertexPositionFromLuaIsFiniteOnly) {
    CustomText* ct = MakeText("ab");
    Global("ct", ct);
    // Failures are collected in bad because an error raised inside CustomDraw is only logged and
    // would not fail the test. Each value must be refused with a message naming both position and
    // the value, and y must still be 2 afterwards. 1e300 is finite in Lua but far beyond the range
    // of a 32-bit float.
    Run(R"(
bad = {}
ct:SetLuaGenerationTable({ CustomDraw = function(self, vh)
  local list = ct:NewUIVertexList()
  vh:GetUIVertexStream(list)
  list:SetPosition(0, {x = 1, y = 2, z = 3})
  for _, v in ipairs({{0/0, 'nan'}, {1/0, 'inf'}, {-1/0, '-inf'}, {1e300, 'e+300'}}) do
    local ok, err = pcall(list.SetPosition, list, 0, {x = 1, y = v[1], z = 3})
    local p = list:GetPosition(0)
    if ok or not tostring(err):find("'position'", 1, true) or not tostring(err):find(v[2], 1, true)
        or p.y ~= 2 then
      bad[#bad + 1] = v[2] .. ': ' .. tostring(err)
    end
  end
end })
)");
    // This draw runs the hook, so it has to come before bad is examined.
    ct->Rebuild();
    Run("assert(#bad == 0, table.concat(bad, '; '))");
}

}  // namespace
