#pragma once
// Where the client may write and where the packaged files lie. The data root (GetPersisitPath) is the one
// writable folder under which every file the client writes lies; it is resolved once per run and cached,
// an empty answer included. `zentho-client --data-root DIR` overrides the platform rule.

#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

namespace Zentho::util {

class FileUtilNew {
  public:
    FileUtilNew() = delete;

    // The data root, without a trailing separator. The first call stores GetLocalPath() (or the override)
    // and every later call returns that text unchanged, even when it is empty.
    static std::string GetPersisitPath();
    // The same, in a string with room for `room` more characters (a path built on it allocates once).
    static std::string GetPersisitPath(std::size_t room);
    // The platform data folder: Android the persistent-data path (else the external-storage fallback),
    // iOS the persistent-data path, every other platform the data path's parent folder + "LocalFile".
    static std::string GetLocalPath();
    static std::string GetStreamingPath();
    // "/data/data/" + the host's package name + "/files"; empty when the host reports no name.
    static std::string GetAppDownloadPath();
    // A URL by which the engine can load `fn` (a package path when no file exists at `fn`).
    static std::string GetFilePath(const std::string& fn);
    static std::string AdjustWWWUrl(const std::string& url);
    // Copies input to output through one 32768-byte buffer; neither stream is closed or flushed.
    static void CopyStream(std::istream& input, std::ostream& output);
    // The engine's data path cut before its last "Assets".
    static std::string GetEditorProjectPath();

    // The command line's --data-root: used instead of the platform rule by the first GetPersisitPath.
    static void SetDataRootOverride(std::string root);
    // Forgets every cache and the override (tests).
    static void ResetForTests();

  private:
    static std::string InternalGetPersistentDataPath();
    static std::string GetPackageName();

    static inline std::mutex mutex_;
    static inline std::optional<std::string> _persistData;
    static inline std::optional<std::string> _streamingPath;
    static inline std::optional<std::string> _appPath;
    static inline std::string localPath;
    static inline std::string editorProjectPath;
    static inline std::optional<std::string> override_;
};

}  // namespace Zentho::util
