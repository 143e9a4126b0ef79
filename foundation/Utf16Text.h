// UTF-8 <-> UTF-16 helpers. Text is UTF-8 inside the client; the utilities whose lengths and indexes are
// counted in UTF-16 units (string tools, word filter) convert through these.
#pragma once

#include <string>
#include <string_view>

namespace Zentho::util {

// Invalid UTF-8 sequences become U+FFFD, as a lenient platform decoder would do.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// The same bytes with every invalid sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);
// Number of UTF-16 units of a UTF-8 text.
size_t Utf16Length(std::string_view text);

}  // namespace Zentho::util
