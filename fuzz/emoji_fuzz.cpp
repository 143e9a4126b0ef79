// Chat lines from other players through the emoji mark-up pass, and typed characters through the input
// filter.
#include <cstdint>
#include <string_view>

#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/EmojiField.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine::Player player;  // scene objects need a running player
    static Zentho::ui::EmojiField* field = [] {
        auto* obj = Engine::CreateUIObject("Chat", nullptr, {400, 100});
        obj->AddComponent<Engine::Text>()->fontSize = 20;
        return obj->AddComponent<Zentho::ui::EmojiField>();
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)field->TransformText(text);
    for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        char32_t c = 0;
        for (int k = 0; k < 4; ++k) c = (c << 8) | data[i + k];
        (void)Zentho::ui::EmojiInputField::OnValidateInput(std::string(text), static_cast<int>(i), c);
    }
    return 0;
}
