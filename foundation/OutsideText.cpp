/*
 * Builds log-ready text: QuoteOutside picks how many bytes to show and passes them through
 * AppendEscaped, while RefusalLog::Summary reports what was counted but not shown.
 */
#include "foundation/OutsideText.h"

namespace Zentho::util {

namespace {

void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (char ch : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would be taken for
        // control bytes without this cast.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) {
            out.push_back(ch);
            continue;
        }
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\x";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
    }
}

}  // namespace

std::string QuoteOutside(std::string_view text, std::size_t maxBytes) {
    const std::string count = " (" + std::to_string(text.size()) + " bytes)";
    std::string out;
    if (text.size() <= maxBytes) {
        out.reserve(text.size() + count.size());
        AppendEscaped(out, text);
        return out + count;
    }
    // text[cut] is the first byte left out, and it exists because the text is longer than
    // maxBytes. With bytes 61 C3 A9 and a limit of 2, A9 moves the cut to 1, giving "a... (3
    // bytes)".
    std::size_t cut = maxBytes;
    // Back over continuation bytes so the quote does not end inside a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    out.reserve(cut + 3 + count.size());
    AppendEscaped(out, text.substr(0, cut));
    return out + "..." + count;
}

std::string RefusalLog::Summary() const {
    // With 10 refusals and 3 shown, the line reports 7 more and 10 in all.
    if (count_ <= shown_) return {};
    return std::to_string(count_ - shown_) + " more " + kind_ + " not shown (" + std::to_string(count_) +
           " in all)";
}

}  // namespace Zentho::util
