/*
 * Converts text between UTF-8 and UTF-16, lays it out with fixed glyph metrics and finds the
 * rich-text link under a point. Populate decodes the string, measures each unit, chooses the line
 * starts and only then places the units, because alignment needs a line's full width. The link
 * code decodes the same string through the same helper, so its indexes match the generator's
 * character entries. Tags stay in the unit array with zero width, which keeps both sides in step.
 */
#include <algorithm>
#include <limits>

#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf16.h"

namespace Engine {

namespace {

// What is drawn of a text: its valid characters, and one replacement mark for each bad sequence (a stray
// byte, a cut or overlong sequence, a surrogate or a code point past U+10FFFF), so that one bad byte from
// another player does not blank a whole line. The text itself is never changed.
bool ToUtf16(std::string_view s, std::u16string& out) {
    // Text that is valid throughout takes the strict path. After a failure out holds a partial
    // result, so decoding starts over from an empty string.
    if (Utf8ToUtf16(s, out)) return true;
    out.clear();
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a sequence.
        int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        std::size_t k = 1;  // bytes of the sequence read so far
        bool ok = extra >= 0;
        for (; ok && k <= static_cast<std::size_t>(extra); ++k) {
            // The offending byte is not counted in k, so it is read again as a possible lead. For
            // E2 82 41 the loop stops with k = 2: one mark stands for the first two bytes and the
            // 41 still comes out as A.
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin holds the smallest code point each length may encode: C1 81 decodes to 0x41, below
        // 0x80, so it is overlong. Testing ok first also keeps an extra of -1 from indexing the
        // table.
        if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(u'\uFFFD');
            i += k;  // the lead byte and the continuation bytes it took
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper ten bits, 0x3D, give D83D and its lower ten,
            // 0x200, give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += k;
    }
    return true;
}

}  // namespace

// Strict decoder: it stops at the first malformed sequence and returns false, leaving in out the
// units decoded before it. Callers must not use out as the whole text then.
bool Utf8ToUtf16(std::string_view s, std::u16string& out) {
    out.clear();
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // Checks that the whole sequence lies inside the input before the loop below reads its
        // continuation bytes.
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// The reverse conversion cannot fail: a surrogate without its partner becomes U+FFFD. Valid text
// therefore survives a round trip, while a lone surrogate does not.
std::string Utf16ToUtf8(std::u16string_view u) {
    std::string out;
    // Only a starting size, as a single unit can need up to three bytes.
    out.reserve(u.size());
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    };
    for (std::size_t i = 0; i < u.size(); ++i) {
        char16_t c = u[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end falls through to the replacement branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            put(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (u[i + 1] - 0xDC00));
            // Skips the low half, which the pair has already used.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(c);
        }
    }
    return out;
}

namespace {

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// CJK ideographs, kana, hangul, CJK punctuation and full-width forms; supplementary ideographs.
bool IsCJK(const std::u16string& u, std::size_t i) {
    char16_t c = u[i];
    if (IsHigh(c)) return c >= 0xD840 && c <= 0xD87F;  // planes 2 and 3
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// Length in units of a rich-text tag starting at i, or 0. `close` caches the first '>' at or after some
// earlier position (the text's size when there is none), so a run of '<' costs one scan, not one each; the
// name is compared in place. Linear in the text for a whole pass.
std::size_t TagLength(const std::u16string& u, std::size_t i, std::size_t& close) {
    if (u[i] != u'<') return 0;
    // A cached '>' beyond i is still the first one after i, because callers move forward only.
    // Starting close at 0 forces the first search, and the text's size means that no '>' remains,
    // so no further search is made.
    if (close <= i) {
        close = u.find(u'>', i + 1);
        if (close == std::u16string::npos) close = u.size();
    }
    if (close >= u.size()) return 0;
    std::size_t start = i + 1;
    // A closing tag is matched by the same names once its slash is passed.
    if (start < close && u[start] == u'/') ++start;
    static const std::u16string_view kNames[] = {u"b",    u"i",        u"color", u"size",
                                                 u"link", u"material", u"quad"};
    for (const auto& n : kNames) {
        // In <color=red> the name ends at index 6, on the '=', and the result is 11 units. In
        // <bold> the name b is followed by o, so nothing matches and the text is drawn as ordinary
        // characters. The test of end against close comes first and keeps the later reads inside
        // the tag.
        const std::size_t end = start + n.size();
        // The name runs up to the first '=' of the body, or to its end.
        if (end <= close && std::u16string_view(u).substr(start, n.size()) == n &&
            (end == close || u[end] == u'='))
            return close - i + 1;
    }
    return 0;
}

}  // namespace

float Font::UnitAdvance(char16_t unit, float size) {
    if (IsLow(unit)) return 0;
    return unit < 0x80 ? 0.5f * size : 1.0f * size;
}

// Overwrites the whole of info and succeeds for every code point. The casts cut fractions off: at
// size 14 the advance is 7, minY is -2 (from 2.8) and maxY is 11 (from 11.2).
bool Font::GetCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style) const {
    if (size <= 0) size = 14;
    info = {};
    info.index = static_cast<int>(ch);
    info.size = size;
    info.style = style;
    float adv = ch < 0x80 ? 0.5f * size : 1.0f * size;
    info.advance = static_cast<int>(adv);
    info.minX = 0;
    info.maxX = info.advance;
    info.minY = -static_cast<int>(Descent(static_cast<float>(size)));
    info.maxY = static_cast<int>(Ascent(static_cast<float>(size)));
    info.uvBottomLeft = {0, 0};
    info.uvTopRight = {1, 1};
    return true;
}

// Replaces the previous layout completely and returns true even for malformed UTF-8, since ToUtf16
// puts marks in place of bad sequences. Empty text still yields one line and the caret entry.
bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& settings) {
    chars_.clear();
    lines_.clear();
    preferredWidth_ = preferredHeight_ = 0;
    ToUtf16(text, units_);
    const float size = static_cast<float>(settings.fontSize > 0 ? settings.fontSize : 14);
    const float lineHeight = size * settings.lineSpacing;
    // A box without a positive width turns wrapping off, so only line feeds break lines;
    // Text::preferredWidth passes such a box.
    const bool wrap =
        settings.horizontalOverflow == HorizontalWrapMode::Wrap && settings.generationExtents.x > 0;
    const float wrapWidth = wrap ? settings.generationExtents.x : std::numeric_limits<float>::infinity();
    const std::size_t n = units_.size();

    // Widths per unit. Tags, line feeds and low surrogates stay at 0, and the passes below rely on
    // that to tell glyphs from units that draw nothing.
    std::vector<float> w(n, 0);
    std::vector<bool> cjk(n, false);
    std::size_t tagClose = 0;
    for (std::size_t i = 0; i < n;) {
        if (settings.richText) {
            if (std::size_t t = TagLength(units_, i, tagClose)) {
                i += t;
                continue;
            }
        }
        char16_t c = units_[i];
        if (c == u'\n') {
            ++i;
            continue;
        }
        w[i] = Font::UnitAdvance(c, size);
        cjk[i] = IsCJK(units_, i);
        ++i;
    }

    // Greedy line breaking; starts[k] is the first unit of line k.
    std::vector<std::size_t> starts{0};
    std::size_t lineStart = 0;
    // Start of the latest place where this line may be broken, or -1; prevGlyph is the last unit
    // with a width. Both are signed so that -1 can mean none.
    std::ptrdiff_t lastBreak = -1;
    std::ptrdiff_t prevGlyph = -1;
    float x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (units_[i] == u'\n') {
            starts.push_back(i + 1);
            lineStart = i + 1;
            x = 0;
            lastBreak = -1;
            prevGlyph = -1;
            continue;
        }
        // Skipping units without width leaves prevGlyph alone, so a tag between two CJK characters
        // does not prevent a break there.
        if (w[i] == 0) continue;
        // Recorded before the overflow test, so the break can fall right before the glyph that
        // does not fit.
        if (cjk[i] && prevGlyph >= static_cast<std::ptrdiff_t>(lineStart) &&
            cjk[static_cast<std::size_t>(prevGlyph)])
            lastBreak = static_cast<std::ptrdiff_t>(i);
        // A space never wraps: it may hang past the edge and the next glyph starts the new line.
        if (wrap && units_[i] != u' ' && x + w[i] > wrapWidth &&
            prevGlyph >= static_cast<std::ptrdiff_t>(lineStart)) {
            // At size 10 and a width of 22, "ab cd" overflows at d (20 + 5). The break after the
            // space is 3, so the new line starts at c. Without a break past the line's start, the
            // line is cut before the current glyph. The prevGlyph condition above guarantees that
            // a line holds a glyph before it wraps, so one wider than the box is still placed.
            std::size_t b =
                lastBreak > static_cast<std::ptrdiff_t>(lineStart) ? static_cast<std::size_t>(lastBreak) : i;
            starts.push_back(b);
            lineStart = b;
            x = 0;
            // Counts the glyphs carried over to the new line; in the example x becomes 5 for c
            // before d is added.
            for (std::size_t k = b; k < i; ++k) x += w[k];
            lastBreak = -1;
        }
        x += w[i];
        if (units_[i] == u' ') lastBreak = static_cast<std::ptrdiff_t>(i) + 1;
        prevGlyph = static_cast<std::ptrdiff_t>(i);
    }

    // The extra entry is the caret's; its charWidth stays 0.
    chars_.resize(n + 1);
    // The remainder 0, 1 or 2 puts 0, half or all of the spare width before the line. With a box
    // of 100, a line of 60 and remainder 1, the offset is 20. Trailing spaces count in the width,
    // and a line wider than the box gets a negative offset unless the remainder is 0.
    float align = (static_cast<int>(settings.textAnchor) % 3) * 0.5f;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        std::size_t from = starts[k];
        std::size_t to = k + 1 < starts.size() ? starts[k + 1] : n;
        float width = 0;
        for (std::size_t i = from; i < to; ++i) width += w[i];
        float offset = settings.generationExtents.x > 0 ? (settings.generationExtents.x - width) * align : 0;
        float top = -lineHeight * static_cast<float>(k);
        lines_.push_back({static_cast<int>(from), lineHeight, top, 0});
        float cx = offset;
        for (std::size_t i = from; i < to; ++i) {
            chars_[i].cursorPos = {cx, top};
            chars_[i].charWidth = w[i];
            cx += w[i];
        }
        // On the last line cx has passed its final unit. After a trailing line feed that line is
        // empty, so the caret stands at its start.
        if (k + 1 == starts.size()) chars_[n].cursorPos = {cx, top};
        preferredWidth_ = std::max(preferredWidth_, width);
    }
    preferredHeight_ = lineHeight * static_cast<float>(lines_.size());
    return true;
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    // Without wrapping, the width is that of the longest line between line feeds, whatever the
    // box.
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    TextGenerator g;
    g.Populate(text, s);
    return g.preferredWidth();
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
    TextGenerator g;
    g.Populate(text, settings);
    return g.preferredHeight();
}

// ---- Text

TextGenerationSettings Text::GetGenerationSettings(Vec2 extents) const {
    TextGenerationSettings s;
    s.fontSize = fontSize;
    s.fontStyle = fontStyle;
    s.lineSpacing = lineSpacing;
    s.richText = supportRichText;
    s.generationExtents = extents;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.textAnchor = alignment;
    return s;
}

// Lays the text out again on each call, so it reflects the current fields and rectangle. The
// returned reference is to the member generator, whose contents the next call replaces.
const TextGenerator& Text::cachedTextGenerator() {
    RectTransform* rt = rectTransform();
    Vec2 ext = rt ? rt->size() : Vec2{0, 0};
    generator_.Populate(text, GetGenerationSettings(ext));
    return generator_;
}

float Text::preferredWidth() const {
    TextGenerator g;
    return g.GetPreferredWidth(text, GetGenerationSettings({0, 0}));
}

float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    TextGenerator g;
    // The height depends on the current width through wrapping, so the width must be set before
    // this is asked. Populate does not read the box's height, hence the 0.
    return g.GetPreferredHeight(text, GetGenerationSettings({rt ? rt->size().x : 0, 0}));
}

// ---- links

std::vector<TextLink> TextLinks::Parse(std::string_view text) {
    std::vector<TextLink> out;
    std::u16string u;
    if (!ToUtf16(text, u)) return out;
    std::size_t i = 0;
    while (i < u.size()) {
        std::size_t open = u.find(u"<link=", i);
        if (open == std::u16string::npos) break;
        std::size_t close = u.find(u'>', open);
        if (close == std::u16string::npos) break;
        // For <link="a">hi</link> the '>' is at 9, so the id is the three units from 6, and its
        // quotes are removed below. The linked units are 10 and 11.
        std::u16string id = u.substr(open + 6, close - open - 6);
        if (id.size() >= 2 && (id.front() == u'"' || id.front() == u'\'') && id.back() == id.front())
            id = id.substr(1, id.size() - 2);
        std::size_t end = u.find(u"</link>", close + 1);
        // A link that is never closed runs to the end of the text.
        if (end == std::u16string::npos) end = u.size();
        TextLink link;
        // Each non-ASCII unit becomes '?', so ids that differ only in such characters compare
        // equal.
        for (char16_t c : id) link.id.push_back(static_cast<char>(c < 0x80 ? c : '?'));
        link.firstCharIdx = static_cast<int>(close + 1);
        link.lastCharIdx = static_cast<int>(end) - 1;
        // Drops a link with nothing between its tags.
        if (link.lastCharIdx >= link.firstCharIdx) out.push_back(std::move(link));
        // Resumes inside the closing tag, so an opening tag within a link's body is not reported
        // as a link of its own.
        i = end + 1;
    }
    return out;
}

int TextLinks::FindIntersectingLink(Text& text, Vec2 local) {
    RectTransform* rt = text.rectTransform();
    if (!rt) return -1;
    Rect r = rt->rect();
    Vec2 p{local.x - r.x, local.y - r.yMax()};  // relative to the top-left corner, y down is negative
    const TextGenerator& g = text.cachedTextGenerator();
    auto links = Parse(text.text);
    const auto& chars = g.characters();
    const auto& lines = g.lines();
    // Line starts ascend, so the last one not beyond idx belongs to the line that holds it.
    auto lineOf = [&](int idx) {
        int line = 0;
        for (int k = 0; k < static_cast<int>(lines.size()); ++k)
            if (lines[static_cast<std::size_t>(k)].startCharIdx <= idx) line = k;
        return line;
    };
    // Glyph edges are inclusive, so a point on the border of two links goes to the earlier one.
    // Testing glyph by glyph lets a link that wraps over several lines match on each of them.
    for (std::size_t l = 0; l < links.size(); ++l) {
        for (int i = links[l].firstCharIdx; i <= links[l].lastCharIdx && i < static_cast<int>(chars.size());
             ++i) {
            const UICharInfo& c = chars[static_cast<std::size_t>(i)];
            // Tags and line feeds inside a link have no area to hit.
            if (c.charWidth <= 0) continue;
            const UILineInfo& line = lines[static_cast<std::size_t>(lineOf(i))];
            if (p.x >= c.cursorPos.x && p.x <= c.cursorPos.x + c.charWidth && p.y <= line.topY &&
                p.y >= line.topY - line.height)
                return static_cast<int>(l);
        }
    }
    return -1;
}

int TextLinks::FindIntersectingLinkAtScreen(Text& text, Vec2 screen) {
    // Takes the screen point as a world position at z = 0, which suits an overlay canvas, where
    // the two coincide.
    Vec3 local = text.transform()->InverseTransformPoint({screen.x, screen.y, 0});
    return FindIntersectingLink(text, {local.x, local.y});
}

}  // namespace Engine
