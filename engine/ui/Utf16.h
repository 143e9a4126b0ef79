#pragma once
// UTF-8 ↔ UTF-16 for the toolkit's text indexes (the engine sits below foundation's helpers).

#include <string>
#include <string_view>

namespace Engine {
// False for malformed UTF-8 (overlong forms, surrogates, values past U+10FFFF, cut sequences).
bool Utf8ToUtf16(std::string_view s, std::u16string& out);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view u);
}  // namespace Engine
