/*
 * Works out the folders the client reads and writes, and turns file names into URLs the engine can
 * load. GetPersisitPath falls back on GetLocalPath when no override is set, and hands its first
 * answer to Engine::SafeFile as the data root. Resolved paths sit in static caches guarded by
 * mutex_, which is not recursive, so a method drops the lock before calling another one that takes
 * it. SetDataRootOverride has to run before the first GetPersisitPath, because a cached root wins
 * over a later override.
 */
#include "foundation/FileUtilNew.h"

#include <filesystem>
#include <vector>

#include "engine/host/HostActivity.h"
#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"

namespace Zentho::util {

namespace {
std::string AsText(const Engine::HostValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}
}  // namespace

std::string FileUtilNew::GetPersisitPath() {
    {
        std::lock_guard lock(mutex_);
        if (_persistData) return *_persistData;
        if (override_) {
            _persistData = *override_;
            Engine::SafeFile::SetDataRoot(*_persistData);
            return *_persistData;
        }
    }
    // The lock is released here because GetLocalPath takes the same mutex and would otherwise
    // deadlock.
    std::string root = GetLocalPath();
    std::lock_guard lock(mutex_);
    // Another thread may have stored a root while the lock was free; the first one stored wins, so
    // all callers get the same text.
    if (!_persistData) {
        _persistData = root;
        Engine::SafeFile::SetDataRoot(root);
    }
    return *_persistData;
}

std::string FileUtilNew::GetPersisitPath(std::size_t room) {
    {
        std::lock_guard lock(mutex_);
        if (_persistData) {
            std::string out;
            out.reserve(_persistData->size() + room);
            // Assigning keeps the capacity reserved above, whereas returning a plain copy would
            // lose the extra room.
            out = *_persistData;
            return out;
        }
    }
    std::string out = GetPersisitPath();
    out.reserve(out.size() + room);
    return out;
}

std::string FileUtilNew::GetLocalPath() {
    {
        std::lock_guard lock(mutex_);
        // Empty doubles as unresolved here, so an empty result is worked out again on the next
        // call, unlike in the optional-based caches.
        if (!localPath.empty()) return localPath;
    }
    std::string result;
    switch (Engine::Application::platform()) {
        case Engine::RuntimePlatform::Android:
            result = Engine::Application::persistentDataPath();
            if (result.empty()) result = InternalGetPersistentDataPath();
            break;
        case Engine::RuntimePlatform::IPhonePlayer:
            result = Engine::Application::persistentDataPath();
            break;
        default: {
            std::string data = Engine::Application::dataPath();
            std::size_t slash = data.rfind('/');
            // Keeps the slash: "/opt/game/Data" is cut to "/opt/game/" and the result is
            // "/opt/game/LocalFile".
            if (slash != std::string::npos) data.resize(slash + 1);
            result = data + "LocalFile";
            break;
        }
    }
    std::lock_guard lock(mutex_);
    localPath = result;
    return result;
}

std::string FileUtilNew::InternalGetPersistentDataPath() {
    std::string root;
    try {
        auto& host = Engine::HostActivity::Current();
        root = AsText(host.CallStatic("android.os.Environment", "getExternalStorageDirectory", {}));
        if (root.empty()) return {};
        return root + "/Android/data/" + GetPackageName() + "/files";
    } catch (...) {
        // A throw from the host leaves root empty, the same answer as for a missing storage
        // directory.
        return root;
    }
}

std::string FileUtilNew::GetPackageName() {
    try {
        return AsText(Engine::HostActivity::Current().Call("getPackageName", {}));
    } catch (...) {
        return {};
    }
}

std::string FileUtilNew::GetStreamingPath() {
    std::lock_guard lock(mutex_);
    if (!_streamingPath) _streamingPath = Engine::Application::streamingAssetsPath();
    return *_streamingPath;
}

std::string FileUtilNew::GetAppDownloadPath() {
    {
        std::lock_guard lock(mutex_);
        if (_appPath) return *_appPath;
    }
    // The device bridge answers the empty name everywhere but on an Android device.
    std::string name;
    if (Engine::Application::platform() == Engine::RuntimePlatform::Android) name = GetPackageName();
    std::string result = name.empty() ? std::string() : "/data/data/" + name + "/files";
    std::lock_guard lock(mutex_);
    if (!_appPath) _appPath = result;
    return *_appPath;
}

std::string FileUtilNew::GetFilePath(const std::string& fn) {
    std::string path = fn;
    std::error_code ec;
    if (!std::filesystem::exists(fn, ec)) {
        path = GetStreamingPath() + fn;
        if (path.find("://") != std::string::npos) return path;
    }
    return (!path.empty() && path.front() == '/') ? "file://" + path : "file:///" + path;
}

std::string FileUtilNew::AdjustWWWUrl(const std::string& url) {
    if (url.find("://") != std::string::npos) return url;
    return (!url.empty() && url.front() == '/') ? "file://" + url : "file:///" + url;
}

void FileUtilNew::CopyStream(std::istream& input, std::ostream& output) {
    std::vector<char> buffer(32768);
    for (;;) {
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize n = input.gcount();
        // The count is tested, not the stream state, since the last short read sets the fail bit
        // yet still delivers bytes: 40000 bytes arrive as 32768, then 7232, then 0.
        if (n <= 0) break;
        output.write(buffer.data(), n);
    }
}

std::string FileUtilNew::GetEditorProjectPath() {
    {
        std::lock_guard lock(mutex_);
        if (!editorProjectPath.empty()) return editorProjectPath;
    }
    std::string data = Engine::Application::dataPath();
    std::size_t at = data.rfind("Assets");
    if (at != std::string::npos) data.resize(at);
    std::lock_guard lock(mutex_);
    editorProjectPath = data;
    return data;
}

// Trailing slashes go, so "/data/x//" becomes "/data/x", but a lone "/" stays.
void FileUtilNew::SetDataRootOverride(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::lock_guard lock(mutex_);
    override_ = std::move(root);
}

void FileUtilNew::ResetForTests() {
    std::lock_guard lock(mutex_);
    _persistData.reset();
    _streamingPath.reset();
    _appPath.reset();
    localPath.clear();
    editorProjectPath.clear();
    override_.reset();
    Engine::SafeFile::SetDataRoot({});
}

}  // namespace Zentho::util
