/*
 * Cuts text into pieces and turns them into numbers, and lists files in a stable order. ParseInt32
 * builds on Trim, so cells may be padded.
 */
#include "mapeditor/core/model/TextParse.h"

#include <algorithm>
#include <charconv>

#include "foundation/FileManager.h"
#include "mapeditor/core/files/SafeName.h"

namespace VorlinMapEditor {

std::vector<std::string> SplitText(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t p = text.find(sep, start);
        // The rest after the last separator is a piece too, even when empty: "a,,b" gives three
        // pieces and an empty text gives one.
        if (p == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
}

std::string Trim(std::string_view s) {
    auto ws = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    std::size_t b = 0, e = s.size();
    while (b < e && ws(s[b])) ++b;
    while (e > b && ws(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::optional<std::int32_t> ParseInt32(std::string_view s) {
    std::string t = Trim(s);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // from_chars does not accept a leading plus sign, so it is stepped over first.
    if (b != e && *b == '+') ++b;
    if (b == e) return std::nullopt;
    std::int32_t v = 0;
    auto r = std::from_chars(b, e, v);
    // Stopping before the end means trailing text, so "12a" is refused instead of read as 12.
    if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return v;
}

std::vector<std::string> ListFilesSorted(const std::string& folder, const std::string& extension) {
    auto files = Tools::FileManager::GetAllFiles(folder, extension);
    if (!files) return {};
    std::sort(files->begin(), files->end());
    return std::move(*files);
}

bool IsSafeSetName(std::string_view name) {
    return IsSafeName(name);
}

}  // namespace VorlinMapEditor
