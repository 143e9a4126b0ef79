#pragma once
// The single-line input field as data: its text, the caret (a UTF-16 index), a chain of character
// validators run on every typed character (each may change it; '\0' drops it), value-changed and end-edit
// events and a placeholder graphic shown while the text is empty. Tests and the platform type through
// Append / Backspace. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Engine {

class InputField : public Selectable {
  public:
    using Validator = std::function<char32_t(const std::string& text, int caretPosition, char32_t ch)>;

    int characterLimit = 0;  // in UTF-16 units; 0 means none
    WeakRef<Text> textComponent;
    WeakRef<Graphic> placeholder;
    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;
    // Validators in the order they were added.
    std::vector<Validator> onValidateInput;

    const std::string& text() const { return text_; }
    // Sets the text (the caret moves to its end) and raises onValueChanged when it changed.
    void SetText(std::string text);
    int caretPosition() const { return caret_; }
    void SetCaretPosition(int unitIndex);
    // Types the characters of `utf8` at the caret, one at a time through the validators.
    void Append(const std::string& utf8);
    // Removes the UTF-16 unit (or surrogate pair) before the caret.
    void Backspace();
    void EndEdit() { onEndEdit.Invoke(text_); }
    std::shared_ptr<Component> Clone() const override;

  private:
    void Changed();
    std::string text_;
    int caret_ = 0;
};

}  // namespace Engine
