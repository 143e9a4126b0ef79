#include "ui/TextAids.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "bind/ClassBinder.h"
#include "bind/LuaState.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Utf16.h"
#include "foundation/LoggerHelper.h"
#include "foundation/Regex.h"

namespace Zentho::ui {

using Engine::PointerEventData;
using Engine::UIVertex;

// CustomText

void CustomText::SetLuaGenerationTable(ZenthoBind::LuaState& state, int idx) {
    m_lua = ZenthoBind::LuaRef(state, idx);
    m_generatorBeforeFunc.reset();
    m_generatorAfterFunc.reset();
    SetVerticesDirty();
    SetLayoutDirty();
}

std::vector<UIVertex>& CustomText::NewUIVertexList() {
    return *SharedUIVertexList();
}

const std::shared_ptr<std::vector<UIVertex>>& CustomText::SharedUIVertexList() {
    if (!m_list) m_list = std::make_shared<std::vector<UIVertex>>();
    m_list->clear();
    return m_list;
}

CustomText::FunctionPtr CustomText::Lookup(FunctionPtr& cache, const char* name) const {
    if (cache && cache->valid()) return cache;
    ZenthoBind::LuaState* s = m_lua.state();
    if (!s) return nullptr;
    lua_State* L = s->L();
    m_lua.Push(L);
    lua_getfield(L, -1, name);
    auto fn = std::make_shared<ZenthoBind::LuaFunctionRef>(*s, -1);
    lua_pop(L, 2);
    if (!fn->valid()) return nullptr;  // looked up again next time
    cache = fn;
    return cache;
}

std::string CustomText::hookedText() const {
    if (!m_lua) return text;
    FunctionPtr fn = Lookup(m_generatorBeforeFunc, "HandleString");
    if (!fn) return text;
    ZenthoBind::LuaState* s = m_lua.state();
    lua_State* L = s->L();
    int top = lua_gettop(L);
    {
        fn->Push();
        m_lua.Push(L);
        ZenthoBind::Push(L, text);
        if (!s->TryCall(2, 1, "CustomText.HandleString")) {
            lua_settop(L, top);
            return text;
        }
        std::string out = lua_isstring(L, -1) ? ZenthoBind::Reader<std::string>::Read(L, -1) : text;
        lua_settop(L, top);
        return out;
    }
}

float CustomText::PixelsPerUnit() const {
    Engine::Canvas* c = Engine::Canvas::Enclosing(sceneObject());
    return c && c->scaleFactor > 0 ? c->scaleFactor : 1.0f;
}

void CustomText::OnPopulateMesh(Engine::VertexHelper& vh) {
    TrackFont();
    if (!font) return;
    m_DisableFontTextureRebuiltCallback = true;
    Engine::RectTransform* rt = rectTransform();
    auto settings = GetGenerationSettings(rt ? rt->size() : Engine::Vec2{0, 0});
    Engine::TextGenerator gen;
    if (!gen.Populate(hookedText(), settings))
        util::LoggerHelper::Error("Populate text fail: " + sceneObject()->name(), true);
    // Four vertices per glyph: bottom-left, top-left, top-right, bottom-right.
    std::vector<UIVertex> verts;
    const Engine::Color32 c = Engine::ToColor32(color);
    const float size = static_cast<float>(fontSize > 0 ? fontSize : 14);
    for (const auto& ch : gen.characters()) {
        if (ch.charWidth <= 0) continue;
        float x0 = ch.cursorPos.x, x1 = ch.cursorPos.x + ch.charWidth;
        float top = ch.cursorPos.y, bottom = ch.cursorPos.y - size;
        verts.push_back({{x0, bottom, 0}, c, {0, 0}});
        verts.push_back({{x0, top, 0}, c, {0, 1}});
        verts.push_back({{x1, top, 0}, c, {1, 1}});
        verts.push_back({{x1, bottom, 0}, c, {1, 0}});
    }
    vh.Clear();
    if (!verts.empty()) {
        const float unitsPerPixel = 1.0f / PixelsPerUnit();
        Engine::Vec2 first{verts[0].position.x * unitsPerPixel, verts[0].position.y * unitsPerPixel};
        Engine::Vec2 offset{std::round(first.x) - first.x, std::round(first.y) - first.y};
        for (std::size_t i = 0; i < verts.size(); ++i) {
            UIVertex& v = m_TempVerts[i & 3];
            v = verts[i];
            v.position = v.position * unitsPerPixel;
            if (offset.x != 0 || offset.y != 0) {
                v.position.x += offset.x;
                v.position.y += offset.y;
            }
            if ((i & 3) == 3) vh.AddUIVertexQuad(m_TempVerts);
        }
    }
    // Lifted on every path: a text left with the suppression set would stop hearing atlas rebuilds.
    m_DisableFontTextureRebuiltCallback = false;
    if (verts.empty() || !m_lua) return;
    if (FunctionPtr fn = Lookup(m_generatorAfterFunc, "CustomDraw")) {
        ZenthoBind::LuaState* s = m_lua.state();
        lua_State* L = s->L();
        int top = lua_gettop(L);
        fn->Push();
        m_lua.Push(L);
        // The helper is the caller's, valid for this call only: a script that keeps it finds it missing.
        std::shared_ptr<Engine::VertexHelper> during(&vh, [](Engine::VertexHelper*) {});
        ZenthoBind::PushHandle(L, during);
        s->TryCall(2, 0, "CustomText.CustomDraw");
        lua_settop(L, top);
    }
}

float CustomText::preferredWidth() const {
    Engine::TextGenerator g;
    return g.GetPreferredWidth(hookedText(), GetGenerationSettings({0, 0})) / PixelsPerUnit();
}

float CustomText::preferredHeight() const {
    Engine::TextGenerator g;
    float w = GetPixelAdjustedRect().width;
    return g.GetPreferredHeight(hookedText(), GetGenerationSettings({w, 0})) / PixelsPerUnit();
}

void CustomText::FontTextureChanged(Engine::Font*) {
    if (m_DisableFontTextureRebuiltCallback) return;
    SetVerticesDirty();
}

void CustomText::TrackFont() {
    if (subscribed_.lock() == font) return;
    OnDisable();
    if (!font || !isActiveAndEnabled()) return;
    font->textureRebuilt.AddListener(
        Engine::Callback<void(Engine::Font*)>(this, &CustomText::FontTextureChanged));
    subscribed_ = font;
}

void CustomText::OnEnable() {
    TrackFont();
}

void CustomText::OnDisable() {
    if (auto f = subscribed_.lock())
        f->textureRebuilt.RemoveListener(
            Engine::Callback<void(Engine::Font*)>(this, &CustomText::FontTextureChanged));
    subscribed_.reset();
}

void CustomText::OnDestroy() {
    OnDisable();
    m_generatorBeforeFunc.reset();
    m_generatorAfterFunc.reset();
    if (!m_lua) return;
    FunctionPtr clear;
    if (FunctionPtr fn = Lookup(clear, "Clear")) {
        ZenthoBind::LuaState* s = m_lua.state();
        lua_State* L = s->L();
        int top = lua_gettop(L);
        fn->Push();
        m_lua.Push(L);
        s->TryCall(1, 0, "CustomText.Clear");
        lua_settop(L, top);
    }
    m_lua = {};
}

void CustomText::OnPointerDown(PointerEventData& e) {
    if (onDown) onDown(e);
}
void CustomText::OnPointerUp(PointerEventData& e) {
    if (onUp) onUp(e);
}
void CustomText::OnPointerEnter(PointerEventData& e) {
    if (onEnter) onEnter(e);
}
void CustomText::OnPointerExit(PointerEventData& e) {
    if (onExit) onExit(e);
}
void CustomText::OnPointerClick(PointerEventData& e) {
    if (onClick) onClick(e);
}

std::shared_ptr<Engine::Component> CustomText::Clone() const {
    auto c = std::make_shared<CustomText>();
    CopyGraphicTo(*c);
    c->text = text;
    c->font = font;
    c->fontSize = fontSize;
    c->fontStyle = fontStyle;
    c->lineSpacing = lineSpacing;
    c->supportRichText = supportRichText;
    c->alignment = alignment;
    c->horizontalOverflow = horizontalOverflow;
    c->verticalOverflow = verticalOverflow;
    return c;
}

// TextSymbolWrap

namespace {
bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
// The character starting at unit i: a surrogate pair is one character of two units.
std::size_t CharLength(const std::u16string& b, std::size_t i) {
    return IsHigh(b[i]) && i + 1 < b.size() && IsLow(b[i + 1]) ? 2 : 1;
}
// The start of the character whose last unit is at i.
std::size_t CharStart(const std::u16string& b, std::size_t i) {
    return IsLow(b[i]) && i > 0 && IsHigh(b[i - 1]) ? i - 1 : i;
}
// One character's class, by code point: the pattern is matched once per distinct character, not once per
// position.
class PunctuationClass {
  public:
    bool Of(const std::u16string& b, std::size_t i) {
        const std::size_t n = CharLength(b, i);
        // A lone surrogate is no character the pattern could name.
        if (n == 1 && (IsHigh(b[i]) || IsLow(b[i]))) return false;
        const char32_t cp = n == 2
                                ? 0x10000 + ((char32_t{b[i]} - 0xD800) << 10) + (char32_t{b[i + 1]} - 0xDC00)
                                : char32_t{b[i]};
        if (auto it = known_.find(cp); it != known_.end()) return it->second;
        std::string one = Engine::Utf16ToUtf8(b.substr(i, n));
        const bool p = one == TextSymbolWrap::Non_breaking_space ||
                       util::Regex::IsMatch(one, TextSymbolWrap::strPunctuation);
        known_.emplace(cp, p);
        return p;
    }

  private:
    std::unordered_map<char32_t, bool> known_;
};
}  // namespace

void TextSymbolWrap::Awake() {
    BindRoutine("ReplaceTextRoutine", [this](const std::any& arg) {
        auto* t = std::any_cast<Engine::Text*>(&arg);
        return ReplaceText(Engine::WeakRef<Engine::Text>(t ? *t : nullptr));
    });
}

void TextSymbolWrap::OnEnable() {
    if (!textCom.get()) textCom = Engine::WeakRef<Engine::Text>(sceneObject()->GetComponent<Engine::Text>());
    screenWidth = Engine::Screen::width();
    screenHeight = Engine::Screen::height();
    StartPass();
}

void TextSymbolWrap::StartPass() {
    Engine::Text* t = textCom.get();
    if (!t || isReplacing) return;
    StartRoutine("ReplaceTextRoutine", std::any(t));
}

void TextSymbolWrap::Update() {
    Engine::Text* t = textCom.get();
    if (Engine::Screen::width() != screenWidth || Engine::Screen::height() != screenHeight) {
        screenWidth = Engine::Screen::width();
        screenHeight = Engine::Screen::height();
        if (t && !origStr.empty()) {
            t->text = origStr;
            replaceStr.clear();
            finalReplaceStr.clear();
        }
    }
    if (t && t->text != finalReplaceStr) StartPass();
}

Engine::Routine TextSymbolWrap::ReplaceText(Engine::WeakRef<Engine::Text> ref) {
    replaceStr.clear();
    finalReplaceStr.clear();
    isReplacing = true;
    co_await Engine::WaitSeconds{0.06};
    Engine::Text* t = ref.get();
    if (!t || t->text.empty()) {
        isReplacing = false;
        co_return;
    }
    // Whatever stops the pass, it is over: a later text still gets its own pass.
    try {
        WrapPass(*t);
    } catch (const std::exception& e) {
        // The text stays as it is until it changes, so a failing pattern is reported once per text.
        Engine::Log::Error(std::string("TextSymbolWrap: ") + e.what());
        replaceStr.clear();
        finalReplaceStr = t->text;
    }
    isReplacing = false;
}

void TextSymbolWrap::WrapPass(Engine::Text& text) {
    Engine::Text* t = &text;
    const std::string taken = t->text;
    std::u16string b;
    // Text that does not convert whole (a bad byte from another player's chat) is left exactly as it is.
    if (!Engine::Utf8ToUtf16(taken, b)) {
        replaceStr = taken;
        finalReplaceStr = taken;
        return;
    }
    bool addMarker = false;
    if (!taken.ends_with(endString)) {
        origStr = taken;
        addMarker = true;
    }
    std::vector<Engine::UILineInfo> lines = t->cachedTextGenerator().lines();
    // One pass over the text, however long its runs of punctuation. Each line's start indexes the text as
    // changed so far (line feeds already inserted shift what follows), and every insertion lies after the
    // one before, so past the last insertion the changed text is the original moved by the insertions made.
    // ordinary[i]: the start of the nearest ordinary character the walk back from unit i reaches, or -1.
    PunctuationClass cls;
    passSteps_ = 0;
    std::vector<std::ptrdiff_t> ordinary(b.size(), -1);
    for (std::size_t i = 0; i < b.size(); ++i) {
        ++passSteps_;
        const std::size_t j = CharStart(b, i);
        if (!cls.Of(b, j))
            ordinary[i] = static_cast<std::ptrdiff_t>(j);
        else if (j > 0)
            ordinary[i] = ordinary[j - 1];
    }
    std::vector<std::size_t> at;  // insertion points, in the original text
    std::size_t lastStart = 0;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        ++passSteps_;
        if (lines[k].startCharIdx < 0) continue;
        const auto s = static_cast<std::size_t>(lines[k].startCharIdx);
        // Line starts come in order; one that does not is skipped.
        if (s <= lastStart && k > 1) continue;
        lastStart = s;
        if (!at.empty() && s < at.back() + at.size()) continue;
        const std::size_t o = s - at.size();  // the same character in the original text
        if (o >= b.size() || !cls.Of(b, o) || o == 0) continue;
        const std::ptrdiff_t j = ordinary[o - 1];
        // Nothing is read before the start: an ordinary first character stays where it is.
        if (j <= 0) continue;
        const auto ju = static_cast<std::size_t>(j);
        const bool feedBefore = (!at.empty() && at.back() == ju) || b[ju - 1] == u'\n';
        if (!feedBefore) at.push_back(ju);
    }
    if (!at.empty()) {
        std::u16string out;
        out.reserve(b.size() + at.size());
        std::size_t from = 0;
        for (std::size_t p : at) {
            out.append(b, from, p - from);
            out.push_back(u'\n');
            from = p;
        }
        out.append(b, from, std::u16string::npos);
        b = std::move(out);
    }
    replaceStr = Engine::Utf16ToUtf8(b);
    if (replaceStr == taken) {
        finalReplaceStr = replaceStr;
    } else {
        if (addMarker) replaceStr += endString;
        t->text = replaceStr;
    }
}

}  // namespace Zentho::ui
