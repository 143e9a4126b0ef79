/*
 * Keeps typed preferences in one in-memory map and mirrors them to a JSON file with the groups
 * ints, floats and strings. Open binds a path and loads it, setters change memory and mark it
 * dirty, and Save or the next Open writes it out through AtomicWrite. The state is static and
 * guarded by one non-recursive mutex, so Load and SaveLocked expect their caller to hold it.
 */
#include "engine/platform/PreferenceStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"

namespace Engine {

namespace {
constexpr std::size_t kChunk = 4096;
}  // namespace

bool PreferenceStore::AtomicWrite(const std::filesystem::path& file, std::string_view bytes,
                                  std::string* error) {
    std::string err;
    SafeFile::AtomicFile out;
    bool ok = out.Create(file, &err);
    // Written in pieces: 10000 bytes go out as 4096, 4096 and 1808, and the hook sees 4096, 8192
    // and 10000. Empty input skips the loop and still commits, which gives an empty file.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const std::size_t n = std::min(kChunk, bytes.size() - done);
        ok = out.Write(bytes.substr(done, n), &err);
        done += n;
        if (ok && afterChunkForTests) afterChunkForTests(done);
    }
    if (ok && out.Commit(&err)) return true;
    if (error) *error = err;
    return false;
}

void PreferenceStore::Open(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    // Must run before path_ changes, or the old values would be written into the new file.
    // SaveLocked is used because Save would lock mutex_ a second time.
    if (dirty_ && !path_.empty()) SaveLocked();
    path_ = file;
    values_.clear();
    dirty_ = false;
    Load();
}

void PreferenceStore::OpenDefault() {
    Open(std::filesystem::path(Application::persistentDataPath()) / "prefs.json");
}

const std::filesystem::path& PreferenceStore::path() {
    std::lock_guard lock(mutex_);
    return path_;
}

void PreferenceStore::Load() {
    // A temporary file left by a crash mid-write is never read: the main file is the last complete one.
    std::filesystem::path tmp = path_;
    tmp += ".tmp";
    Engine::SafeFile::RemoveEntry(tmp, false, nullptr);
    std::string error;
    const auto text = Engine::SafeFile::ReadAll(path_, Engine::SafeFile::ReadKind::Settings, &error);
    // ReadAll leaves the error empty for a missing file, so a first run stays silent and only a
    // refusal is logged.
    if (!text) {
        // Refused (a FIFO, a link, a folder, too large): this run starts from the defaults.
        if (!error.empty()) Log::Error("PreferenceStore: " + error);
        return;
    }
    try {
        auto j = nlohmann::json::parse(*text);
        // A missing group counts as empty. A root that is no object, or text among the ints,
        // throws and ends in the catch below, which drops the values read so far.
        const auto ints = j.value("ints", nlohmann::json::object());
        const auto floats = j.value("floats", nlohmann::json::object());
        const auto strings = j.value("strings", nlohmann::json::object());
        // A key present in several groups keeps the last one read: strings win over floats, floats
        // over ints.
        for (auto& [k, v] : ints.items()) values_[k] = v.get<std::int32_t>();
        for (auto& [k, v] : floats.items()) values_[k] = v.get<float>();
        for (auto& [k, v] : strings.items()) values_[k] = v.get<std::string>();
    } catch (const std::exception& e) {
        values_.clear();
        Log::Error("PreferenceStore: cannot read " + path_.string() + ": " + e.what());
    }
}

// Expects mutex_ to be held. dirty_ is cleared only once the file is in place, so after a failed
// save the next Save or Open still has the changes to write.
bool PreferenceStore::SaveLocked() {
    if (path_.empty()) {
        Log::Error("PreferenceStore: no file bound; call Open first");
        return false;
    }
    nlohmann::json j{{"ints", nlohmann::json::object()},
                     {"floats", nlohmann::json::object()},
                     {"strings", nlohmann::json::object()}};
    for (auto& [k, v] : values_) {
        if (auto* i = std::get_if<std::int32_t>(&v)) j["ints"][k] = *i;
        if (auto* f = std::get_if<float>(&v)) j["floats"][k] = *f;
        if (auto* s = std::get_if<std::string>(&v)) j["strings"][k] = *s;
    }
    std::string err;
    // Invalid UTF-8 in a key or value is replaced rather than failing the whole save.
    std::string text = j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!AtomicWrite(path_, text, &err)) {
        Log::Error("PreferenceStore: save failed: " + err);
        return false;
    }
    dirty_ = false;
    return true;
}

bool PreferenceStore::Save() {
    std::lock_guard lock(mutex_);
    return SaveLocked();
}

bool PreferenceStore::dirty() {
    std::lock_guard lock(mutex_);
    return dirty_;
}

// No conversion between types: a key set with SetFloat gives the fallback here, just as a missing
// key does.
std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t fallback) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
    return fallback;
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(fallback);
}

// Replaces the old value together with its type: after SetFloat("a", 2.5f), SetInt("a", 1) leaves
// only the int. Setting an equal value marks the store dirty too.
void PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), value);
    dirty_ = true;
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), value);
    dirty_ = true;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::string(value));
    dirty_ = true;
}

bool PreferenceStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

void PreferenceStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    dirty_ = true;
}

// Also unbinds the file: with path_ empty, SaveLocked refuses until Open is called again.
void PreferenceStore::Reset() {
    std::lock_guard lock(mutex_);
    values_.clear();
    path_.clear();
    dirty_ = false;
}

}  // namespace Engine
