// PCRE2-backed regular expressions for the string and file utilities. Patterns use the usual syntax
// (look-ahead, fixed-length look-behind, \d, counted repeats); indexes and lengths of matches are in UTF-16
// units of the searched text. A malformed pattern throws std::invalid_argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zentho::util {

struct RegexGroup {
    bool success = false;
    std::string value;
    int32_t index = 0;   // UTF-16 units
    int32_t length = 0;  // UTF-16 units
};

struct RegexMatch {
    std::string value;
    int32_t index = 0;
    int32_t length = 0;
    std::vector<RegexGroup> groups;  // group 0 is the whole match
};

namespace Regex {

std::optional<RegexMatch> FirstMatch(std::string_view text, std::string_view pattern);
std::vector<RegexMatch> AllMatches(std::string_view text, std::string_view pattern);
bool IsMatch(std::string_view text, std::string_view pattern);
// Pieces between matches with the text of every participating capture group inserted after its piece.
std::vector<std::string> Split(std::string_view text, std::string_view pattern);
// Every match replaced; the replacement understands $1, ${1}, $0, $& and $$.
std::string Replace(std::string_view text, std::string_view pattern, std::string_view replacement);

}  // namespace Regex
}  // namespace Zentho::util
