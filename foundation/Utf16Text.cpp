/*
 * Converts between UTF-8 and UTF-16 through ICU, writing U+FFFD for malformed input instead of
 * failing. Both converters allocate for the worst case, then shrink to the length ICU reports, and
 * SanitizeUtf8 chains them to repair a text.
 */
#include "foundation/Utf16Text.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <stdexcept>

namespace Zentho::util {

std::u16string Utf8ToUtf16(std::string_view text) {
    if (text.empty()) return {};
    // A UTF-8 byte yields at most one UTF-16 unit (four bytes make two units), so the byte count
    // is enough; the extra unit leaves room for ICU's terminator.
    std::u16string out(text.size() + 1, u'\0');
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &len,
                         text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) throw std::runtime_error("UTF-8 conversion failed");
    out.resize(static_cast<size_t>(len));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    if (text.empty()) return {};
    // One unit needs at most three bytes, and a surrogate pair needs four for its two units.
    std::string out(text.size() * 3 + 1, '\0');
    int32_t len = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len,
                       reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), 0xFFFD,
                       nullptr, &err);
    if (U_FAILURE(err)) throw std::runtime_error("UTF-16 conversion failed");
    out.resize(static_cast<size_t>(len));
    return out;
}

std::string SanitizeUtf8(std::string_view bytes) {
    // Fast path: already valid.
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t n = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    bool valid = true;
    while (i < n) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) {
            valid = false;
            break;
        }
    }
    if (valid) return std::string(bytes);
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

size_t Utf16Length(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t n = static_cast<int32_t>(text.size());
    int32_t i = 0;
    size_t units = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        // Characters above U+FFFF take a surrogate pair. A malformed sequence gives a negative c
        // and counts as one, the size of U+FFFD.
        units += (c > 0xFFFF) ? 2 : 1;
    }
    return units;
}

}  // namespace Zentho::util
