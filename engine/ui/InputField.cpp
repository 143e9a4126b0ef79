/*
 * Edits text that is stored as UTF-8 by converting it to UTF-16, changing it there and converting
 * it back, because the caret and the character limit count UTF-16 units. SetText replaces
 * everything and bypasses the validators, while Append and Backspace work at the caret. All three
 * report through Changed, and Append does so once for a whole batch.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

#include "engine/ui/Utf16.h"

namespace Engine {

namespace {
std::u16string U16(const std::string& s) {
    std::u16string u;
    // Text that fails to convert is treated as empty, so no partial result is used.
    if (!Utf8ToUtf16(s, u)) u.clear();
    return u;
}
}  // namespace

// The label and placeholder are updated before the event, so listeners already see them match the
// new text.
void InputField::Changed() {
    if (Text* t = textComponent.get()) t->text = text_;
    if (Graphic* p = placeholder.get()) p->sceneObject()->SetActive(text_.empty());
    onValueChanged.Invoke(text_);
}

void InputField::SetText(std::string text) {
    std::u16string u = U16(text);
    if (characterLimit > 0 && static_cast<int>(u.size()) > characterLimit) {
        u.resize(static_cast<std::size_t>(characterLimit));
        // The cut can split a surrogate pair. With a limit of 3, "ab" plus a two-unit emoji is cut
        // after the emoji's first half, which is dropped too, leaving 2 units.
        if (!u.empty() && u.back() >= 0xD800 && u.back() <= 0xDBFF) u.pop_back();
        text = Utf16ToUtf8(u);
    }
    bool changed = text != text_;
    text_ = std::move(text);
    caret_ = static_cast<int>(u.size());
    if (changed) Changed();
}

void InputField::SetCaretPosition(int unitIndex) {
    int n = static_cast<int>(U16(text_).size());
    caret_ = std::clamp(unitIndex, 0, n);
}

void InputField::Append(const std::string& utf8) {
    std::u16string in = U16(utf8);
    bool changed = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t ch = in[i];
        std::size_t len = 1;
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < in.size()) {
            // Joins a pair into one code point, so validators see a whole character: D83D DE00
            // becomes 1F600.
            ch = 0x10000 + ((ch - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            len = 2;
        }
        // Each validator receives the previous one's result, and text_ already holds the
        // characters accepted earlier in this call.
        for (auto& v : onValidateInput)
            if (v && ch != 0) ch = v(text_, caret_, ch);
        i += len - 1;
        if (ch == 0) continue;
        std::u16string cur = U16(text_);
        std::u16string add;
        if (ch >= 0x10000) {
            add.push_back(static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10)));
            add.push_back(static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
        } else {
            add.push_back(static_cast<char16_t>(ch));
        }
        // Skips only this character. With limit 3 and text "ab", an emoji does not fit but a
        // following "c" still does.
        if (characterLimit > 0 && static_cast<int>(cur.size() + add.size()) > characterLimit) continue;
        cur.insert(static_cast<std::size_t>(std::clamp(caret_, 0, static_cast<int>(cur.size()))), add);
        caret_ += static_cast<int>(add.size());
        text_ = Utf16ToUtf8(cur);
        changed = true;
    }
    if (changed) Changed();
}

void InputField::Backspace() {
    std::u16string cur = U16(text_);
    if (caret_ <= 0 || cur.empty()) return;
    int from = caret_ - 1;
    // Steps back over both halves of a pair, so no lone surrogate is left behind.
    if (from > 0 && cur[static_cast<std::size_t>(from)] >= 0xDC00 &&
        cur[static_cast<std::size_t>(from)] <= 0xDFFF && cur[static_cast<std::size_t>(from - 1)] >= 0xD800 &&
        cur[static_cast<std::size_t>(from - 1)] <= 0xDBFF)
        --from;
    cur.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(caret_ - from));
    caret_ = from;
    text_ = Utf16ToUtf8(cur);
    Changed();
}

std::shared_ptr<Component> InputField::Clone() const {
    // Event listeners and validators are not copied here.
    auto c = std::make_shared<InputField>();
    CopySelectableTo(*c);
    c->characterLimit = characterLimit;
    c->textComponent = textComponent;
    c->placeholder = placeholder;
    c->text_ = text_;
    c->caret_ = caret_;
    return c;
}

}  // namespace Engine
