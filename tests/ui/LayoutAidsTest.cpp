// Layout elements and text aids; their Lua surface through the real Lua host.

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "tests/ui/UiCanvasTestSupport.h"
#include "ui/LayoutAids.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;
using Zentho::ui::RefLayoutElement;
using Zentho::ui::TextLayoutElement;

// Tests build their widgets in C++, mostly under the fixture's canvas_, then either call the
// members directly or publish the objects as Lua globals through Global and drive them with Run.
// Label fixes the glyph width at 5, so expected widths are plain multiples of the character count.
class LayoutAidsTest : public ui_test::CanvasHostTest {
  protected:
    void SetUp() override { CanvasHostTest::SetUp(); }
    // A size-10 text: each ASCII character is 5 wide.
    Engine::Text* Label(int chars, Engine::Vec2 size = {100, 30}) {
        auto* obj = Engine::CreateUIObject("Label", canvas_, size);
        auto* t = obj->AddComponent<Engine::Text>();
        t->fontSize = 10;
        t->text = std::string(static_cast<std::size_t>(chars), 'a');
        return t;
    }
    // The push leaves one value on the Lua stack and lua_setglobal pops it, so the stack stays
    // balanced. A second call with the same name replaces the earlier global.
    void Global(const char* name, Engine::Object* o) {
        ZenthoLua::PushEngineObject(lua().L(), o);
        lua_setglobal(lua().L(), name);
    }
};

TEST_F(LayoutAidsTest, TextLayoutElementCapsAndCentres) {
    // 70 characters at 5 wide give 350. That is the answer while no maximum is set; a maximum of
    // 200 then cuts it to 200.
    Engine::Text* t = Label(70);
    auto* e = t->sceneObject()->AddComponent<TextLayoutElement>();
    EXPECT_FLOAT_EQ(e->preferredWidth(), 350);
    e->m_MaxWidth = 200;
    EXPECT_FLOAT_EQ(e->preferredWidth(), 200);
    struct Case {
        int chars;
        Engine::TextAnchor alignment;
    };
    // 24 characters are 120 wide, below both the 200 maximum still in force and this 300 minimum,
    // so the text is centred. 64 characters are 320 wide, above both, so it is aligned left.
    e->m_MinWidth = 300;
    for (const Case& c :
         {Case{24, Engine::TextAnchor::UpperCenter}, Case{64, Engine::TextAnchor::UpperLeft}}) {
        t->text = std::string(static_cast<std::size_t>(c.chars), 'a');
        e->UpdateAlignment();
        EXPECT_EQ(t->alignment, c.alignment) << c.chars;
    }
}

TEST_F(LayoutAidsTest, RefLayoutElementSumsItsReferencesWithSpaces) {
    auto* ref = SceneObject::Create("Row")->AddComponent<RefLayoutElement>();
    ref->m_Space = 10;
    // With no elements there is no space to take off either: the width is 0, not -10.
    EXPECT_FLOAT_EQ(ref->preferredWidth(), 0);
    auto text = [this](int chars) {
        RefLayoutElement::LayoutObject o;
        o.m_LayoutType = RefLayoutElement::LayoutType::Text;
        // The entry holds its text by weak reference, so it does not keep the label alive; the
        // object under canvas_ does.
        o.m_Text = Engine::WeakRef<Engine::Text>(Label(chars));
        return o;
    };
    ref->m_Elements = {text(0)};
    EXPECT_FLOAT_EQ(ref->preferredWidth(), 0) << "one empty element and its space cancel";
    // 20 and 10 characters are 100 and 50 wide and the None entry adds 0. Three entries have two
    // gaps of 10, giving 170; dropping the last entry leaves one gap and 160.
    ref->m_Elements = {text(20), text(10), RefLayoutElement::LayoutObject{}};
    EXPECT_FLOAT_EQ(ref->preferredWidth(), 170) << "a None entry still brings its space";
    ref->m_Elements.pop_back();
    EXPECT_FLOAT_EQ(ref->preferredWidth(), 160);
    // The argument does not stick: the field ends with the sum of the references, 160, not 5.
    ref->SetPreferredWidth(5);
    EXPECT_FLOAT_EQ(ref->m_PreferredWidth, 160);
}

TEST_F(LayoutAidsTest, CharSelectorFindsTheCharacterUnderAClick) {
    auto* obj = Engine::CreateUIObject("Chat", canvas_, {200, 100});
    auto* rt = RectTransform::Of(obj);
    // With the pivot at the lower left corner, the position set next is that corner. The world
    // point (100, 500) goes through the parent's inverse transform because the position is local.
    rt->SetPivot({0, 0});
    rt->transform()->SetLocalPosition(rt->transform()->parent()->InverseTransformPoint({100, 500, 0}));
    auto* t = obj->AddComponent<Engine::Text>();
    t->fontSize = 20;
    // The line break takes index 3, so the second line starts at index 4 with "d" and its "f" is
    // 6.
    t->text = "abc\ndef";
    // Starts off, so the check after the frame proves that the selector switched it on.
    t->raycastTarget = false;
    auto* sel = obj->AddComponent<User::CharSelector>();
    Frame(0);
    EXPECT_TRUE(t->raycastTarget);
    // The rectangle spans x 100..300 and y 500..600; lines are 20 tall from the top, glyphs 10 wide.
    struct Case {
        Engine::Vec2 at;
        int index;
    };
    const Case cases[] = {
        {{115, 590}, 1},   // "b"
        {{125, 570}, 6},   // "f" on the second line
        {{190, 590}, -1},  // right of the line's last character
        {{105, 530}, -1},  // below the last line
    };
    for (const Case& c : cases) EXPECT_EQ(sel->CharAt(c.at), c.index) << c.at.x << "," << c.at.y;
    std::vector<int> got;
    sel->selectEvent->AddListener([&](int i) { got.push_back(i); });
    Engine::PointerEventData e;
    // Only pressPosition is filled in, over "b". The first click comes before hasLink is set and
    // sends -1; the second sends the character index 1.
    e.pressPosition = {115, 590};
    sel->OnPointerClick(e);
    sel->hasLink = true;
    sel->OnPointerClick(e);
    EXPECT_EQ(got, (std::vector<int>{-1, 1}));
}

TEST_F(LayoutAidsTest, PlaceholderHidesWhileSelectedAndTheTemplateCheckMarksTexts) {
    auto* obj = Engine::CreateUIObject("Input", canvas_);
    auto* field = obj->AddComponent<Engine::InputField>();
    auto* ph = Engine::CreateUIObject("Placeholder", RectTransform::Of(obj))->AddComponent<Engine::Text>();
    field->placeholder = Engine::WeakRef<Engine::Graphic>(ph);
    auto* clear = obj->AddComponent<Zentho::ui::ClearPlaceholder>();
    Frame(0);
    Engine::BaseEventData e;
    // Selecting deactivates the placeholder's whole object rather than blanking its text. The
    // field stays empty here, and deselecting activates the object again.
    clear->OnSelect(e);
    EXPECT_FALSE(ph->sceneObject()->activeSelf());
    clear->OnDeselect(e);
    EXPECT_TRUE(ph->sceneObject()->activeSelf());

    auto* tmpl = SceneObject::Create("Panel");
    // Title sits two levels down, under Box, so the check has to search the whole tree and not
    // just the direct children of the template.
    auto* fixed = Engine::CreateUIObject("Title", RectTransform::Of(Engine::CreateUIObject("Box")));
    fixed->transform()->parent()->SetParent(tmpl->transform(), false);
    fixed->AddComponent<Engine::Text>();
    auto* dynamic = Engine::CreateUIObject("Name#text");
    dynamic->transform()->SetParent(tmpl->transform(), false);
    dynamic->AddComponent<Engine::Text>();
    dynamic->AddComponent<Zentho::ui::UIStaticTextLanguage>();
    // An inactive object has to be visited as well, or its language component would stay on.
    dynamic->SetActive(false);
    Zentho::ui::LanguageUtil::CreatePrefabCheck(tmpl);
    // No frame runs between the check and these lines, so the added and the removed component must
    // both show at once: Title gains one, Name#text loses the one it had.
    EXPECT_NE(fixed->GetComponent<Zentho::ui::UIStaticTextLanguage>(), nullptr);
    EXPECT_EQ(dynamic->GetComponent<Zentho::ui::UIStaticTextLanguage>(), nullptr);
}

TEST_F(LayoutAidsTest, LuaReadsAndWritesTheLayoutAids) {
    Engine::Text* t = Label(70);
    auto* tle = t->sceneObject()->AddComponent<TextLayoutElement>();
    auto* ref = SceneObject::Create("Row")->AddComponent<RefLayoutElement>();
    auto* selObj = Engine::CreateUIObject("Sel", canvas_);
    selObj->AddComponent<Engine::Text>();
    auto* sel = selObj->AddComponent<User::CharSelector>();
    auto* fw = SceneObject::Create("Fw")->AddComponent<Zentho::ui::FontTestWidth>();
    Global("tle", tle);
    Global("ref", ref);
    // Typed pushes: the dynamic lookup takes a text for the toolkit's Graphic binding, registered later.
    ZenthoBind::PushObject(lua().L(), Label(20));
    lua_setglobal(lua().L(), "a");
    ZenthoBind::PushObject(lua().L(), Label(10));
    lua_setglobal(lua().L(), "b");
    Global("sel", sel);
    Global("fw", fw);
    // The script defines the LayoutScreen table that both Run lines use, so it must be loaded
    // before them.
    manager_->Require("ui.LayoutScreen");
    Run("LayoutScreen.Check(tle, ref, a, b, sel, fw)");
    Run("assert(#LayoutScreen.picked == 1 and LayoutScreen.picked[1] == -1)");
    // The labels a and b are 100 and 50 wide, so 160 leaves 10 for the space between them.
    EXPECT_FLOAT_EQ(ref->m_PreferredWidth, 160);
}

// A size a Lua callback answers passes the bound of every kept number: past it the size is 0, with an error
// line (a few, then one in many).
TEST_F(LayoutAidsTest, ASizeFromLuaThatIsNoFiniteNumberReadsAsZero) {
    auto* ref = SceneObject::Create("Row")->AddComponent<RefLayoutElement>();
    Global("ref", ref);
    // 0/0 is not a number and 1/0 is infinite. -3e38 still fits a float and 1e8 is an ordinary
    // number, so a test for finiteness alone would let both through; it is the bound that turns
    // them to 0.
    for (const char* answer : {"0/0", "1/0", "-3e38", "1e8"}) {
        SCOPED_TRACE(answer);
        Run(std::string("ref.calculatePreferWidth = function() return ") + answer +
            " end; ref.calculatePreferHeight = ref.calculatePreferWidth");
        EXPECT_EQ(ref->preferredWidth(), 0.0f);
        EXPECT_EQ(ref->preferredHeight(), 0.0f);
    }
    // -1e7 is within the bound and comes back unchanged, so a negative size is not refused as
    // such. A float holds the value exactly, which allows the exact comparison.
    Run("ref.calculatePreferWidth = function() return -1e7 end");
    EXPECT_EQ(ref->preferredWidth(), -1e7f);
}

}  // namespace
