#include "foundation/OutsideText.h"

namespace Zentho::util {

std::string QuoteOutside(std::string_view text, std::size_t maxBytes) {
    const std::string count = " (" + std::to_string(text.size()) + " bytes)";
    if (text.size() <= maxBytes) return std::string(text) + count;
    std::size_t cut = maxBytes;
    // Back over continuation bytes so the quote does not end inside a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "..." + count;
}

}  // namespace Zentho::util
