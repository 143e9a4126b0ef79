#pragma once
// The UI text and its font, as far as glyph requests go: a font records which characters were asked for at
// which size and style (RequestCharactersInTexture), so callers can prepare glyphs before showing text.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace Engine {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Font : public Object {
  public:
    using Object::Object;
    struct Request {
        std::string characters;
        int size = 0;
        FontStyle style = FontStyle::Normal;
    };
    void RequestCharactersInTexture(std::string characters, int size = 0,
                                    FontStyle style = FontStyle::Normal) {
        requests_.push_back({std::move(characters), size, style});
    }
    const std::vector<Request>& requests() const { return requests_; }

  private:
    std::vector<Request> requests_;
};

class Text : public Component {
  public:
    std::string text;
    std::shared_ptr<Font> font;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;

    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Text>();
        c->text = text;
        c->font = font;
        c->fontSize = fontSize;
        c->fontStyle = fontStyle;
        return c;
    }
};

}  // namespace Engine
