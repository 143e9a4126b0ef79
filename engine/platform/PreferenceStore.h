#pragma once
// The key-value preference store: ints, floats and strings kept in one file under the data root. Every
// Save writes a temporary file, syncs it and renames it over the old one, so a crash mid-write leaves
// either the old or the new file, never a torn one. Keys are stored exactly as given. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

class PreferenceStore {
  public:
    // Binds the store to `file` and loads it (a missing file is an empty store; an unreadable one is
    // logged and also starts empty). Unsaved changes of a previous file are saved first.
    static void Open(const std::filesystem::path& file);
    // Binds to <Application::persistentDataPath()>/prefs.json.
    static void OpenDefault();
    static const std::filesystem::path& path();

    static std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0);
    static std::string GetString(std::string_view key, std::string_view fallback = {});
    static void SetInt(std::string_view key, std::int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the store atomically; false (and an engine error) when the file cannot be written.
    static bool Save();
    static bool dirty();

    // Forgets everything in memory without saving (tests).
    static void Reset();

    // Writes `bytes` to `file` through a temporary file + fsync + rename. Exposed for other writers.
    static bool AtomicWrite(const std::filesystem::path& file, std::string_view bytes,
                            std::string* error = nullptr);

    // Test seam: called after each chunk AtomicWrite puts into its temporary file (a test may end the
    // process there to prove that a crash mid-write leaves the old file intact).
    static inline std::function<void(std::size_t bytesWritten)> afterChunkForTests;

  private:
    using Value = std::variant<std::int32_t, float, std::string>;
    static bool SaveLocked();
    static void Load();
    static inline std::mutex mutex_;
    static inline std::map<std::string, Value, std::less<>> values_;
    static inline std::filesystem::path path_;
    static inline bool dirty_ = false;
};

}  // namespace Engine
