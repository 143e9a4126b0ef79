#pragma once
// Emoji in UI texts. EmojiField (beside a Text) rewrites each emoji mark-up "<size=F>□NNN</size>" that Lua
// writes into a transparent placeholder glyph of F × the font size, then (in the next late update) asks
// Lua for one image per emoji and keeps each image over its placeholder whenever the text is laid out.
// Mark-up comes from chat, so from other players: a scale or code that does not parse or fit an int is
// left as text, with no image. EmojiInputField (beside an input field) keeps emoji out of typed text.
// Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBehaviour.h"

namespace Zentho::ui {

class EmojiField : public Engine::UIBehaviour, public Engine::ILayoutController {
  public:
    static constexpr std::string_view reg1 = "<size=([0-9]|\\.)+>□\\d+</size>";
    static constexpr std::string_view reg2 = "□\\d+";
    static constexpr std::string_view reg3 = "color=#00000000><size=\\d+>一</size></color";
    static constexpr std::string_view rep1 = "<color=#00000000><size={0}>一</size></color>";
    static constexpr std::string_view rep2 = "一";

    struct ImageItem {
        Engine::WeakRef<Engine::RectTransform> transform;
        Engine::WeakRef<Engine::SceneObject> gameObject;
        int charIndex = 0;  // UTF-16 index of the placeholder glyph in the displayed text
    };

    // The mark-ups recorded by the last TransformText, in text order.
    std::vector<std::string> matches;
    Engine::Callback<Engine::RectTransform*(Engine::Transform*, int)> OnWillCreateItem;
    Engine::Callback<void(Engine::SceneObject*)> OnWillDesrtoyItem;
    std::vector<ImageItem> images;
    Engine::TextGenerationSettings generationSettings;
    double destroyAllListenId = -1;
    float temp[2] = {0, 0};

    Engine::Text* textComponent();
    // Rewrites the mark-ups into placeholders and clears the previous images.
    std::string TransformText(std::string_view value);
    void SetLayoutHorizontal() override {}
    // Puts every image over its placeholder glyph.
    void SetLayoutVertical() override;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<EmojiField>(); }

  private:
    void CreateImages();
    void CreateImage(int charIndex, int code);
    void ClearImages();
    // Hands an image back to Lua (or destroys it when no hook takes it).
    void DropImage(Engine::SceneObject* obj);
    void DropImage(Engine::SceneObject* obj, bool toLua);
    unsigned transforms_ = 0;  // TransformText calls: a walk begun before one has ended
    Engine::WeakRef<Engine::Text> m_Text;
    Engine::TextGenerator textGen;
};

class EmojiInputField : public Engine::Component {
  public:
    // Regional-indicator pairs, any code point beyond the basic plane, and U+2600–U+27FF with or without
    // the emoji variation selector, in this order.
    static constexpr std::string_view rep =
        "(?:[\\x{1F1E8}-\\x{1F1FF}][\\x{1F1E7}-\\x{1F1FF}])|[\\x{10000}-\\x{10FFFF}]|[\\x{2600}-\\x{27FF}]"
        "\\x{FE0F}|"
        "[\\x{2600}-\\x{27FF}]";
    static constexpr std::string_view code = "□001";

    Engine::WeakRef<Engine::InputField> inputField;

    // Refuses surrogates (the engine types a whole code point, so anything beyond the basic plane too).
    static char32_t OnValidateInput(const std::string& text, int charIndex, char32_t addedChar);
    // Turns emoji in the field's text into the code; the caret then moves 2 forward.
    void OnValueChanged(const std::string& text);
    void Start() override;
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<EmojiInputField>(); }
};

}  // namespace Zentho::ui
