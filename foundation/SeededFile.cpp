#include "foundation/SeededFile.h"

#include <fstream>
#include <sstream>

#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace Zentho::util {

namespace {
std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}
}  // namespace

std::optional<std::string> ReadSeededFile(const std::filesystem::path& file,
                                          const std::optional<std::string>& seed) {
    std::optional<std::string> text = ReadWhole(file);
    // An empty copy is what a full disk left from an unchecked seed: it is never a valid configuration.
    if (text && !text->empty()) return text;
    if (!seed) return text;
    std::string error;
    if (!Engine::PreferenceStore::AtomicWrite(file, *seed, &error))
        Engine::Log::Error("cannot seed " + file.string() + " (tried again at the next start): " + error);
    return seed;
}

}  // namespace Zentho::util
