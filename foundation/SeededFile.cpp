#include "foundation/SeededFile.h"

#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SafeFile.h"

namespace Zentho::util {

namespace {
std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
    std::string error;
    auto text = Engine::SafeFile::ReadAll(file, Engine::SafeFile::ReadKind::Settings, &error);
    if (!text && !error.empty()) Engine::Log::Error(error);
    return text;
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
