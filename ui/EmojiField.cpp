#include "ui/EmojiField.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "engine/ui/Canvas.h"
#include "foundation/LocalConfig.h"
#include "foundation/Regex.h"
#include "runtime/CSEventTool.h"
#include "runtime/lua/LuaManager.h"

namespace Zentho::ui {

namespace {

// reg1, compiled once for the main thread.
struct Reg1 {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    bool jit = false;
    // The JIT entry skips the general entry's option checks (the pattern was compiled to accept invalid
    // UTF-8, so chat bytes need no check of their own).
    int Match(std::string_view subject, PCRE2_SIZE start) const {
        auto* s = reinterpret_cast<PCRE2_SPTR>(subject.data());
        return jit ? pcre2_jit_match(code, s, subject.size(), start, 0, data, nullptr)
                   : pcre2_match(code, s, subject.size(), start, 0, data, nullptr);
    }
    Reg1() {
        int err = 0;
        PCRE2_SIZE off = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(EmojiField::reg1.data()), EmojiField::reg1.size(),
                             PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &off, nullptr);
        if (code) {
            jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
            data = pcre2_match_data_create_from_pattern(code, nullptr);
        }
    }
    ~Reg1() {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

Reg1& Pattern() {
    static Reg1 r;
    return r;
}

constexpr std::string_view kSquare = "□";
constexpr std::string_view kSizeOpen = "<size=";
constexpr std::string_view kSizeClose = "</size>";

// The scale and the code digits of a mark-up "<size=S>□D</size>"; both empty when it has not that shape.
struct MarkupParts {
    std::string_view scale, digits;
};
MarkupParts Split(std::string_view markup) {
    constexpr std::size_t shortest = kSizeOpen.size() + 2 + kSquare.size() + kSizeClose.size();
    if (markup.size() < shortest || markup.substr(0, kSizeOpen.size()) != kSizeOpen ||
        markup.substr(markup.size() - kSizeClose.size()) != kSizeClose)
        return {};
    std::size_t close = kSizeOpen.size();
    while (close < markup.size() && markup[close] != '>') ++close;  // the scale is a few bytes
    const std::size_t code = close + 1 + kSquare.size();
    const std::size_t end = markup.size() - kSizeClose.size();
    if (code > end || markup.substr(close + 1, kSquare.size()) != kSquare) return {};
    return {markup.substr(kSizeOpen.size(), close - kSizeOpen.size()), markup.substr(code, end - code)};
}

// A scale as from_chars reads it. Up to seven significant digits and ten decimals, the digits and the power
// of ten are exact floats, so one division rounds as from_chars does; anything longer goes to from_chars.
std::optional<float> ParseScale(std::string_view scale) {
    static constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    std::uint32_t mantissa = 0;
    int significant = 0, decimals = 0;
    bool dot = false, digit = false;
    for (char c : scale) {
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c < '0' || c > '9' || significant == 7 || decimals == 10) {
            digit = false;  // not the simple form
            break;
        }
        digit = true;
        if (dot) ++decimals;
        if (mantissa == 0 && c == '0') continue;
        mantissa = mantissa * 10 + static_cast<std::uint32_t>(c - '0');
        ++significant;
    }
    if (digit) return static_cast<float>(mantissa) / kPow10[decimals];
    float f = 0;
    auto [p, ec] = std::from_chars(scale.data(), scale.data() + scale.size(), f);
    if (ec != std::errc() || p != scale.data() + scale.size()) return std::nullopt;
    return f;
}

// The placeholder size of one mark-up, or none when its scale does not parse or the size does not fit.
std::optional<int> PlaceholderSize(std::string_view scale, int fontSize) {
    std::optional<float> f = ParseScale(scale);
    if (!f || !std::isfinite(*f)) return std::nullopt;
    float n = std::trunc(*f * static_cast<float>(fontSize));
    if (!(n > -2147483648.0f && n < 2147483648.0f)) return std::nullopt;
    return static_cast<int>(n);
}

// The emoji code (the digits after "□"), or none when it does not fit an int.
std::optional<int> ParseCode(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    // Past the leading zeros, ten digits at most fit 64 bits with room; the int limit is checked at the end.
    std::size_t lead = 0;
    while (lead + 1 < digits.size() && digits[lead] == '0') ++lead;
    digits.remove_prefix(lead);
    if (digits.size() > 10) return std::nullopt;
    std::uint64_t code = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        code = code * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (code > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(code);
}

std::optional<int> MarkupCode(std::string_view markup) {
    return ParseCode(Split(markup).digits);
}

}  // namespace

Engine::Text* EmojiField::textComponent() {
    if (!m_Text.get()) m_Text = Engine::WeakRef<Engine::Text>(sceneObject()->GetComponent<Engine::Text>());
    return m_Text.get();
}

std::string EmojiField::TransformText(std::string_view value) {
    // The recorded mark-ups reuse their strings' storage from the previous line (chat lists call this
    // for every line they show).
    std::size_t recorded = 0;
    ++transforms_;
    ClearImages();
    Engine::Text* text = textComponent();
    Reg1& re = Pattern();
    if (!text || !re.code) {
        matches.clear();
        return std::string(value);
    }
    const int fontSize = text->fontSize;
    std::string out;
    // A mark-up at least 19 bytes long becomes at most 52: twice the line holds any result.
    out.reserve(2 * value.size() + 64);
    PCRE2_SIZE start = 0, copied = 0;
    // The placeholder is written whole into one buffer, its size between the two fixed parts.
    constexpr std::string_view head = "<color=#00000000><size=", tail = ">一</size></color>";
    char placeholder[head.size() + 12 + tail.size()];
    head.copy(placeholder, head.size());
    while (start <= value.size()) {
        int rc = re.Match(value, start);
        if (rc < 0) break;
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(re.data);
        std::string_view markup = value.substr(ov[0], ov[1] - ov[0]);
        start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        const MarkupParts parts = Split(markup);
        std::optional<int> size = PlaceholderSize(parts.scale, fontSize);
        if (!size || !ParseCode(parts.digits)) continue;  // left as it stands
        if (recorded < matches.size())
            matches[recorded].assign(markup);
        else
            matches.emplace_back(markup);
        ++recorded;
        out.append(value.substr(copied, ov[0] - copied));
        char* end = std::to_chars(placeholder + head.size(), placeholder + head.size() + 12, *size).ptr;
        end = std::copy(tail.begin(), tail.end(), end);
        out.append(placeholder, static_cast<std::size_t>(end - placeholder));
        copied = ov[1];
    }
    matches.resize(recorded);
    out.append(value.substr(copied));
    return out;
}

void EmojiField::Awake() {
    if (destroyAllListenId >= 0) CSEventTool::Remove("DESTROY_ALL_NODE", destroyAllListenId);
    Engine::WeakRef<EmojiField> me(this);
    destroyAllListenId =
        CSEventTool::Add("DESTROY_ALL_NODE", CSEventTool::EventBack([me](const ObjectArray&) {
                             if (EmojiField* f = me.get()) f->OnWillDesrtoyItem = {};
                         }));
}

void EmojiField::LateUpdate() {
    if (matches.empty()) return;
    Engine::Text* text = textComponent();
    if (!text || text->cachedTextGenerator().characterCount() < 1) return;
    CreateImages();
}

void EmojiField::CreateImages() {
    Engine::Text* text = textComponent();
    auto placeholders = util::Regex::AllMatches(text->text, reg3);
    // The walk keeps the mark-ups it took: a hook that transforms a new line ends it, and that line's
    // mark-ups wait for a frame of their own.
    std::vector<std::string> taken;
    taken.swap(matches);
    const unsigned serial = transforms_;
    // Paired by order, up to the shorter list (Lua may not have shown the transformed text).
    const std::size_t n = std::min(placeholders.size(), taken.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Everything before the glyph in a placeholder is ASCII: bytes and UTF-16 units agree.
        int charIndex = placeholders[i].index + static_cast<int>(placeholders[i].value.find(rep2));
        if (auto code = MarkupCode(taken[i])) CreateImage(charIndex, *code);
        if (transforms_ != serial) return;
    }
    text = textComponent();
    if (!text) return;
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(text->rectTransform());
    SetLayoutVertical();
}

void EmojiField::CreateImage(int charIndex, int code) {
    if (!OnWillCreateItem) return;
    const unsigned serial = transforms_;
    Engine::RectTransform* rt = nullptr;
    try {
        rt = OnWillCreateItem(transform(), code);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("OnWillCreateItem error:") + e.what());
        return;
    }
    if (!rt) return;  // nothing to place
    if (transforms_ != serial) {
        // Made for the line the hook replaced: handed back as that line's images were.
        DropImage(rt->sceneObject());
        return;
    }
    images.push_back({Engine::WeakRef<Engine::RectTransform>(rt),
                      Engine::WeakRef<Engine::SceneObject>(rt->sceneObject()), charIndex});
    rt->transform()->SetParent(transform(), false);
}

void EmojiField::SetLayoutVertical() {
    Engine::Text* text = textComponent();
    if (!text) return;
    Engine::RectTransform* rt = text->rectTransform();
    generationSettings = text->GetGenerationSettings(rt ? rt->size() : Engine::Vec2{0, 0});
    if (!textGen.Populate(text->text, generationSettings)) Engine::Log::Error("Populate text fail");
    Engine::Canvas* canvas = Engine::Canvas::Enclosing(sceneObject());
    float ppu = canvas && canvas->scaleFactor > 0 ? canvas->scaleFactor : 1.0f;
    const auto& chars = textGen.characters();
    for (ImageItem& item : images) {
        Engine::RectTransform* image = item.transform.get();
        if (!image || item.charIndex < 0 || item.charIndex >= textGen.characterCount()) continue;
        const Engine::UICharInfo& ch = chars[static_cast<std::size_t>(item.charIndex)];
        float side = ch.charWidth / ppu;
        temp[0] = temp[1] = side;
        image->SetSizeDelta({side, side});
        image->transform()->SetLocalPosition({ch.cursorPos.x / ppu, ch.cursorPos.y / ppu, 0});
    }
}

void EmojiField::ClearImages() {
    const bool toLua = ZenthoLua::LuaManager::Instance() != nullptr && static_cast<bool>(OnWillDesrtoyItem);
    // The hook may set a new text (and make new images): it is handed the images taken out, and the new
    // ones stay.
    std::vector<ImageItem> old;
    old.swap(images);
    for (ImageItem& item : old)
        if (Engine::SceneObject* obj = item.gameObject.get()) DropImage(obj, toLua);
}

void EmojiField::DropImage(Engine::SceneObject* obj) {
    DropImage(obj, ZenthoLua::LuaManager::Instance() != nullptr && static_cast<bool>(OnWillDesrtoyItem));
}

void EmojiField::DropImage(Engine::SceneObject* obj, bool toLua) {
    if (!obj) return;
    if (toLua) {
        try {
            OnWillDesrtoyItem(obj);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("OnWillDesrtoyItem error:") + e.what());
        }
    } else {
        Engine::Object::Destroy(obj);
    }
}

void EmojiField::OnDestroy() {
    const int life = Sys::LocalConfig::gameLife;
    if (life == 4 || life == 6) return;
    ClearImages();
    if (destroyAllListenId >= 0) {
        CSEventTool::Remove("DESTROY_ALL_NODE", destroyAllListenId);
        destroyAllListenId = -1;
    }
}

// EmojiInputField

char32_t EmojiInputField::OnValidateInput(const std::string&, int, char32_t addedChar) {
    if ((addedChar >= 0xD800 && addedChar <= 0xDFFF) || addedChar > 0xFFFF) return 0;
    return addedChar;
}

void EmojiInputField::OnValueChanged(const std::string&) {
    Engine::InputField* field = inputField.get();
    if (!field) return;
    std::string before = field->text();
    std::string after = util::Regex::Replace(before, rep, code);
    if (after == before) return;
    int caret = field->caretPosition();
    field->SetText(after);
    field->SetCaretPosition(caret + 2);
}

void EmojiInputField::Start() {
    Engine::InputField* field = sceneObject()->GetComponent<Engine::InputField>();
    inputField = Engine::WeakRef<Engine::InputField>(field);
    if (field) field->onValidateInput.push_back(&EmojiInputField::OnValidateInput);
}

}  // namespace Zentho::ui
