#pragma once
// Small text helpers of the editor's readers: split, trim, strict decimal int32, sorted file listing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VorlinMapEditor {

std::vector<std::string> SplitText(std::string_view text, char sep);
std::string Trim(std::string_view s);
// A decimal integer with white space around it allowed; none for anything else or a value outside int32.
std::optional<std::int32_t> ParseInt32(std::string_view s);
// GetAllFiles of the folder, sorted by path so ids and load orders do not depend on the file system.
std::vector<std::string> ListFilesSorted(const std::string& folder, const std::string& extension);
// A configuration-set name that may become a folder name.
bool IsSafeSetName(std::string_view name);

}  // namespace VorlinMapEditor
