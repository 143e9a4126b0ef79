/*
 * Stateless text helpers: the matching and splitting calls forward to the regex library, while
 * version comparison and type detection build on the small parsers here. GetType relies on
 * IsNumber and IsBool, and isNeedUpdata reads its parts through GetValue.
 */
#include "mapeditor/previews/StrTools.h"

#include <algorithm>

#include "foundation/Regex.h"
#include "foundation/StringTools.h"
#include "mapeditor/core/model/TextParse.h"

namespace EditorTools {

namespace Rx = Zentho::util::Regex;

std::string StrTools::GetFirstMatch(std::string_view str, std::string_view regexStr) {
    auto m = Rx::FirstMatch(str, regexStr);
    return m ? m->value : std::string();
}

std::optional<std::vector<std::string>> StrTools::GetAllMatchs(std::string_view str,
                                                               std::string_view regexStr) {
    auto all = Rx::AllMatches(str, regexStr);
    // No match is reported as nullopt, so a returned list has at least one entry.
    if (all.empty()) return std::nullopt;
    std::vector<std::string> out;
    for (auto& m : all) out.push_back(std::move(m.value));
    return out;
}

std::string StrTools::Format(std::string_view str, const std::vector<std::string>& args) {
    std::size_t k = Rx::AllMatches(str, "\\{[0-9]+\\}").size();
    std::string out(str);
    for (std::size_t i = 0; i < k && i < args.size(); ++i) {
        std::string ph = "{";
        ph += std::to_string(i);
        ph += '}';
        // The search resumes after the inserted text, so an argument that itself contains "{0}"
        // cannot loop forever. Text inserted for {0} that contains "{1}" can still be filled by
        // the next pass.
        for (std::size_t p = 0; (p = out.find(ph, p)) != std::string::npos; p += args[i].size())
            out.replace(p, ph.size(), args[i]);
    }
    return out;
}

std::vector<std::string> StrTools::Split(std::string_view str, std::string_view splitStr) {
    return Rx::Split(str, splitStr);
}

std::string StrTools::Replace(std::string_view str, std::string_view str1, std::string_view str2) {
    return Rx::Replace(str, str1, str2);
}

std::optional<std::string> StrTools::RemoveReturn(std::optional<std::string_view> str) {
    // Absent and empty input both give nullopt, not an empty string.
    if (!str || str->empty()) return std::nullopt;
    return StringTools::Replace(*str, "\r\n|\r|\n", std::string_view());
}

std::int32_t StrTools::GetValue(const std::vector<std::string>& strs, std::size_t ind) {
    // Reading past the end yields 0, which lets versions of different length compare: "1.2" equals
    // "1.2.0".
    if (ind >= strs.size()) return 0;
    return VorlinMapEditor::ParseInt32(strs[ind]).value_or(0);
}

bool StrTools::isNeedUpdata(std::string_view wwwVer, std::string_view localVer) {
    if (localVer.empty()) return true;
    auto remote = VorlinMapEditor::SplitText(wwwVer, '.');
    auto local = VorlinMapEditor::SplitText(localVer, '.');
    std::size_t n = std::max(remote.size(), local.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t r = GetValue(remote, i), l = GetValue(local, i);
        // The first differing part decides, compared as numbers: remote "1.10.0" beats local
        // "1.9.5" because 10 > 9.
        if (r > l) return true;
        if (r < l) return false;
    }
    return false;
}

bool StrTools::IsNumber(std::string_view expression) {
    // The pattern is anchored at both ends, so one match means the whole text is a number.
    return Rx::AllMatches(expression, getIsNumber).size() == 1;
}

bool StrTools::IsBool(std::string_view str) {
    std::string s(str);
    // tolower is undefined for negative values, so each char passes through unsigned char.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s == "true" || s == "false";
}

std::string StrTools::GetType(std::string_view value) {
    // The dot alone separates the two: "12" is int, while "12." also passes IsNumber and is float.
    if (IsNumber(value)) return value.find('.') == std::string_view::npos ? "int" : "float";
    if (IsBool(value)) return "bool";
    return "string";
}

}  // namespace EditorTools
