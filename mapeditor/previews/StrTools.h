#pragma once
// Text utilities of the editor's tools, on the foundation's regular expressions: matching, splitting,
// placeholder filling, dotted-version comparison and value-type detection. Nothing in the editor calls
// them yet. Any thread (no shared state).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace EditorTools {

class StrTools {
  public:
    static constexpr std::string_view getIsNumber = "^\\-?[0-9]+(\\.[0-9]*)?$";

    static std::string GetFirstMatch(std::string_view str, std::string_view regexStr);
    static std::optional<std::vector<std::string>> GetAllMatchs(std::string_view str,
                                                                std::string_view regexStr);
    // Fills "{0}" … "{k-1}" where k is the number of placeholders in the text.
    static std::string Format(std::string_view str, const std::vector<std::string>& args);
    static std::vector<std::string> Split(std::string_view str, std::string_view splitStr);
    static std::vector<std::string> Split2(std::string_view str, std::string_view splitStr) {
        return Split(str, splitStr);
    }
    static std::string Replace(std::string_view str, std::string_view str1, std::string_view str2);
    static std::optional<std::string> RemoveReturn(std::optional<std::string_view> str);
    // True when the remote version is newer, or the local one is empty. Version parts that are not decimal
    // numbers count as 0.
    static bool isNeedUpdata(std::string_view wwwVer, std::string_view localVer);
    static std::int32_t GetValue(const std::vector<std::string>& strs, std::size_t ind);
    static bool IsNumber(std::string_view expression);
    static bool IsBool(std::string_view str);
    static std::string GetType(std::string_view value);
};

}  // namespace EditorTools
