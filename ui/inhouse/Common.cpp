/*
 * Gives the in-house UI its helpers for adding components by name, cleaning up text and paths,
 * creating data folders and building tagged error lines. The string helpers work on copies and
 * keep a missing value distinct from an empty one. Folder creation reports each refusal through
 * the logger, which joins its items into one line before handing it to the engine log.
 */
#include "ui/inhouse/Common.h"

#include <filesystem>
#include <system_error>

#include "engine/core/ComponentRegistry.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"
#include "foundation/FileUtilNew.h"

namespace InHouse {

Engine::Component* TFGameObjectExtensions::GetOrAddComponent(Engine::SceneObject* obj,
                                                             std::string_view typeName) {
    if (!obj) return nullptr;
    if (Engine::Component* c = obj->GetComponent(typeName)) return c;
    return obj->AddComponent(typeName);
}

// "\r\n a b \n" becomes "a b"; inner spaces and tabs stay.
std::optional<std::string> CommonDefine::TrimFileStr(const std::optional<std::string>& text) {
    if (!text || text->empty()) return text;
    const char* ws = "\n\r ";
    std::size_t b = text->find_first_not_of(ws);
    // Text of nothing but these characters becomes an empty string, not a missing value.
    if (b == std::string::npos) return std::string();
    std::size_t e = text->find_last_not_of(ws);
    return text->substr(b, e - b + 1);
}

std::optional<std::string> CommonDefine::FormatPathStr(const std::optional<std::string>& path) {
    if (!path || path->empty()) return path;
    std::string out = *path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool CommonDefine::EnsureDirect(const std::string& filePath) {
    namespace fs = std::filesystem;
    // Both paths are normalised first so that ".." steps are resolved before the comparison, which
    // looks at the text of the paths only. With root /data, /data/a/b.txt gives "a" and is
    // accepted, while /data/../etc/x gives "../etc" and is refused.
    const fs::path root = fs::path(Zentho::util::FileUtilNew::GetPersisitPath()).lexically_normal();
    const fs::path folder = fs::path(filePath).parent_path().lexically_normal();
    auto rel = folder.lexically_relative(root);
    // An empty rel means the paths have no common base, such as one absolute and one relative. It
    // must be tested before rel.begin() is read.
    if (folder.empty() || rel.empty() || *rel.begin() == "..") {
        LogMoudle::LogError(MoudleName, {"EnsureDirect: not under the data root", filePath});
        return false;
    }
    // Made by the safe writer: a folder link below the data root is refused, never followed.
    std::string error;
    if (!Engine::SafeFile::MakeFolders(folder, &error)) {
        LogMoudle::LogError(MoudleName, {"EnsureDirect: " + error, filePath});
        return false;
    }
    return true;
}

// For '/', "a/b" gives "b", "a/" gives an empty string, and text without a separator comes back
// whole.
std::string CommonDefine::GetLastSplit(const std::string& text, char separator) {
    std::size_t p = text.rfind(separator);
    return p == std::string::npos ? text : text.substr(p + 1);
}

std::string LogMoudle::BuildLog(const std::string& moduleName,
                                const std::vector<std::optional<std::string>>& items) {
    return "[" + moduleName + "]" + GetLogStr(items);
}

void LogMoudle::LogError(const std::string& moduleName,
                         const std::vector<std::optional<std::string>>& items) {
    Engine::Log::Error(BuildLog(moduleName, items));
}

// The last item gets its comma too: "a" and a missing item give "a, ,".
std::string LogMoudle::GetLogStr(const std::vector<std::optional<std::string>>& array) {
    std::string out;
    for (const auto& item : array) {
        out += item ? *item : " ";
        out += ",";
    }
    return out;
}

}  // namespace InHouse
