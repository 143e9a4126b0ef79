#pragma once
// A text file under the data root that starts life as a copy of a built-in text ("config/AppConfig.txt").
// Called on the main thread at start, before the logger exists (errors go to the engine console).

#include <filesystem>
#include <optional>
#include <string>

namespace Zentho::util {

// The text to read from `file`. A missing, empty or unreadable copy is (re)seeded from `seed` through a
// temporary file and a rename, so a crash or a full disk never leaves a torn or empty copy behind. A seed
// that cannot be written is logged, tried again at the next start, and this run reads `seed` itself.
// None when there is neither a readable copy nor a seed.
std::optional<std::string> ReadSeededFile(const std::filesystem::path& file,
                                          const std::optional<std::string>& seed);

}  // namespace Zentho::util
