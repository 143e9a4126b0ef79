#include "ui/EmojiField.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <cmath>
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
    Reg1() {
        int err = 0;
        PCRE2_SIZE off = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(EmojiField::reg1.data()), EmojiField::reg1.size(),
                             PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &off, nullptr);
        if (code) {
            pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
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

// The placeholder size of one mark-up, or none when its scale does not parse or the size does not fit.
std::optional<int> PlaceholderSize(std::string_view markup, int fontSize) {
    std::size_t close = markup.find('>');
    std::string_view scale = markup.substr(kSizeOpen.size(), close - kSizeOpen.size());
    float f = 0;
    auto [p, ec] = std::from_chars(scale.data(), scale.data() + scale.size(), f);
    if (ec != std::errc() || p != scale.data() + scale.size() || !std::isfinite(f)) return std::nullopt;
    float n = std::trunc(f * static_cast<float>(fontSize));
    if (!(n > -2147483648.0f && n < 2147483648.0f)) return std::nullopt;
    return static_cast<int>(n);
}

// The emoji code of a mark-up (the digits after "□"), or none when it does not fit an int.
std::optional<int> MarkupCode(std::string_view markup) {
    std::size_t at = markup.find(kSquare);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view digits = markup.substr(at + kSquare.size());
    digits = digits.substr(0, digits.find('<'));
    int code = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
    return code;
}

}  // namespace

Engine::Text* EmojiField::textComponent() {
    if (!m_Text.get()) m_Text = Engine::WeakRef<Engine::Text>(sceneObject()->GetComponent<Engine::Text>());
    return m_Text.get();
}

std::string EmojiField::TransformText(std::string_view value) {
    matches.clear();
    ClearImages();
    Engine::Text* text = textComponent();
    Reg1& re = Pattern();
    if (!text || !re.code) return std::string(value);
    const int fontSize = text->fontSize;
    std::string out;
    out.reserve(value.size() + 64);
    auto* subject = reinterpret_cast<PCRE2_SPTR>(value.data());
    PCRE2_SIZE start = 0, copied = 0;
    while (start <= value.size()) {
        int rc = pcre2_match(re.code, subject, value.size(), start, 0, re.data, nullptr);
        if (rc < 0) break;
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(re.data);
        std::string_view markup = value.substr(ov[0], ov[1] - ov[0]);
        start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        std::optional<int> size = PlaceholderSize(markup, fontSize);
        if (!size || !MarkupCode(markup)) continue;  // left as it stands
        matches.emplace_back(markup);
        out.append(value.substr(copied, ov[0] - copied));
        out.append("<color=#00000000><size=");
        out.append(std::to_string(*size));
        out.append(">一</size></color>");
        copied = ov[1];
    }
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
    // Paired by order, up to the shorter list (Lua may not have shown the transformed text).
    const std::size_t n = std::min(placeholders.size(), matches.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Everything before the glyph in a placeholder is ASCII: bytes and UTF-16 units agree.
        int charIndex = placeholders[i].index + static_cast<int>(placeholders[i].value.find(rep2));
        if (auto code = MarkupCode(matches[i])) CreateImage(charIndex, *code);
    }
    matches.clear();
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(text->rectTransform());
    SetLayoutVertical();
}

void EmojiField::CreateImage(int charIndex, int code) {
    if (!OnWillCreateItem) return;
    Engine::RectTransform* rt = nullptr;
    try {
        rt = OnWillCreateItem(transform(), code);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("OnWillCreateItem error:") + e.what());
        return;
    }
    if (!rt) return;  // nothing to place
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
    for (ImageItem& item : images) {
        Engine::SceneObject* obj = item.gameObject.get();
        if (!obj) continue;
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
    images.clear();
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
