#pragma once
// The boot component: starts the frame pump and the start-up event manager, reads the configuration,
// chooses the start-up branch (PC pack, first-install unpack, normal), starts the channel SDK with
// retries, shows the version-check screen and, when its steps are done, starts the game and the Lua
// script. It stays for the whole run: restart after a login-time hot update, repair, the QQ-edition quit
// filter and the device events it forwards to Lua. Main thread only.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "engine/routine/Routine.h"
#include "foundation/LocalConfig.h"
#include "runtime/BaseClass.h"

namespace Engine {
class SceneObject;
}
namespace ZenthoLua {
class LuaManager;
}

namespace Zentho::Sys {

class QQPCResDownloadUI;
class ResUpdateUI;

class GameLoader : public Zentho::BaseMonoClass {
  public:
    // The component's serialised settings; only ReadConfigInside copies them.
    struct InsideSettings {
        bool noUpdate = false;
        bool useInsideUI = true;
        bool useInsideLua = true;
        bool useOutsideLua = false;
        bool useOutsideUI = false;
        std::int32_t languageType = 0;
        bool noDebug = false;
        bool useSDK = false;
        std::int32_t testPTID = 0;
        std::string verStr = "1.0.0";
        std::string testPhpUrl;
        bool showFPS = false;
        bool isLoginAnim = true;
        std::string testCdnUrl;
        std::int32_t testCdnNum = 0;
        bool isQQPC = false;
        bool is360PC = false;
        bool downloadRes = false;
        bool isUnzipRes = false;
        bool appendAbRecord = false;
    };

    // Loads a screen object from a bundle (bundle name, asset name); null when it cannot be loaded.
    using ScreenLoader =
        std::function<Engine::SceneObject*(const std::string& bundle, const std::string& asset)>;

    static inline Engine::SceneObject* TouchCtrl = nullptr;
    static inline bool qqQuit = false;
    // How screens are loaded when set (tests); unset, through the asset loader's LoadUI.
    static inline ScreenLoader screenLoader;
    // Starts the channel SDK (the facade's Init, which answers "SDK_INIT_COMPLETE"); tests script it.
    static inline std::function<void()> sdkInit;
    static void StartChannelSdk();
    // Called once a Lua host exists, before "LuaGameStart" runs (the client registers its bindings).
    static inline std::function<void(ZenthoLua::LuaManager&)> onLuaHost;

    InsideSettings settings;
    QQPCResDownloadUI* qqResUI = nullptr;
    Engine::SceneObject* qqResUIGo = nullptr;
    Engine::SceneObject* unZipUI = nullptr;
    bool sdkIsInited = false;
    std::int32_t sdkInitResult = 0;
    bool isDownloadingRes = false;
    bool isUnzipResing = false;
    std::string insiderDataVerStr;
    bool sdkInited = false;
    std::int32_t sdkInitFailCount = 0;
    ResUpdateUI* resUpdateUI = nullptr;
    Engine::SceneObject* versionCheckGo = nullptr;
    double lastPauseTime = 0;

    // Configuration readers. ReadBaseConfig and ReadConfigOutside return false when the start-up cannot go
    // on.
    static bool ReadBaseConfig();
    // The "config" JSON text into LocalConfig; false (logged) when it is no object or lacks a key.
    static bool ApplyBaseConfig(std::string_view text);
    static bool ReadConfigOutside(bool developer = LocalConfig::developerBuild());
    // The "key value" lines of "config/AppConfig.txt" into LocalConfig. Endpoint overrides count only when
    // `developer`; a release build warns only about one that asks for another value than the one in force.
    // A bad int is logged and keeps its field.
    static void ApplyAppConfig(std::string_view text, bool developer);
    // The configuration is read more than once per start (the client's own check, then the loader): each
    // of its warnings is said once per process. Tests clear it.
    static inline std::set<std::string> saidStartWarnings;
    static void CreateConfigOutSide(const std::string& path);
    void ReadConfigInside();

    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // Once when the application loads: the screen component types and the quit filter.
    static void RunOnStart();
    static bool WantsToQuit();
    static void DelLocalFileFolder();
    // Reads a package text: "jar://name" from the package (or the delivery pack), "/abs" from the disk.
    static std::string readString(const std::string& path);

    void InitSDK();
    void OnSdkInitComplete(bool ok);
    void CheckSDKInitResult();
    void OnNormalVerReady();
    void OnCheckHotVerReady();
    // The PC pack's done-marker, written durably before the pack is deleted; false when it could not be.
    bool MarkQQPCDone();
    void OnDownloadQQPCComplete();
    void OnUnZipResComplete();
    void StartGame();
    void Clean();
    void QuitBySDK();

    // Seconds between SDK attempts and the number of retries.
    static constexpr double kSdkRetryDelay = 2.0;
    static constexpr std::int32_t kSdkRetries = 4;

  protected:
    void OnDestroy() override;

  private:
    void OnStartGame();
    void PreStart();
    bool LoadConfig();
    void AddListen();
    void CheckQQPCRes();
    void CheckUnZipRes();
    void CheckEmergencyUpdate();
    bool LoadVersionScreen();
    void NormalShowVersion();
    void CheckHotShowVersion();
    void OnSDKInitSuccess();
    void OnSDKInitFail();
    void DoRestartGame();
    void AddTouchListener();
    Engine::Routine InitLua();
    Engine::Routine RepairClient();
    void CleanParam();
    void DelVersionCheck();
    Engine::SceneObject* LoadScreen(const std::string& bundle, const std::string& asset);
    void Fail999(const std::string& text);
    void CheckKeyInput();
    void OnAudioConfigurationChanged(bool deviceWasChanged);

    int quitFilter_ = -1;
    int audioHook_ = -1;
};

}  // namespace Zentho::Sys
