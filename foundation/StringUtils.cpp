/*
 * Builds and parses UI and number texts: bracket colour tags, HTML tag rewriting, placeholder
 * substitution, cutting between marks, and 64-bit arithmetic on decimal texts. The functions
 * return new strings or numbers and keep no state between calls, apart from the reused buffer in
 * StringUtil::ConcatStr. Small helpers carry the shared work: ReplaceAll drives both rewriting
 * functions, TextAfterMark both cutting functions, and ParseUInt64 reads the integer operands of
 * the uint64 functions. Malformed numbers, bad hex digits and an index outside the colour table
 * are reported by exceptions, so callers must be ready for them.
 */
#include "foundation/StringUtils.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>

#include "foundation/StringTools.h"
#include "foundation/Utf16Text.h"

namespace Zentho::util {
namespace {

// Scans left to right and copies into a new string, so inserted text is not searched again:
// replacing a by aa in "aba" gives "aabaa". The search text must not be empty, because pos would
// then stop advancing and the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        size_t hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos).append(to);
        pos = hit + from.size();
    }
    out.append(text, pos);
    return out;
}

// "{i}"; built by appends (GCC 12 misreports the operator+ chain under -O3).
std::string Placeholder(size_t i) {
    std::string s(1, '{');
    s.append(std::to_string(i)).push_back('}');
    return s;
}

bool Contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// The hex digits must fill the whole trimmed pair: "1f" gives 31 and " a" gives 10, while "1g",
// "0x" and a blank pair throw.
int HexPair(std::string_view pair) {
    // Pairs may carry white space around them, as the platform's hex parser allows.
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    while (!pair.empty() && pair.back() == ' ') pair.remove_suffix(1);
    unsigned v = 0;
    auto [p, ec] = std::from_chars(pair.data(), pair.data() + pair.size(), v, 16);
    if (pair.empty() || ec != std::errc{} || p != pair.data() + pair.size())
        throw std::invalid_argument("Could not find any recognizable digits.");
    return static_cast<int>(v);
}

std::string OneDecimal(float q, const char* suffix) {
    // The largest float divided by a billion is about 3.4e29, which has 30 digits before the
    // point, so number, decimal and suffix fit.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f%s", static_cast<double>(q), suffix);
    return buf;
}

}  // namespace

const std::array<std::string_view, 17> StringUtils::textColor = {
    "[ffffff]", "[00f634]", "[02a1c8]", "[bdd5d4]", "[468e96]", "[d52bff]",
    "[eb361d]", "[ffff03]", "[ffedc5]", "[f2e0a6]", "[d9c588]", "[faf7d8]",
    "[ee4000]", "[ff0000]", "[00ff00]", "[593303]", "[005eff]"};

std::string StringUtils::drawTextColor(std::string_view text, int32_t index) {
    // Both bounds are tested before the cast to size_t, which would turn a negative index into a
    // huge one.
    if (index < 0 || index >= static_cast<int32_t>(textColor.size()))
        throw std::out_of_range("Index was outside the bounds of the array.");
    return std::string(textColor[static_cast<size_t>(index)]).append(text).append("[-]");
}

// The colour is put between the brackets unchecked, so callers pass it bare: 00ff00 and hi give
// [00ff00]hi[-].
std::string StringUtils::StringToNguiColor(std::string_view colour, std::string_view text) {
    return std::string("[").append(colour).append("]").append(text).append("[-]");
}

std::string StringUtils::As3HtmlToNguiHtml(std::string_view text) {
    struct Swap {
        std::string_view from, to;
    };
    // In this order, each group only when the text as rewritten so far holds its tag: the font group's
    // "'>" also takes a link's, which then keeps no closing quote.
    struct Group {
        std::string_view tag;
        std::initializer_list<Swap> swaps;
    };
    static const Group groups[] = {
        {"<font color='", {{"<font color='", "["}, {"'>", "]"}, {"</font>", "[-]"}, {"[#", "["}}},
        {"<u>", {{"<u>", "[u]"}, {"</u>", "[/u]"}}},
        {"<a href='", {{"<a href='", "[evt='"}, {"'>", "']"}, {"</a>", "[/evt]"}}},
        {"<img", {{"<img", "[img]"}, {"/>", "[/img]"}}},
        {"<br", {{"<br>", ""}, {"</br>", ""}, {"<br/>", ""}}},
    };
    std::string s(text);
    for (const Group& g : groups) {
        if (!Contains(s, g.tag)) continue;
        // Each swap works on the result of the one before. A font tag with colour #ff0000 around
        // hi first becomes an opening [#ff0000, then gets its ] and its [-], and the last swap
        // drops the # to leave [ff0000]hi[-].
        for (const Swap& w : g.swaps) s = ReplaceAll(s, w.from, w.to);
    }
    return s;
}

Engine::Color StringUtils::ColorFromStr(std::string_view text) {
    // The length is counted in UTF-16 units, but the pairs are cut by bytes. For ASCII the two
    // agree; in a six-unit text with other characters, the first of them starts within the first
    // six bytes, so HexPair meets it and throws.
    if (Utf16Length(text) != 6) return Engine::Color{1, 1, 1, 1};
    // "ff8000" is read as 255, 128 and 0, giving 1.0, about 0.502 and 0.0.
    return Engine::Color{HexPair(text.substr(0, 2)) / 255.0f, HexPair(text.substr(2, 2)) / 255.0f,
                         HexPair(text.substr(4, 2)) / 255.0f, 1.0f};
}

std::string StringUtils::substitute(std::optional<std::string_view> text, Values values) {
    if (!text) return {};
    std::string s(*text);
    // One pass per value over the text as rewritten so far, so a value that itself contains a
    // later placeholder is expanded too: "{0}" with the values "{1}" and "x" ends as "x".
    for (size_t i = 0; i < values.size(); ++i)
        s = ReplaceAll(std::move(s), Placeholder(i), values[i] ? *values[i] : std::string());
    return s;
}

std::string StringUtils::JoinString(Values values, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        // The separator depends on position, not content, so a none value still takes its place:
        // a, none, b joined with a comma give "a,,b".
        if (i > 0) out.append(separator);
        if (values[i]) out.append(*values[i]);
    }
    return out;
}

std::string StringUtils::ConcatStr(Values values) {
    std::string out;
    for (const auto& v : values)
        if (v) out.append(*v);
    return out;
}

namespace {
// The text after the start mark found at `at`, up to the first end mark after it (all of it without one).
StringUtils::OptText TextAfterMark(std::string_view text, size_t at, std::string_view startMark,
                                   std::optional<std::string_view> endMark) {
    if (at == std::string_view::npos) return std::nullopt;
    const size_t from = at + startMark.size();
    if (!endMark) return std::string(text.substr(from));
    const size_t e = text.find(*endMark, from);
    // An end mark that was asked for but does not follow the start mark means no result, unlike an
    // end mark that was not given, which takes the rest of the text.
    if (e == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(from, e - from));
}
}  // namespace

StringUtils::OptText StringUtils::subString(std::string_view text, std::string_view startMark,
                                            std::optional<std::string_view> endMark) {
    return TextAfterMark(text, text.find(startMark), startMark, endMark);
}

// Differs from subString in searching for the start mark from the end: on "a/b/c" with mark "/"
// and no end mark, subString gives "b/c" and this gives "c".
StringUtils::OptText StringUtils::lastsubString(std::string_view text, std::string_view startMark,
                                                std::optional<std::string_view> endMark) {
    return TextAfterMark(text, text.rfind(startMark), startMark, endMark);
}

// Strips Unicode white space, not just ASCII, by decoding whole characters inward from both ends.
// A malformed sequence decodes to a negative value and stops the trimming, so it stays in the
// result.
std::string StringUtils::Trim(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    int32_t first = 0;
    while (first < n) {
        int32_t i = first;
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        first = i;
    }
    int32_t last = n;
    while (last > first) {
        int32_t i = last;
        UChar32 c;
        // Stepping back is limited by first, so the second loop cannot run into what the first one
        // has already removed.
        U8_PREV(s, first, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        last = i;
    }
    return std::string(text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first)));
}

// Tries the largest unit first, and a quotient must exceed 1 to be used: 1500 gives "1.5k", while
// 1000 gives "1000". Negative numbers fail the three tests and are printed without a suffix.
std::string StringUtils::ConvertB_M_KType(float x) {
    float q = x / 1000000000.0f;
    if (q > 1) return OneDecimal(q, "b");
    q = x / 1000000.0f;
    if (q > 1) return OneDecimal(q, "m");
    q = x / 1000.0f;
    if (q > 1) return OneDecimal(q, "k");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(x));
    std::string s(buf);
    // Seven significant digits may bring an exponent, which is written with a capital: -12345678
    // gives "-1.234568E+07".
    if (auto e = s.find('e'); e != std::string::npos) s[e] = 'E';
    return s;
}

bool StringUtils::GetHaveSpaceCode(std::optional<std::string_view> text) {
    return text && !text->empty() && text->find(' ') != std::string_view::npos;
}

// Accepts surrounding ASCII white space and one leading plus. A minus sign is rejected as a format
// error, since from_chars does not take one for unsigned types.
uint64_t StringUtils::ParseUInt64(std::string_view text) {
    auto isWs = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!text.empty() && isWs(text.front())) text.remove_prefix(1);
    while (!text.empty() && isWs(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (text.empty() || ec == std::errc::result_out_of_range)
        throw std::invalid_argument("Value was either too large or too small for a UInt64.");
    if (ec != std::errc{} || p != text.data() + text.size())
        throw std::invalid_argument("Input string was not in a correct format.");
    return v;
}

std::string StringUtils::uint64Add(std::string_view a, std::string_view b) {
    // Unsigned arithmetic wraps modulo 2^64 here, in uint64Minus and in uint64multiply: 3 minus 5
    // gives "18446744073709551614".
    return std::to_string(ParseUInt64(a) + ParseUInt64(b));
}
std::string StringUtils::uint64Minus(std::string_view a, std::string_view b) {
    return std::to_string(ParseUInt64(a) - ParseUInt64(b));
}
std::string StringUtils::uint64multiply(std::string_view a, std::string_view b) {
    return std::to_string(ParseUInt64(a) * ParseUInt64(b));
}
std::string StringUtils::uint64divide(std::string_view a, std::string_view b) {
    const uint64_t x = ParseUInt64(a), y = ParseUInt64(b);
    // Division drops the remainder, so 7 by 2 gives "3"; a zero divisor yields "0" instead of an
    // exception.
    return y == 0 ? "0" : std::to_string(x / y);
}
int32_t StringUtils::uint64Compare(std::string_view a, std::string_view b) {
    // Compares numbers, not characters, so "10" ranks above "9" and "007" equals "7".
    const uint64_t x = ParseUInt64(a), y = ParseUInt64(b);
    return x > y ? 1 : (x < y ? -1 : 0);
}
double StringUtils::uint64ratio(std::string_view a, std::string_view b) {
    std::string_view t = b;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double d = 0;
    // The divisor is read as a double, so "2.5" or "1e3" is accepted here, while the dividend must
    // still pass ParseUInt64.
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (t.empty() || ec != std::errc{} || p != t.data() + t.size())
        throw std::invalid_argument("Input string was not in a correct format.");
    return static_cast<double>(ParseUInt64(a)) / d;
}

std::string StringUtil::ConcatStr(std::span<const std::optional<std::string>> values) {
    // Shared between calls to reuse its storage, hence the clear before use; the caller gets a
    // copy that later calls do not change.
    static std::string builder;
    builder.clear();
    for (const auto& v : values)
        if (v) builder.append(*v);
    return builder;
}

}  // namespace Zentho::util
