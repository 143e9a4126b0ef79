#pragma once
// What the engine tells the game about the process: platform kind, paths, version, command line, quit
// with refusing filters, pause/focus/quit and audio-configuration events, URL opening (recorded) and the
// log-message event.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Log.h"

namespace Engine {

enum class RuntimePlatform {
    Android,
    IPhonePlayer,
    WindowsPlayer,
    OSXPlayer,
    LinuxPlayer,
    WindowsEditor,
    OSXEditor,
    LinuxEditor
};

class Application {
  public:
    static RuntimePlatform platform() { return platform_; }
    static void SetPlatform(RuntimePlatform p) { platform_ = p; }
    static bool isEditor();
    static bool isMobilePlatform();

    // Writable data folder, package folder (read-only assets), and the editor's project root.
    // Until set: <executable dir>/LocalFile, <executable dir>/package and <executable dir>/<name>_Data,
    // so nothing lands in the working directory by accident.
    static const std::string& persistentDataPath();
    static const std::string& streamingAssetsPath();
    static const std::string& dataPath();
    static const std::string& temporaryCachePath() { return temporaryCachePath_; }
    static void SetPersistentDataPath(std::string p);
    static void SetStreamingAssetsPath(std::string p);
    static void SetDataPath(std::string p);
    static void SetTemporaryCachePath(std::string p);
    // Where the writable defaults (LocalFile and <name>_Data) are made instead of the executable's folder;
    // kept across Reset. Test programs point it at a temporary folder of their own, so no run writes into
    // the build tree.
    static void SetDefaultFolder(std::string folder);
    // The paths set explicitly above, non-empty ones only: the folders below which a writer follows no
    // link (SafeFile). A copy taken under a lock, so worker threads may ask.
    static std::vector<std::string> WriteRoots();

    static const std::string& identifier() { return identifier_; }
    static void SetIdentifier(std::string id) { identifier_ = std::move(id); }
    static const std::string& version() { return version_; }
    static void SetVersion(std::string v) { version_ = std::move(v); }
    static const std::vector<std::string>& commandLine() { return commandLine_; }
    static void SetCommandLine(std::vector<std::string> args) { commandLine_ = std::move(args); }

    // Asks to quit: every filter may refuse (returns false). When none refuses, the quitting listeners
    // and the components' OnApplicationQuit run and the Player stops after the frame. True when quitting.
    static bool Quit(int exitCode = 0);
    // Quits without asking the filters (a run limit or a signal, not the player): the quitting listeners
    // and OnApplicationQuit still run, and the Player stops after the frame.
    static void QuitNow(int exitCode = 0);
    static int exitCode() { return exitCode_; }
    static int AddWantsToQuit(std::function<bool()> filter);
    static int AddQuitting(std::function<void()> fn);
    static void RemoveHook(int id);

    static int AddPauseListener(std::function<void(bool)> fn);
    static int AddFocusListener(std::function<void(bool)> fn);
    // Raised by a host (or a test): notifies listeners and components.
    static void SetPaused(bool paused);
    static void SetFocused(bool focused);
    // The audio configuration changed (an output device came or went); removed with RemoveHook.
    static int AddAudioConfigurationListener(std::function<void(bool deviceWasChanged)> fn);
    static void RaiseAudioConfigurationChanged(bool deviceWasChanged);

    // Recorded only; the headless client opens nothing.
    static void OpenURL(std::string url);
    static const std::vector<std::string>& openedUrls() { return openedUrls_; }
    enum class ThreadPriority { Low, BelowNormal, Normal, High };
    static ThreadPriority backgroundLoadingPriority;

    // The log-message event: (message, stack, kind) for every engine log message. Thread-safe; listeners
    // run on the logging thread.
    using LogHandler = std::function<void(const std::string& message, const std::string& stack, LogType)>;
    static int AddLogMessageListener(LogHandler fn);
    static void RemoveLogMessageListener(int id);
    static void RaiseLogMessage(const std::string& message, const std::string& stack, LogType type);

    // Back to the defaults (tests).
    static void Reset();

  private:
    static inline RuntimePlatform platform_ = RuntimePlatform::LinuxPlayer;
    static inline std::string defaultFolder_;
    static inline std::string persistentDataPath_;
    static inline std::string streamingAssetsPath_;
    static inline std::string dataPath_;
    static inline std::string temporaryCachePath_;
    static inline std::string identifier_ = "com.zentho.client";
    static inline std::string version_ = "1.0.0";
    static inline std::vector<std::string> commandLine_;
    static inline std::vector<std::string> openedUrls_;
    static inline int exitCode_ = 0;
    static inline int pathsSet_ = 0;  // bits of the paths set explicitly (an empty text included)
};

}  // namespace Engine
