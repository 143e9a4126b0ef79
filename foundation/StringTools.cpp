/*
 * Implements the text helpers on top of a regex layer, UTF-8/UTF-16 conversion and a DES module.
 * Text enters and leaves as UTF-8 and is widened to UTF-16 where indexes, character codes or key
 * bytes count in those units. Two pieces of state outlive a call: the process-wide cipher key,
 * which freezes when it is first read, and a per-thread builder that each concatenation clears
 * before use. The matching helpers report empty input and no match alike as none, which the path
 * helpers build on.
 */
#include "foundation/StringTools.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "foundation/DesCipher.h"
#include "foundation/Utf16Text.h"
#include "foundation/UtilLog.h"

using Zentho::util::Utf16ToUtf8;
using Zentho::util::Utf8ToUtf16;
namespace Regex = Zentho::util::Regex;

namespace {

// Each octet is 250-255, 200-249, 100-199 or one or two digits without a leading zero. There is no
// ^ or $, so the pattern itself does not demand that the address be the whole text.
constexpr std::string_view kIpPattern =
    "((?:(?:25[0-5]|2[0-4]\\d|((1\\d{2})|([1-9]?\\d)))\\.){3}(?:25[0-5]|2[0-4]\\d|((1\\d{2})|([1-9]?\\d))))";
// The pair comes first so that "\r\n" is taken as one break rather than two.
constexpr std::string_view kLineBreakPattern = "\r\n|\r|\n";
// The lookbehind keeps the dot out of the result: "b.tar.gz" gives "gz".
constexpr std::string_view kExtensionPattern = "(?<=\\.)[^\\.]+$";
// Greedy up to the last dot, which stays out of the match: "b.tar.gz" gives "b.tar". At least one
// character must precede the dot, so ".png" has no stem.
constexpr std::string_view kStemPattern = ".+(?=\\.)";
// Accepts "-3", "1.5" and "5.", but not ".5", "+5" or "1e3".
constexpr std::string_view kNumberPattern = "^\\-?[0-9]+(\\.[0-9]*)?$";
constexpr std::string_view kPlaceholderPattern = "\\{[0-9]+\\}";

// The lock guards both the key and the flag that freezes it.
struct KeySetting {
    std::mutex lock;
    std::string key = "zthk";  // default of the client's setting
    bool fixed = false;
};
KeySetting& Key() {
    static KeySetting k;
    return k;
}

// An empty search text returns the input unchanged; it would otherwise match at every position
// without advancing the loop. Inserted text is not searched again within the same call.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos)).append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// "{i}"; built by appends (GCC 12 misreports the operator+ chain under -O3).
std::string Placeholder(size_t i) {
    std::string s(1, '{');
    s.append(std::to_string(i)).push_back('}');
    return s;
}

size_t CountPlaceholders(std::string_view text) {
    return Regex::AllMatches(text, kPlaceholderPattern).size();
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A signed 32-bit decimal part of a dotted version: white space around it and one sign allowed.
int32_t ParseVersionPart(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    // Only one sign is removed, so a second one reaches the digit loop and is rejected there.
    bool neg = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) throw std::invalid_argument("Input string was not in a correct format.");
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') throw std::invalid_argument("Input string was not in a correct format.");
        v = v * 10 + (c - '0');
        // The limit is the magnitude of INT32_MIN, since the sign is applied only after the loop;
        // a positive 2147483648 passes here and is refused below. Checking after each digit also
        // keeps the 64-bit accumulator far from overflow.
        if (v > 2147483648LL)
            throw std::overflow_error("Value was either too large or too small for an Int32.");
    }
    if (neg) v = -v;
    if (v > INT32_MAX) throw std::overflow_error("Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(v);
}

// Keeps empty parts, so "1..2" gives three and "" gives one; ParseVersionPart throws on the empty
// ones. The views point into the argument's storage, which must outlive them.
std::vector<std::string_view> SplitDots(std::string_view s) {
    std::vector<std::string_view> parts;
    size_t pos = 0;
    for (;;) {
        size_t d = s.find('.', pos);
        parts.push_back(s.substr(pos, d == std::string_view::npos ? std::string_view::npos : d - pos));
        if (d == std::string_view::npos) break;
        pos = d + 1;
    }
    return parts;
}

// Low byte first: "A" becomes 41 00. Four characters of one unit each therefore make eight bytes,
// the size of a DES key.
std::vector<uint8_t> Utf16LEBytes(std::string_view text) {
    std::u16string u = Utf8ToUtf16(text);
    std::vector<uint8_t> b;
    b.reserve(u.size() * 2);
    for (char16_t c : u) {
        b.push_back(static_cast<uint8_t>(c & 0xFF));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
    return b;
}

std::string FromUtf16LE(std::span<const uint8_t> b) {
    std::u16string u;
    u.reserve(b.size() / 2 + 1);
    size_t i = 0;
    for (; i + 1 < b.size(); i += 2) u.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
    // An odd last byte cannot form a unit and becomes the replacement character.
    if (i < b.size()) u.push_back(u'\uFFFD');
    return Utf16ToUtf8(u);
}

// The first 8 UTF-16 units of a key as ASCII, others as "?".
std::vector<uint8_t> AsciiKey(std::string_view key) {
    std::u16string u = Utf8ToUtf16(key);
    std::vector<uint8_t> k;
    // A character outside the basic plane is two units and so yields two "?". A shorter key is not
    // padded; the DES callers check for eight bytes.
    for (size_t i = 0; i < u.size() && i < 8; ++i)
        k.push_back(u[i] < 0x80 ? static_cast<uint8_t>(u[i]) : '?');
    return k;
}

// Takes the shortest round-trip digits and exponent from to_chars, then places the decimal point
// itself. 1234.5 arrives as "1.2345e+03", giving digits "12345" and exponent 3, so the point goes
// after the fourth digit. Exponents from -4 to sciFrom - 1 are written plainly, others in E
// notation.
template <class F>
std::string ShortestText(F v, int sciFrom) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    const bool neg = s.front() == '-';
    if (neg) s.remove_prefix(1);
    const size_t e = s.find('e');
    std::string digits;
    for (char c : s.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exp = 0;
    // from_chars accepts a minus but not a plus, so a leading "+" has to be skipped.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
    std::string out = neg ? "-" : "";
    if (exp >= sciFrom || exp < -4) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out.append(".").append(digits, 1);
        out += exp < 0 ? "E-" : "E+";
        // The exponent has at least two digits: 0.00001 becomes "1E-05".
        std::string ex = std::to_string(std::abs(exp));
        if (ex.size() < 2) ex = "0" + ex;
        return out + ex;
    }
    // For 0.00012 the exponent is -4, so three zeros go between the point and the digits "12".
    if (exp < 0) return out + "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    // All digits lie left of the point; the rest is filled with zeros. Digits "15" with exponent 6
    // give "1500000".
    if (static_cast<int>(digits.size()) <= exp + 1)
        return out + digits + std::string(static_cast<size_t>(exp + 1) - digits.size(), '0');
    return out + digits.substr(0, static_cast<size_t>(exp + 1)) + "." +
           digits.substr(static_cast<size_t>(exp + 1));
}

}  // namespace

StringTools& StringTools::Instance() {
    static StringTools instance;
    return instance;
}

// Reading the key freezes it. That is what makes it valid to return a reference that outlives the
// lock: SetEncryptKeySetting refuses to change the string from then on.
const std::string& StringTools::encryptKey() {
    auto& k = Key();
    std::lock_guard g(k.lock);
    k.fixed = true;
    return k.key;
}

bool StringTools::SetEncryptKeySetting(std::string key) {
    auto& k = Key();
    std::lock_guard g(k.lock);
    if (k.fixed) return false;
    k.key = std::move(key);
    return true;
}

// Doubles switch to E notation at 1E+15, floats at 1E+07.
std::string StringTools::ToText(double v) {
    return ShortestText(v, 15);
}
std::string StringTools::ToText(float v) {
    return ShortestText(v, 7);
}

// One buffer per thread needs no lock and keeps its capacity between calls. Users must clear it
// first and return a copy. A nested AppendString passed as an argument works, because it finishes
// before the outer call clears the buffer.
std::string& StringTools::Builder() {
    thread_local std::string builder = [] {
        std::string s;
        s.reserve(256);
        return s;
    }();
    return builder;
}

void StringTools::AppendPart(std::string& b, const char* s) {
    // Appending a null pointer would be undefined behaviour. The throw may leave earlier parts in
    // the builder, which the next call clears.
    if (!s) throw std::invalid_argument("value");
    b.append(s);
}

void StringTools::AppendPart(std::string& b, const OptText& v) {
    if (!v) throw std::invalid_argument("value");
    b.append(*v);
}

std::string StringTools::AppendValues(Values values) {
    std::string& b = Builder();
    b.clear();
    for (const auto& v : values) AppendPart(b, v);
    return b;
}

StringTools::OptText StringTools::GetFirstMatch(std::string_view text, std::string_view pattern) {
    if (text.empty() || pattern.empty()) return std::nullopt;
    auto m = Regex::FirstMatch(text, pattern);
    // A match of zero length counts as no match.
    if (!m || m->value.empty()) return std::nullopt;
    return std::move(m->value);
}

std::optional<Zentho::util::RegexMatch> StringTools::GetFirstMatchStruct(std::string_view text,
                                                                         std::string_view pattern) {
    if (text.empty() || pattern.empty()) return std::nullopt;
    auto m = Regex::FirstMatch(text, pattern);
    if (!m || m->value.empty()) return std::nullopt;
    return m;
}

std::optional<std::vector<std::string>> StringTools::GetAllMatchs(std::string_view text,
                                                                  std::string_view pattern) {
    auto all = GetAllMatchsStruct(text, pattern);
    if (!all) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(all->size());
    for (auto& m : *all) out.push_back(std::move(m.value));
    return out;
}

std::optional<std::vector<Zentho::util::RegexMatch>> StringTools::GetAllMatchsStruct(
    std::string_view text, std::string_view pattern) {
    // Unlike the first-match helpers, this does not filter out matches with an empty value.
    if (text.empty() || pattern.empty()) return std::nullopt;
    auto all = Regex::AllMatches(text, pattern);
    if (all.empty()) return std::nullopt;
    return all;
}

bool StringTools::GetLegitimateIP(std::string_view text) {
    return !text.empty() && Regex::IsMatch(text, kIpPattern);
}

// The number of placeholders, repeats included, sets how many indexes are tried from 0: "{0}{0}"
// tries 0 and 1, while a lone "{3}" tries only 0 and stays as it is. An index past the values
// becomes empty text, but a none value within them throws. Passes run in order over the growing
// result, so a value containing "{1}" is itself filled in by the next pass.
std::string StringTools::Format(std::string_view text, Values values) {
    const size_t k = CountPlaceholders(text);
    if (k == 0) return std::string(text);
    std::string result(text);
    for (size_t i = 0; i < k; ++i) {
        std::string_view rep;
        if (i < values.size()) {
            if (!values[i]) throw std::invalid_argument("args[" + std::to_string(i) + "] is null");
            rep = *values[i];
        }
        result = ReplaceAll(result, Placeholder(i), rep);
    }
    return result;
}

// Same passes as Format, except that plain strings cannot be none, so no entry throws.
std::string StringTools::FormatTable(std::string_view text, std::span<const std::string> table) {
    const size_t k = CountPlaceholders(text);
    if (k == 0) return std::string(text);
    std::string result(text);
    for (size_t i = 0; i < k; ++i)
        result = ReplaceAll(result, Placeholder(i), i < table.size() ? table[i] : std::string());
    return result;
}

std::optional<std::vector<std::string>> StringTools::Split(std::string_view text, std::string_view pattern) {
    if (text.empty() || pattern.empty()) return std::nullopt;
    return Regex::Split(text, pattern);
}

std::optional<std::vector<std::string>> StringTools::SplitStr(std::string_view text, char32_t separator) {
    if (text.empty()) return std::nullopt;
    std::u32string one(1, separator);
    std::u16string u16;
    // Above U+FFFF the separator needs a surrogate pair: U+1F600 leaves 0xF600 after the
    // subtraction, giving D83D and DE00.
    if (separator > 0xFFFF) {
        u16.push_back(static_cast<char16_t>(0xD800 + ((separator - 0x10000) >> 10)));
        u16.push_back(static_cast<char16_t>(0xDC00 + ((separator - 0x10000) & 0x3FF)));
    } else {
        u16.push_back(static_cast<char16_t>(separator));
    }
    const std::string sep = Utf16ToUtf8(u16);
    std::vector<std::string> out;
    size_t pos = 0;
    // Separators at the edges or side by side yield empty parts: ",a," split at the comma gives
    // "", "a" and "".
    for (;;) {
        size_t hit = text.find(sep, pos);
        if (hit == std::string_view::npos) break;
        out.emplace_back(text.substr(pos, hit - pos));
        pos = hit + sep.size();
    }
    out.emplace_back(text.substr(pos));
    return out;
}

StringTools::OptText StringTools::Replace(std::string_view text, std::string_view pattern,
                                          std::optional<std::string_view> rep) {
    // An absent replacement gives none, whereas an empty one deletes the matches; RemoveReturn
    // depends on this difference.
    if (text.empty() || pattern.empty() || !rep) return std::nullopt;
    return Regex::Replace(text, pattern, *rep);
}

StringTools::OptText StringTools::RemoveReturn(std::string_view text) {
    return Replace(text, kLineBreakPattern, std::string_view{});
}

bool StringTools::isNeedUpdata(std::optional<std::string_view> remote,
                               std::optional<std::string_view> local) {
    // Checked before the remote version, so with no local version the answer is true even if the
    // remote one is absent.
    if (!local || local->empty()) return true;
    if (!remote) throw std::invalid_argument("remote version is null");
    const auto r = SplitDots(*remote);
    const auto l = SplitDots(*local);
    const size_t n = std::max(r.size(), l.size());
    // Parts compare as numbers, so remote "1.10" is newer than local "1.9", and "1.2" equals
    // "1.2.0". Parsing goes part by part, so malformed text after the first difference does not
    // throw.
    for (size_t i = 0; i < n; ++i) {
        const int32_t rv = i < r.size() ? ParseVersionPart(r[i]) : 0;
        const int32_t lv = i < l.size() ? ParseVersionPart(l[i]) : 0;
        if (lv < rv) return true;
        if (lv > rv) return false;
    }
    return false;
}

bool StringTools::CompareVer(std::string_view v1, std::string_view v2) {
    const auto a = SplitDots(v1);
    const auto b = SplitDots(v2);
    // Only v1's parts are walked: "1.2" against "1.2.0" runs out and answers false, while the
    // reverse answers true without parsing the extra part.
    for (size_t i = 0; i < a.size(); ++i) {
        if (i >= b.size()) return true;
        const int32_t x = ParseVersionPart(a[i]);
        const int32_t y = ParseVersionPart(b[i]);
        if (x > y) return true;
        if (x < y) return false;
    }
    return false;
}

StringTools::OptText StringTools::GetExName(std::string_view path) {
    return GetFirstMatch(path, kExtensionPattern);
}

std::string StringTools::RemoveExName(std::string_view path) {
    auto stem = GetFirstMatch(path, kStemPattern);
    // A path without a stem match comes back whole.
    return stem ? *stem : std::string(path);
}

// Reads the UTF-16 bytes as a little-endian number: "AB" is 41 00 42 00, which gives 4325441. Only
// the first two units affect the result. The sum is unsigned so that wrapping is well defined.
int32_t StringTools::String2Unicode(std::string_view text) {
    uint32_t sum = 0;
    uint32_t weight = 1;  // 256^position, wrapping to 0 from the fifth byte on
    for (uint8_t b : Utf16LEBytes(text)) {
        sum += b * weight;
        weight *= 256u;
    }
    return static_cast<int32_t>(sum);
}

// One entry per UTF-16 unit, so a character above U+FFFF gives two.
std::vector<int32_t> StringTools::String2Unicodes(std::string_view text) {
    std::vector<int32_t> out;
    for (char16_t c : Utf8ToUtf16(text)) out.push_back(static_cast<int32_t>(c));
    return out;
}

bool StringTools::IsNumber(std::string_view text) {
    return Regex::IsMatch(text, kNumberPattern);
}

std::string StringTools::RemoveAndInsert(std::string_view text, int32_t start, int32_t count,
                                         std::optional<std::string_view> value) {
    std::u16string u = Utf8ToUtf16(text);
    const auto len = static_cast<int64_t>(u.size());
    // This case leaves the text alone and must precede the range check, which would throw for the
    // negative start.
    if (start < 0 && count >= len) return std::string(text);
    // Added in 64 bits so that a large start and count cannot overflow. A start at the very end
    // with count 0 is allowed and appends the value.
    if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > len)
        throw std::out_of_range("startIndex/count outside the text");
    u.erase(static_cast<size_t>(start), static_cast<size_t>(count));
    if (value) u.insert(static_cast<size_t>(start), Utf8ToUtf16(*value));
    return Utf16ToUtf8(u);
}

std::string StringTools::Insert(std::string_view text, int32_t index, std::optional<std::string_view> value) {
    std::u16string u = Utf8ToUtf16(text);
    // An index equal to the length is also refused, so this does not append, and an empty text
    // stays empty.
    if (!value || index < 0 || static_cast<size_t>(index) >= u.size()) return std::string(text);
    u.insert(static_cast<size_t>(index), Utf8ToUtf16(*value));
    return Utf16ToUtf8(u);
}

std::string StringTools::ChangePathFormat(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// URI delimiters are kept, so a whole address can be passed. "%" is not among them and becomes
// "%25", so encoding twice changes the text again. Other characters are escaped byte by byte in
// UTF-8: "é" gives "%C3%A9".
std::string StringTools::UrlEncode(std::string_view text) {
    static constexpr std::string_view keep = "-._~:/?#[]@!$&'()*+,;=";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (char ch : Zentho::util::SanitizeUtf8(text)) {
        // A plain char may be negative, which would put the hex table index out of range.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            keep.find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// The key's UTF-16 bytes serve as both key and initial vector, and the text is enciphered as
// UTF-16LE. Decrypt has to mirror both choices.
std::string StringTools::Encrypt(std::string_view text) {
    const auto key = Utf16LEBytes(encryptKey());
    const auto plain = Utf16LEBytes(text);
    return Zentho::util::des::Base64Encode(Zentho::util::des::CbcEncrypt(key, key, plain));
}

// Undoes Encrypt in reverse order. Exceptions from the decoding or cipher steps pass to the
// caller, unlike in DecryptDES.
std::string StringTools::Decrypt(std::string_view text) {
    const auto key = Utf16LEBytes(encryptKey());
    const auto cipher = Zentho::util::des::Base64Decode(text);
    return FromUtf16LE(Zentho::util::des::CbcDecrypt(key, key, cipher));
}

// Differs from Encrypt in taking the key from the caller, enciphering the UTF-8 bytes directly and
// writing uppercase hex. Key units past the eighth are ignored; a shorter key or a failure gives
// none.
StringTools::OptText StringTools::EncryptDES(std::optional<std::string_view> text,
                                             std::optional<std::string_view> key) {
    try {
        if (!text || !key) return std::nullopt;
        const auto k = AsciiKey(*key);
        if (k.size() < 8) return std::nullopt;
        const auto cipher = Zentho::util::des::CbcEncrypt(
            k, k, std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
        static constexpr char hex[] = "0123456789ABCDEF";
        std::string out;
        out.reserve(cipher.size() * 2);
        for (uint8_t b : cipher) {
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        }
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

StringTools::OptText StringTools::DecryptDES(std::optional<std::string_view> hex,
                                             std::optional<std::string_view> key) {
    try {
        // These throws end in the handler below, so each failure is logged and then reported as
        // none.
        if (!hex) throw std::invalid_argument("Value cannot be null. (Parameter 'pToDecrypt')");
        if (!key) throw std::invalid_argument("Value cannot be null. (Parameter 'sKey')");
        const auto k = AsciiKey(*key);
        if (k.size() < 8) throw std::runtime_error("Specified key is not a valid size for this algorithm.");
        std::vector<uint8_t> bytes;
        bytes.reserve(hex->size() / 2);
        // Reads two digits per byte; an odd last digit is ignored.
        for (size_t i = 0; i + 1 < hex->size(); i += 2) {
            unsigned v = 0;
            auto [p, ec] = std::from_chars(hex->data() + i, hex->data() + i + 2, v, 16);
            // from_chars reports success after a single digit, so "4G" is caught only by the end
            // pointer falling short.
            if (ec != std::errc{} || p != hex->data() + i + 2)
                throw std::invalid_argument("Could not find any recognizable digits.");
            bytes.push_back(static_cast<uint8_t>(v));
        }
        const auto plain = Zentho::util::des::CbcDecrypt(k, k, bytes);
        // Decrypted bytes need not be valid UTF-8, for instance when the key differs from the one
        // used to encipher.
        return Zentho::util::SanitizeUtf8(
            std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
    } catch (const std::exception& e) {
        Zentho::util::detail::UtilLogDebug(e.what());
        return std::nullopt;
    }
}
