/*
 * Drives the client from the first frame to a running Lua script: reads the configuration, makes
 * the local resources ready, waits for the channel SDK, then starts the game. Control moves by
 * callbacks and events: a screen's OnReady leads to the next step, and SDK_INIT_COMPLETE leads
 * through OnSDKInitSuccess to the version screen's StartInitGame. The version screen must
 * therefore exist before an SDK answer is acted on; answers that come during a pack download or
 * unpack are parked in sdkInitResult. A login-time hot update goes through Clean and StartGame
 * again on the same component, while repair wipes the local store and quits.
 */
#include "startup/GameLoader.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "assets/AssetLoader2.h"
#include "assets/VerMgr.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/GestureRecognizer.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "foundation/AndroidUtil.h"
#include "foundation/Diagnostics.h"
#include "foundation/FileUtilNew.h"
#include "foundation/GameObjectUtil.h"
#include "foundation/LoggerHelper.h"
#include "foundation/SceneUtil.h"
#include "net/CommonSendTracking.h"
#include "net/ServerHandler.h"
#include "platform/HomeMgr.h"
#include "platform/hall/Hall360HomeController.h"
#include "runtime/CSEventTool.h"
#include "runtime/CSUpdateMgr.h"
#include "runtime/TimeCtrl.h"
#include "runtime/lua/LuaManager.h"
#include "scene/RoleInput.h"
#include "startup/CSEventMgr.h"
#include "startup/CSPHPCtrl.h"
#include "startup/IOSUnZipUI.h"
#include "startup/QQPCResDownloadUI.h"
#include "startup/ResUpdateMgr.h"
#include "startup/ResUpdateResultType.h"
#include "startup/ResUpdateUI.h"
#include "startup/SilentDownloadMgr.h"

namespace Zentho::Sys {

namespace fs = std::filesystem;
using Zentho::util::LoggerHelper;

namespace {
std::string Root() {
    return Zentho::util::FileUtilNew::GetPersisitPath();
}

// The touch input and the recogniser its template carries.
void RegisterTouchTypes() {
    // The lookup makes repeated calls harmless: RunOnStart registers these types at load, and
    // AddTouchListener calls this again at each game start.
    if (!Engine::ComponentRegistry::FindType("Zentho.RoleInput"))
        Engine::ComponentRegistry::Register<Zentho::RoleInput>("Zentho.RoleInput");
    if (!Engine::ComponentRegistry::FindType("Engine.GestureRecognizer"))
        Engine::ComponentRegistry::Register<Engine::GestureRecognizer>("Engine.GestureRecognizer");
}

constexpr const char* kTouchBundle = "prefab/main/touchcontrol.vexa3d";
constexpr const char* kTouchAsset = "TouchControl";
}  // namespace

void GameLoader::StartChannelSdk() {
    if (sdkInit)
        sdkInit();
    else
        HomeMgr::Instance()->Init();
}

// ---- boot --------------------------------------------------------------------------------------------

void GameLoader::RunOnStart() {
    ResUpdateUI::RegisterTypes();
    IOSUnZipUI::RegisterTypes();
    QQPCResDownloadUI::RegisterTypes();
    RegisterTouchTypes();
    static int filter = -1;
    // The static id keeps a second call from adding a second filter; a negative id would let the
    // next call try again.
    if (filter < 0) filter = Engine::Application::AddWantsToQuit([] { return WantsToQuit(); });
}

// On the QQ edition a quit takes two passes. The first finds qqQuit false, sends QQ_QUIT_TIP and
// is refused; QQ_QUIT_BACK then sets qqQuit and calls Quit again, which is let through. The flag
// is used up by that pass, so a later quit request asks again.
bool GameLoader::WantsToQuit() {
    if (!LocalConfig::isQQPC) return true;
    if (qqQuit) {
        qqQuit = false;
        return true;
    }
    CSEventTool::Send("QQ_QUIT_TIP", ObjectArray{});
    return false;
}

void GameLoader::Start() {
    OnStartGame();
    // The listener captures this, so OnDestroy must remove it through audioHook_ before the
    // component is gone.
    audioHook_ = Engine::Application::AddAudioConfigurationListener(
        [this](bool deviceWasChanged) { OnAudioConfigurationChanged(deviceWasChanged); });
    LoggerHelper::DeleteOTLog();
}

void GameLoader::OnStartGame() {
    LocalConfig::gameLife = GameLifeType::INIT;
    LocalConfig::gameIsQuit = false;
    LoggerHelper::Debug("startGame");
    PreStart();
    Zentho::util::AndroidUtil::HideSplashScreen();
}

// Order matters here: the configuration decides the branch, and the listeners must be in place
// before a branch calls InitSDK, because without an SDK InitSDK sends SDK_INIT_COMPLETE itself. If
// downloadRes and isUnzipRes are both set, the pack download wins.
void GameLoader::PreStart() {
    Engine::Screen::SetSleepTimeout(Engine::Screen::kNeverSleep);
    Zentho::util::SceneUtil::AddToNoDestroySys(sceneObject());
    CSUpdateMgr::Instance()->Init();
    CSEventMgr::Instance().Init();
    if (!LoadConfig()) return;  // logged; the start-up goes no further
    Zentho::util::FpsMgr::Instance().ShowFps(LocalConfig::ShowFPS);
    AddListen();
    if (LocalConfig::downloadRes)
        CheckQQPCRes();
    else if (LocalConfig::isUnzipRes)
        CheckUnZipRes();
    else
        CheckEmergencyUpdate();
}

bool GameLoader::LoadConfig() {
    if (!ReadBaseConfig()) return false;
    ReadConfigOutside();
    // Runs after both readers, so it works on the values they leave behind, outside overrides
    // included.
    LocalConfig::EnforceDeveloperSwitches();
    if (LocalConfig::useSDK && LocalConfig::is360PC) Hall360HomeController::Init360Hall();
    return true;
}

void GameLoader::AddListen() {
    AddEventListen("CHECK_HOT_RESTART_GAME", [this](const ObjectArray&) { CheckHotShowVersion(); });
    AddEventListen("SDK_INIT_COMPLETE", [this](const ObjectArray& a) {
        // The pointer form of any_cast gives null for another type instead of throwing, so an
        // empty or non-bool payload counts as a failed SDK start.
        OnSdkInitComplete(!a.empty() && std::any_cast<bool>(&a[0]) && std::any_cast<bool>(a[0]));
    });
    AddEventListen("SHOW_FPS", [](const ObjectArray& a) {
        Zentho::util::FpsMgr::Instance().ShowFps(!a.empty() && std::any_cast<bool>(&a[0]) &&
                                                 std::any_cast<bool>(a[0]));
    });
    AddEventListen("REPAIR_CLIENT", [this](const ObjectArray&) { StartRoutine(RepairClient()); });
    AddEventListen("QQ_QUIT_BACK", [](const ObjectArray&) {
        // Must be set before Quit, or WantsToQuit would refuse and send the tip again.
        qqQuit = true;
        Engine::Application::Quit();
    });
    // OnSDKInitFail schedules its retry by this name through Invoke, so the two strings must stay
    // equal.
    BindMethod("InitSDK", [this](const std::any&) { InitSDK(); });
}

std::string GameLoader::readString(const std::string& path) {
    return ResUpdateMgr::readString(path);
}

Engine::SceneObject* GameLoader::LoadScreen(const std::string& bundle, const std::string& asset) {
    Engine::SceneObject* go = screenLoader ? screenLoader(bundle, asset)
                                           : AssetLoader2::Instance()->LoadUI(bundle, asset, "GameObject");
    if (!go) LoggerHelper::Error("cannot load " + bundle + " / " + asset, false);
    return go;
}

// The marker file means the pack was already handled, and its presence alone decides; the content
// is not read here. Otherwise the SDK is started alongside the download to save time later, and
// its answer waits until OnDownloadQQPCComplete.
void GameLoader::CheckQQPCRes() {
    if (fs::exists(Root() + "/qqpc/qqpc.txt")) {
        CheckEmergencyUpdate();
        return;
    }
    // Raised before InitSDK, because OnSdkInitComplete parks the answer only while this flag is
    // set.
    isDownloadingRes = true;
    InitSDK();
    // Means the SDK start was requested, not that it succeeded (that is sdkInited). It keeps
    // CheckEmergencyUpdate from requesting it again.
    sdkIsInited = true;
    qqResUIGo = LoadScreen("prefab/unzipcheck/qqpcresdownloadui.vexa3d", "QQPCResDownloadUI");
    if (!qqResUIGo) return;
    qqResUI = qqResUIGo->GetComponentInChildren<QQPCResDownloadUI>(true);
    if (!qqResUI) {
        LoggerHelper::Error("the pack screen has no QQPCResDownloadUI; the pack branch stops", false);
        return;
    }
    // Both callbacks are set before StartDownload, so they are in place however soon the screen
    // finishes.
    qqResUI->MarkDone = [this] { return MarkQQPCDone(); };
    qqResUI->OnReady = [this] { OnDownloadQQPCComplete(); };
    qqResUI->StartDownload();
}

bool GameLoader::MarkQQPCDone() {
    return ResUpdateMgr::WriteAtomic(Root() + "/qqpc/qqpc.txt", std::string("1"));
}

// The flag is cleared before CheckSDKInitResult so that a fresh SDK answer is acted on rather than
// parked. CheckEmergencyUpdate comes first because it loads the version screen that
// OnSDKInitSuccess needs; with resUpdateUI null, StartInitGame would not be called.
void GameLoader::OnDownloadQQPCComplete() {
    if (qqResUIGo) Engine::Object::Destroy(qqResUIGo);
    qqResUIGo = nullptr;
    qqResUI = nullptr;
    isDownloadingRes = false;
    CheckEmergencyUpdate();
    CheckSDKInitResult();
}

// The marker holds the package's ver_data.info text from the last finished unpack. A package with
// a different text, or a missing marker, leads to a full wipe and a new unpack; an equal text goes
// straight to the version screen.
void GameLoader::CheckUnZipRes() {
    insiderDataVerStr = readString("jar://ver_data.info");
    const std::string marker = Root() + "/unzip/unzip.txt";
    if (fs::exists(marker) && readString(marker) == insiderDataVerStr) {
        CheckEmergencyUpdate();
        return;
    }
    DelLocalFileFolder();
    // The unpack screen ships in the package: with no table and a fresh loader its bundle and the "ui"
    // manifest are looked up there, not in the store just wiped.
    VerMgr::Dispose();
    AssetLoader2::Dispose();
    isUnzipResing = true;
    InitSDK();
    sdkIsInited = true;
    unZipUI = LoadScreen("prefab/unzipcheck/checkunzip.vexa3d", "CheckUnZip");
    if (!unZipUI) return;
    auto* ui = unZipUI->GetComponentInChildren<IOSUnZipUI>(true);
    if (!ui) {
        LoggerHelper::Error("the unpack screen has no IOSUnZipUI; the unpack branch stops", false);
        return;
    }
    ui->OnReady = [this] { OnUnZipResComplete(); };
    ui->StartUnZip();
}

void GameLoader::OnUnZipResComplete() {
    // Written after the unpack it marks.
    ResUpdateMgr::WriteAtomic(Root() + "/unzip/unzip.txt", insiderDataVerStr);
    // The wipe left an empty version table prepared, which knows none of the unpacked files: drop it, so
    // that the screen's bundles are found in the store (as on a later start) until the update reads the list.
    VerMgr::Dispose();
    if (unZipUI) Engine::Object::Destroy(unZipUI);
    unZipUI = nullptr;
    // The loader read the package's "ui" manifest; the next screen reads the unpacked one.
    AssetLoader2::Dispose();
    isUnzipResing = false;
    CheckEmergencyUpdate();
    CheckSDKInitResult();
}

// The screen is loaded before the SDK is started, since the SDK's success is handed to
// resUpdateUI. After a pack download or unpack sdkIsInited is already true, and CheckSDKInitResult
// delivers the answer instead.
void GameLoader::CheckEmergencyUpdate() {
    NormalShowVersion();
    if (!sdkIsInited) InitSDK();
}

// Returns true only when the screen object was loaded and carries a ResUpdateUI, so callers may
// use both versionCheckGo and resUpdateUI without checking them again.
bool GameLoader::LoadVersionScreen() {
    const std::string bundle =
        LocalConfig::isUnzipRes ? "prefab/unzipcheck/versioncheck.vexa3d" : "prefab/versioncheck.vexa3d";
    versionCheckGo = LoadScreen(bundle, "VersionCheck");
    if (!versionCheckGo) return false;
    if (auto* camera = versionCheckGo->GetComponentInChildren<Engine::Camera>(true)) camera->depth = 10;
    resUpdateUI = versionCheckGo->GetComponentInChildren<ResUpdateUI>(true);
    return resUpdateUI != nullptr;
}

void GameLoader::NormalShowVersion() {
    LoggerHelper::Debug("ShowVersionCheck");
    if (!LoadVersionScreen()) return;
    resUpdateUI->OnReady = [this] { OnNormalVerReady(); };
}

// The hot check while the game is already running. It uses the same screen as a normal start, but
// its OnReady ends in DoRestartGame, which tears down the old Lua host first, and it asks for the
// download size itself instead of waiting for the SDK.
void GameLoader::CheckHotShowVersion() {
    if (!LoadVersionScreen()) return;
    versionCheckGo->transform()->SetPosition({4, 0, 0});
    resUpdateUI->OnReady = [this] { OnCheckHotVerReady(); };
    CSEventTool::Send("REQUIRE_RESUPDATE", ObjectArray{ResUpdateResultType::GET_DOWNLOAD_SIZE});
}

// ---- SDK ---------------------------------------------------------------------------------------------

void GameLoader::InitSDK() {
    if (LocalConfig::useSDK)
        StartChannelSdk();
    else
        CSEventTool::Send("SDK_INIT_COMPLETE", ObjectArray{true});
}

// sdkInited makes a second success, or any answer after it, a no-op. A failure leaves it false, so
// the answer to a retry still gets through. Parked results are 1 for success and 2 for failure; 0
// means no answer yet.
void GameLoader::OnSdkInitComplete(bool ok) {
    LoggerHelper::Debug("OnSdkInitComplete");
    if (sdkInited) return;
    if (isDownloadingRes || isUnzipResing) {
        sdkInitResult = ok ? 1 : 2;
        return;
    }
    if (ok)
        OnSDKInitSuccess();
    else
        OnSDKInitFail();
}

// Acts on the answer parked during the download or unpack. With 0 nothing has arrived, so the SDK
// is asked again; if both requests then succeed, the sdkInited check drops the second answer.
void GameLoader::CheckSDKInitResult() {
    if (sdkInitResult == 2)
        OnSDKInitFail();
    else if (sdkInitResult == 1)
        OnSDKInitSuccess();
    else
        InitSDK();
}

void GameLoader::OnSDKInitSuccess() {
    sdkInited = true;
    Zentho::net::CommonSendTracking::PlatformName = LocalConfig::sdkPlatform;
    if (!resUpdateUI) return;
    resUpdateUI->showInitProgress = 0;
    resUpdateUI->isShowInit = true;
    resUpdateUI->StartInitGame();
}

void GameLoader::OnSDKInitFail() {
    // With kSdkRetries 4 and kSdkRetryDelay 2.0, failures one to four raise the count from 0 to 4
    // and each schedules another InitSDK two seconds later; the fifth shows the message box, whose
    // callback quits.
    if (sdkInitFailCount < kSdkRetries) {
        ++sdkInitFailCount;
        Invoke("InitSDK", kSdkRetryDelay);
        return;
    }
    if (resUpdateUI) resUpdateUI->ShowMessageBox("网络异常，请重新启动游戏", [this] { QuitBySDK(); });
}

void GameLoader::QuitBySDK() {
    Zentho::util::AndroidUtil::ExitGame();
    Engine::Application::Quit();
}

// ---- game start --------------------------------------------------------------------------------------

void GameLoader::Fail999(const std::string& text) {
    CSEventTool::SendMain("RESUPDATE_RESULT", ObjectArray{ResUpdateResultType::START_FAILED, false, text});
}

void GameLoader::OnNormalVerReady() {
    LoggerHelper::Debug("-----OnVerReady--------");
    StartGame();
}

void GameLoader::OnCheckHotVerReady() {
    std::cout << "-------OnCheckHotVerReady------" << std::endl;
    DoRestartGame();
}

// Clean closes and clears the Lua host, so InitLua creates a new one. The version screen is taken
// down by DelVersionCheck once the new script has started.
void GameLoader::DoRestartGame() {
    LocalConfig::gameLife = GameLifeType::RESTART;
    Clean();
    // Clean released the log writer; the restarted game logs to the day file again.
    LoggerHelper::Reopen();
    StartGame();
}

void GameLoader::AddTouchListener() {
    RegisterTouchTypes();
    auto* role = sceneObject()->GetComponent<Zentho::RoleInput>();
    if (!role) role = sceneObject()->AddComponent<Zentho::RoleInput>();
    if (TouchCtrl) return;
    // The load finishes later, when the input component may already be destroyed; the weak
    // reference then yields null and AddTouch is skipped.
    Engine::WeakRef<Zentho::RoleInput> weakRole(role);
    auto arrived = [weakRole](Engine::Object* asset, const ObjectArray&) {
        auto* tmpl = dynamic_cast<Engine::SceneObject*>(asset);
        if (!tmpl) {
            LoggerHelper::Error(
                std::string("cannot load ") + kTouchBundle + " / " + kTouchAsset + "; no touch control",
                false);
            return;
        }
        if (TouchCtrl) return;  // a request of an earlier start arrived first
        TouchCtrl = Zentho::util::GameObjectUtil::Instantiate(*tmpl);
        if (!TouchCtrl) return;
        Zentho::util::SceneUtil::AddToNoDestroySys(TouchCtrl);
        // The recogniser came after the input was enabled.
        if (auto* r = weakRole.get()) r->AddTouch();
    };
    AssetLoader2::Instance()->LoadUIAsync(kTouchBundle, kTouchAsset, "GameObject",
                                          LoadAssetCallback(std::move(arrived)), {});
}

void GameLoader::StartGame() {
    try {
        ResUpdateMgr::Instance()->OnInit();
        // The next use makes a fresh loader that sees the updated local store.
        AssetLoader2::Dispose();
        AddTouchListener();
        SilentDownloadMgr::Instance().Init();
        if (LocalConfig::isUnzipRes) {
            // A trial load: when this prefab cannot be read after an unpack, the start is reported
            // as failed before any Lua runs. The object itself is not needed and is destroyed at
            // once.
            Engine::SceneObject* probe = LoadScreen("prefab/newplayersceneroot.vexa3d", "NewPlayerSceneRoot");
            if (!probe) {
                Fail999("解压失败，读取资源失败");
                return;
            }
            Engine::Object::Destroy(probe);
        }
        HomeMgr::SendQQBI(3003);
        CSEventTool::SendMain("CHECK_SILENT_DOWNLOAD");
        StartRoutine(InitLua());
    } catch (const std::exception& e) {
        Fail999(e.what());
    }
}

// Has its own try block because an exception thrown inside a coroutine body goes to its promise,
// not to the catch in StartGame. A newly added host gets one frame before its lua() is checked; an
// existing host is used at once.
Engine::Routine GameLoader::InitLua() {
    LoggerHelper::Debug("ProjectRoot InitLua");
    auto* host = ZenthoLua::LuaManager::Instance();
    if (!host) {
        host = sceneObject()->AddComponent<ZenthoLua::LuaManager>();
        co_await Engine::NextFrame{};
    }
    try {
        if (!host || !host->lua()) throw std::runtime_error("the Lua host did not start");
        if (onLuaHost) onLuaHost(*host);
        Zentho::net::CommonSendTracking::Send(Zentho::net::SendBIType::gameInitLua);
        host->DoFile("LuaGameStart");
        host->CallFunction("LuaGameStart.InitLua");
    } catch (const std::exception& e) {
        LoggerHelper::Except(e, "LuaGameStart failed");
        Fail999(e.what());
        co_return;
    }
    // Reached only when both Lua calls returned. After a failure the version screen stays and
    // gameLife does not become READY.
    DelVersionCheck();
    LocalConfig::gameLife = GameLifeType::READY;
}

void GameLoader::DelVersionCheck() {
    // This pointer belongs to a component of versionCheckGo, so it is dropped with it; the SDK
    // handlers test it for null.
    resUpdateUI = nullptr;
    if (versionCheckGo) Engine::Object::Destroy(versionCheckGo);
    versionCheckGo = nullptr;
}

// Shared teardown for restart, repair and destruction. The script's DisposeLua runs while the Lua
// state is still open, and an exception from it is logged so that the host is closed and destroyed
// regardless. The log writer is released after that, as the Lua step may still need to log.
void GameLoader::Clean() {
    if (Zentho::net::ServerHandler::HasInstance()) Zentho::net::ServerHandler::Instance().Dispose();
    Zentho::util::SceneUtil::ClearNoDestroy();
    Zentho::util::TimeCtrl::DisposeClass();
    SilentDownloadMgr::DisposeClass();
    CSEventTool::RemoveAllThisType("DOWNLOAD_COMPLETE");
    if (auto* host = ZenthoLua::LuaManager::Instance()) {
        try {
            if (host->lua() && !host->lua()->closed()) {
                host->DoFile("LuaGameStart");
                host->CallFunction("LuaGameStart.DisposeLua");
            }
        } catch (const std::exception& e) {
            LoggerHelper::Except(e, "LuaGameStart.DisposeLua failed");
        }
        host->Close();
        Engine::Object::DestroyImmediate(host);
        ZenthoLua::LuaManager::ClearInstance();
    }
    LoggerHelper::Release();
    AssetLoader2::Dispose();
    Zentho::net::ServerHandler::DisposeClass();
}

// ---- repair and wipe ---------------------------------------------------------------------------------

void GameLoader::CleanParam() {
    // With this false again, OnSdkInitComplete would accept a new answer.
    sdkInited = false;
    LocalConfig::zoneId.clear();
    LocalConfig::zoneIp.clear();
    LocalConfig::zonePort.clear();
    LocalConfig::isCheckHotLogin = false;
}

// Managers and loaders are released before the files they work with are removed. A failed wipe is
// logged and the client still quits, so the next start begins from whatever was left.
Engine::Routine GameLoader::RepairClient() {
    co_await Engine::WaitSeconds{1};
    ResUpdateMgr::DisposeClass();
    CSEventMgr::DisposeClass();
    CSEventTool::Dispose();
    CSUpdateMgr::DisposeClass();
    CSPHPCtrl::DisposeClass();
    Clean();
    CleanParam();
    DelVersionCheck();
    co_await Engine::WaitSeconds{1};
    try {
        DelLocalFileFolder();
    } catch (const std::exception& e) {
        LoggerHelper::Error(std::string("repair wipe failed: ") + e.what(), false);
    }
    // Lets WantsToQuit pass on the QQ edition, where the quit would otherwise be refused with a
    // tip.
    qqQuit = true;
    Engine::Application::Quit();
}

// The version table is disposed first because that saves its pending entries; doing it after the
// removal would write them back into the wiped store. The folder list includes unzip, so the
// unpack marker goes too and the next start of an unpack build unpacks again. The qqpc folder is
// not listed, so the pack marker survives.
void GameLoader::DelLocalFileFolder() {
    VerMgr::Dispose();
    const std::string root = Root();
    for (const char* d : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f",
                          "cdn", "config", "unzip"})
        Engine::SafeFile::RemoveEntry(root + "/" + d, true, nullptr);
    for (const char* f : {"ver.ini", "vertemp.ini", "ver_data.dat", "ver_data.info"})
        Engine::SafeFile::RemoveEntry(root + "/" + f, false, nullptr);
    VerMgr::Instance()->PrepareDb2();
}

// ---- device events -----------------------------------------------------------------------------------

void GameLoader::Update() {
    CheckKeyInput();
}

void GameLoader::CheckKeyInput() {
    if (Engine::Input::GetKeyDown(Engine::KeyCode::Escape))
        CSEventTool::Send("ON_PHONE_KEY_PRESS", ObjectArray{std::string("esc")});
}

void GameLoader::OnAudioConfigurationChanged(bool deviceWasChanged) {
    CSEventTool::Send("ON_AUDIO_CHANGE", ObjectArray{deviceWasChanged});
}

// Pausing only stores the time; the event goes out on return with both times, so a listener can
// work out the length of the pause. A return without an earlier pause sends 0 as the first value.
void GameLoader::OnApplicationPause(bool paused) {
    if (paused) {
        lastPauseTime = Zentho::util::TimeCtrl::Instance().GetNowTime();
        return;
    }
    CSEventTool::Send("ON_APP_PAUSE_RETURN",
                      ObjectArray{lastPauseTime, Zentho::util::TimeCtrl::Instance().GetNowTime()});
}

void GameLoader::OnApplicationQuit() {
    if (LocalConfig::isQQPC) return;
    std::cout << "GameLoader: application quit" << std::endl;
    // Released before VerMgr, so the save below comes after the background download has been shut
    // down.
    SilentDownloadMgr::DisposeClass();
    // Entries a background download left for the delayed save are saved now, so a quick quit keeps them.
    VerMgr::Dispose();
    LocalConfig::gameLife = GameLifeType::QUIT_GAME;
}

void GameLoader::OnDestroy() {
    HomeMgr::SendQQBI(8);
    BaseMonoClass::OnDestroy();
    // A negative id means no listener is held. It is removed before Clean so that no audio change
    // reaches this component during teardown.
    if (audioHook_ >= 0) Engine::Application::RemoveHook(audioHook_);
    audioHook_ = -1;
    Clean();
}

}  // namespace Zentho::Sys
