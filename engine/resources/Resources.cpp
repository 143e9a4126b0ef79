/*
 * Finds a built-in text by trying a fixed list of suffixes under one folder and returns the first
 * file that can be read.
 */
#include "engine/resources/Resources.h"

#include <fstream>
#include <sstream>

#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"

namespace Engine {

void Resources::SetBuiltinFolder(std::filesystem::path folder) {
    folder_ = std::move(folder);
}

std::filesystem::path Resources::builtinFolder() {
    if (!folder_.empty()) return folder_;
    return std::filesystem::path(Application::streamingAssetsPath()) / "builtin";
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
    if (!SafeFile::IsSafeRelativePath(name)) return std::nullopt;
    std::filesystem::path rel{std::string(name)};
    std::filesystem::path base = builtinFolder() / rel;
    // The suffix is appended, not substituted: "menu.v2" tries "menu.v2.txt", never "menu.txt".
    for (const char* ext : {"", ".txt", ".json", ".bytes"}) {
        std::filesystem::path p = base;
        p += ext;
        // With an error code, a failed check counts as "no such file" instead of throwing.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) continue;
        std::string why;
        auto text = SafeFile::ReadAll(p, SafeFile::ReadKind::Asset, &why);
        // An unreadable file does not end the search; the next suffix is still tried.
        if (!text) {
            if (!why.empty()) Log::Error("Resources.Load: " + why);
            continue;
        }
        return text;
    }
    return std::nullopt;
}

}  // namespace Engine
