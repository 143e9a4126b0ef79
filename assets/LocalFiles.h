#pragma once
// Small file helpers the asset loaders share.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/SafeFile.h"

namespace Zentho::Sys::detail {

inline std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// True for an existing regular file; false for an empty path.
inline bool FileExists(const std::string& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// The whole file through the safe reader (an asset's cap), or none when it is missing or refused; a refusal
// leaves its one line in `error` (empty when the file is only missing).
inline std::optional<std::vector<std::uint8_t>> ReadWhole(const std::string& path,
                                                          std::string* error = nullptr) {
    return Engine::SafeFile::ReadBytes(path, Engine::SafeFile::ReadKind::Asset, error);
}

}  // namespace Zentho::Sys::detail
