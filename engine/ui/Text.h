#pragma once
// UI text and its metrics. Font keeps the glyph requests callers make (RequestCharactersInTexture) and
// answers character info from the deterministic fake metrics: a UTF-16 unit below U+0080 advances
// 0.5 × size, any other unit 1.0 × size, a surrogate pair is one glyph of two units; ascent 0.8 × size,
// descent 0.2 × size; no kerning. TextGenerator lays a text out with those metrics: lines break at a
// line feed, and when wrapping, at spaces or between two CJK characters (else before the glyph that does
// not fit). Character indexes count UTF-16 units; rich-text tags take no room. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UIEvent.h"

namespace Engine {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

struct CharacterInfo {
    int index = 0;  // the code point
    int size = 0;
    FontStyle style = FontStyle::Normal;
    int advance = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    Vec2 uvBottomLeft, uvTopRight;
};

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
    // Metrics of one code point at a size (size 0 reads as 14).
    bool GetCharacterInfo(char32_t ch, CharacterInfo& info, int size = 0,
                          FontStyle style = FontStyle::Normal) const;
    // Listeners told when the glyph texture was rebuilt; only tests trigger it (RaiseTextureRebuilt).
    UIEvent<Font*> textureRebuilt;
    // Told of every font's rebuild, after that font's own listeners.
    static UIEvent<Font*>& anyTextureRebuilt() {
        static UIEvent<Font*> e;
        return e;
    }
    void RaiseTextureRebuilt() {
        textureRebuilt.Invoke(this);
        anyTextureRebuilt().Invoke(this);
    }

    // Advance of one UTF-16 unit (a high surrogate carries its pair's advance, a low one none).
    static float UnitAdvance(char16_t unit, float size);
    static float Ascent(float size) { return 0.8f * size; }
    static float Descent(float size) { return 0.2f * size; }

  private:
    std::vector<Request> requests_;
};

struct UICharInfo {
    Vec2 cursorPos;  // left edge, at the line's top
    float charWidth = 0;
};

struct UILineInfo {
    int startCharIdx = 0;
    float height = 0;
    float topY = 0;  // y of the line's top; the first line's top is 0 and later lines go down
    float leading = 0;
};

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1;
    bool richText = true;
    float scaleFactor = 1;
    Vec2 generationExtents{0, 0};
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
};

class TextGenerator {
  public:
    // Lays out `text` (UTF-8). False when it is not valid UTF-8 (nothing is laid out then).
    bool Populate(std::string_view text, const TextGenerationSettings& settings);
    // One entry per UTF-16 unit of the text, then one for the caret after the last unit.
    const std::vector<UICharInfo>& characters() const { return chars_; }
    int characterCount() const { return static_cast<int>(chars_.size()); }
    const std::vector<UILineInfo>& lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // The widest line and the height of all lines.
    float preferredWidth() const { return preferredWidth_; }
    float preferredHeight() const { return preferredHeight_; }
    // The preferred sizes of a text without generating into this generator.
    float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);
    // The text's UTF-16 units with rich-text tags kept (indexes of characters() refer to it).
    const std::u16string& units() const { return units_; }

  private:
    std::vector<UICharInfo> chars_;
    std::vector<UILineInfo> lines_;
    std::u16string units_;
    float preferredWidth_ = 0, preferredHeight_ = 0;
};

class Text : public Graphic, public ILayoutElement {
  public:
    std::string text;
    std::shared_ptr<Font> font;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1;
    bool supportRichText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;

    // Settings for laying the text out in a box of `extents`.
    TextGenerationSettings GetGenerationSettings(Vec2 extents) const;
    // The generator filled for the current rectangle.
    const TextGenerator& cachedTextGenerator();
    float preferredWidth() const override;
    float preferredHeight() const override;
    float minWidth() const override { return 0; }
    float minHeight() const override { return 0; }
    float flexibleWidth() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}

    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Text>();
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

  private:
    TextGenerator generator_;
};

// Rich-text links `<link="id">…</link>` of a text and the one under a point.
struct TextLink {
    std::string id;
    int firstCharIdx = 0;  // UTF-16 index of the first linked unit
    int lastCharIdx = 0;   // UTF-16 index of the last linked unit
};
class TextLinks {
  public:
    static std::vector<TextLink> Parse(std::string_view text);
    // The link whose characters contain `local` (in the text's local space, pivot-relative), or -1.
    static int FindIntersectingLink(Text& text, Vec2 localPoint);
    // The same from a screen point of a screen-overlay canvas.
    static int FindIntersectingLinkAtScreen(Text& text, Vec2 screenPoint);
};

}  // namespace Engine
