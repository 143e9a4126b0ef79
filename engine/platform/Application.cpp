/*
 * Keeps the process-wide state of the application: its folders, quit, pause, focus and audio
 * hooks, log listeners and opened URLs. Events are raised on a copy of the listener list, so a
 * callback may add or remove listeners while it runs. Paths live twice, as plain members for the
 * getters and as copies behind a lock for WriteRoots. Apart from those copies and the log
 * listeners nothing is locked, so the rest has to stay on one thread.
 */
#include "engine/platform/Application.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/core/World.h"
#include "engine/loop/Player.h"

namespace Engine {

Application::ThreadPriority Application::backgroundLoadingPriority = Application::ThreadPriority::Normal;

namespace {
// When the link cannot be read, a file "zentho" in the current folder stands in, so the paths
// derived below still have a parent folder and a name.
std::filesystem::path Executable() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) / "zentho" : exe;
}

// One counter serves all five lists, so an id occurs in just one of them and RemoveHook can erase
// it without knowing the kind. The maps are ordered by id, so hooks run in the order they were
// added.
struct Hooks {
    int nextId = 1;
    std::map<int, std::function<bool()>> wantsToQuit;
    std::map<int, std::function<void()>> quitting;
    std::map<int, std::function<void(bool)>> pause;
    std::map<int, std::function<void(bool)>> focus;
    std::map<int, std::function<void(bool)>> audio;
};
Hooks& H() {
    static Hooks h;
    return h;
}

// Raised from worker threads too, also while the process exits: never destroyed.
std::mutex& LogMutex() {
    static auto* m = new std::mutex;
    return *m;
}
// Guarded by LogMutex, like the map below. It counts separately from Hooks::nextId, so a log id
// may equal a hook's id and must go only to RemoveLogMessageListener.
int g_nextLogId = 1;
std::map<int, Application::LogHandler>& LogHandlers() {
    static auto* m = new std::map<int, Application::LogHandler>;
    return *m;
}

// The index is the slot number the setters pass to Guard. Slots 0, 1 and 2 match the pathsSet_
// bits 1, 2 and 4; slot 3 has no bit, as the cache path has no derived default.
struct GuardedRoots {
    std::mutex lock;
    std::string paths[4];  // persistent data, streaming assets, data, temporary cache
};
GuardedRoots& Roots() {
    static auto* r = new GuardedRoots;  // asked by workers, also while the process exits
    return *r;
}
void Guard(int slot, const std::string& path) {
    std::lock_guard g(Roots().lock);
    Roots().paths[slot] = path;
}
}  // namespace

// Guard copies the path before the move empties it. The bit records that a path was set, even an
// empty one, so the getter does not replace it with the default.
void Application::SetPersistentDataPath(std::string p) {
    Guard(0, p);
    persistentDataPath_ = std::move(p);
    pathsSet_ |= 1;
}
void Application::SetStreamingAssetsPath(std::string p) {
    Guard(1, p);
    streamingAssetsPath_ = std::move(p);
    pathsSet_ |= 2;
}
void Application::SetDataPath(std::string p) {
    Guard(2, p);
    dataPath_ = std::move(p);
    pathsSet_ |= 4;
}
// Drops only defaults derived from the former folder, which the getters then build anew; paths set
// explicitly stay. The streaming assets path depends on the executable alone and needs no
// clearing.
void Application::SetDefaultFolder(std::string folder) {
    defaultFolder_ = std::move(folder);
    if (!(pathsSet_ & 1)) persistentDataPath_.clear();
    if (!(pathsSet_ & 4)) dataPath_.clear();
}
void Application::SetTemporaryCachePath(std::string p) {
    Guard(3, p);
    temporaryCachePath_ = std::move(p);
}

// Lists only paths given to the setters; a default derived by a getter is not entered. The result
// is a copy, so the caller uses it without the lock.
std::vector<std::string> Application::WriteRoots() {
    std::lock_guard g(Roots().lock);
    std::vector<std::string> out;
    for (const auto& p : Roots().paths)
        if (!p.empty()) out.push_back(p);
    return out;
}

// Derived at the first call and then kept. For an executable /opt/game/zentho and no default
// folder this gives /opt/game/LocalFile.
const std::string& Application::persistentDataPath() {
    if (!(pathsSet_ & 1) && persistentDataPath_.empty())
        persistentDataPath_ =
            ((defaultFolder_.empty() ? Executable().parent_path() : std::filesystem::path(defaultFolder_)) /
             "LocalFile")
                .string();
    return persistentDataPath_;
}

const std::string& Application::streamingAssetsPath() {
    if (!(pathsSet_ & 2) && streamingAssetsPath_.empty())
        streamingAssetsPath_ = (Executable().parent_path() / "package").string();
    return streamingAssetsPath_;
}

// The folder may be replaced but the name comes from the executable: /opt/game/zentho with the
// default folder /srv/data gives /srv/data/zentho_Data.
const std::string& Application::dataPath() {
    if (!(pathsSet_ & 4) && dataPath_.empty()) {
        std::filesystem::path exe = Executable();
        std::filesystem::path folder =
            defaultFolder_.empty() ? exe.parent_path() : std::filesystem::path(defaultFolder_);
        dataPath_ = (folder / (exe.filename().string() + "_Data")).string();
    }
    return dataPath_;
}

bool Application::isEditor() {
    return platform_ == RuntimePlatform::WindowsEditor || platform_ == RuntimePlatform::OSXEditor ||
           platform_ == RuntimePlatform::LinuxEditor;
}

bool Application::isMobilePlatform() {
    return platform_ == RuntimePlatform::Android || platform_ == RuntimePlatform::IPhonePlayer;
}

// The first filter that returns false ends the attempt: later filters are not asked, and neither
// the exit code nor the quitting hooks are touched.
bool Application::Quit(int exitCode) {
    auto filters = H().wantsToQuit;
    for (auto& [id, f] : filters)
        if (f && !f()) return false;
    QuitNow(exitCode);
    return true;
}

// Skips the wantsToQuit filters. The exit code is stored first so that the hooks can already read
// it, and the player is told last, after hooks and world have had their turn.
void Application::QuitNow(int exitCode) {
    exitCode_ = exitCode;
    auto quitting = H().quitting;
    for (auto& [id, f] : quitting)
        if (f) f();
    if (World* w = World::Current()) w->BroadcastQuit();
    if (Player* p = Player::Current()) p->Quit();
}

int Application::AddWantsToQuit(std::function<bool()> filter) {
    int id = H().nextId++;
    H().wantsToQuit[id] = std::move(filter);
    return id;
}

int Application::AddQuitting(std::function<void()> fn) {
    int id = H().nextId++;
    H().quitting[id] = std::move(fn);
    return id;
}

// `fn` must not be empty: SetPaused calls it unchecked, and an empty std::function throws. The
// same holds for the focus and audio listeners.
int Application::AddPauseListener(std::function<void(bool)> fn) {
    int id = H().nextId++;
    H().pause[id] = std::move(fn);
    return id;
}

int Application::AddFocusListener(std::function<void(bool)> fn) {
    int id = H().nextId++;
    H().focus[id] = std::move(fn);
    return id;
}

// An unknown id is ignored. A hook removed while its event is being raised is still called in that
// round, which works on a copy.
void Application::RemoveHook(int id) {
    H().wantsToQuit.erase(id);
    H().quitting.erase(id);
    H().pause.erase(id);
    H().focus.erase(id);
    H().audio.erase(id);
}

// Listeners hear of the change before the world does. The value is not compared with the last one,
// so a repeated call notifies again.
void Application::SetPaused(bool paused) {
    auto list = H().pause;
    for (auto& [id, f] : list) f(paused);
    if (World* w = World::Current()) w->BroadcastPause(paused);
}

void Application::SetFocused(bool focused) {
    auto list = H().focus;
    for (auto& [id, f] : list) f(focused);
    if (World* w = World::Current()) w->BroadcastFocus(focused);
}

int Application::AddAudioConfigurationListener(std::function<void(bool)> fn) {
    int id = H().nextId++;
    H().audio[id] = std::move(fn);
    return id;
}

void Application::RaiseAudioConfigurationChanged(bool deviceWasChanged) {
    auto list = H().audio;
    for (auto& [id, f] : list) f(deviceWasChanged);
}

// Only records the URL, in the order of the calls.
void Application::OpenURL(std::string url) {
    openedUrls_.push_back(std::move(url));
}

int Application::AddLogMessageListener(LogHandler fn) {
    std::lock_guard lock(LogMutex());
    int id = g_nextLogId++;
    LogHandlers()[id] = std::move(fn);
    return id;
}

void Application::RemoveLogMessageListener(int id) {
    std::lock_guard lock(LogMutex());
    LogHandlers().erase(id);
}

// The handlers are copied under the lock and called without it, because a handler that logs or
// removes itself would otherwise lock the same mutex again and hang. They run on the raising
// thread, and one may still be called shortly after another thread removed it.
void Application::RaiseLogMessage(const std::string& message, const std::string& stack, LogType type) {
    std::vector<LogHandler> handlers;
    {
        std::lock_guard lock(LogMutex());
        for (auto& [id, h] : LogHandlers()) handlers.push_back(h);
    }
    for (auto& h : handlers)
        if (h) h(message, stack, type);
}

// The id counters run on, so an id from before the reset cannot match a newer hook. Log listeners
// stay registered.
void Application::Reset() {
    platform_ = RuntimePlatform::LinuxPlayer;
    persistentDataPath_.clear();
    streamingAssetsPath_.clear();
    dataPath_.clear();
    temporaryCachePath_.clear();
    for (int slot = 0; slot < 4; ++slot) Guard(slot, {});
    identifier_ = "com.zentho.client";
    version_ = "1.0.0";
    commandLine_.clear();
    openedUrls_.clear();
    exitCode_ = 0;
    // With the bits cleared and the strings empty, the getters derive their defaults again.
    pathsSet_ = 0;
    auto& h = H();
    h.wantsToQuit.clear();
    h.quitting.clear();
    h.pause.clear();
    h.focus.clear();
    h.audio.clear();
    backgroundLoadingPriority = ThreadPriority::Normal;
}

}  // namespace Engine
