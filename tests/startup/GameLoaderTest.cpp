// The boot component: branches and their markers, the branch screens run to the version check, SDK retries
// on the fake clock, the start failure, the QQ-edition quit filter and the wipe of the local store.

#include "StartupTestSupport.h"
#include "ZipTestSupport.h"
#include "app/devserver/DevServer.h"
#include "assets/AssetLoader2.h"
#include "engine/core/SceneObject.h"
#include "engine/input/GestureRecognizer.h"
#include "engine/input/Input.h"
#include "engine/media/MediaPlayer.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "foundation/LogWriter.h"
#include "runtime/CSUpdateMgr.h"
#include "scene/RoleInput.h"
#include "scene/VideoPlayCtrl.h"
#include "startup/CSEventMgr.h"
#include "startup/CSPHPCtrl.h"
#include "startup/GameLoader.h"
#include "startup/IOSUnZipUI.h"
#include "startup/QQPCResDownloadUI.h"
#include "startup/ResUpdateMgr.h"
#include "startup/ResUpdateUI.h"

namespace startup_test {
namespace {

using Zentho::Sys::GameLoader;
using Zentho::Sys::LocalConfig;
using Zentho::Sys::ResUpdateUI;

// Answers each SDK start with a scripted result, as the channel answers later on the main-thread queue.
struct FakeSdk {
    std::vector<bool> answers;  // the last one repeats
    int calls = 0;
    void Install() {
        GameLoader::sdkInit = [this] {
            bool ok = answers.empty() ? true : answers[std::min<std::size_t>(calls, answers.size() - 1)];
            ++calls;
            CSEventTool::SendMain("SDK_INIT_COMPLETE", ObjectArray{ok});
        };
    }
};

class GameLoaderTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        Engine::Resources::SetBuiltinFolder(package_ / "builtin");
        Write(package_ / "builtin" / "config.json", R"({"baseUrl":"http://127.0.0.1:1/serverlist"})");
        GameLoader::screenLoader = [this](const std::string& bundle,
                                          const std::string& asset) -> Engine::SceneObject* {
            loaded_.push_back(bundle);
            if (asset == "VersionCheck") return ShippedVersionCheck();
            if (asset == "NewPlayerSceneRoot" && probe_) return Engine::SceneObject::Create("probe");
            if (screens_ && (asset == "CheckUnZip" || asset == "QQPCResDownloadUI"))
                return ShippedScreen(bundle, asset);
            if (asset == "CheckUnZip" || asset == "QQPCResDownloadUI")
                return Engine::SceneObject::Create(asset);
            return nullptr;
        };
    }
    void TearDown() override {
        if (boot_) Engine::Object::DestroyImmediate(boot_);
        Zentho::Sys::ResUpdateMgr::DisposeClass();
        Zentho::Sys::CSEventMgr::DisposeClass();
        Zentho::Sys::CSPHPCtrl::DisposeClass();
        CSUpdateMgr::DisposeClass();
        player_.Step(0.01);
        GameLoader::screenLoader = nullptr;
        GameLoader::sdkInit = nullptr;
        GameLoader::qqQuit = false;
        if (GameLoader::TouchCtrl) Engine::Object::DestroyImmediate(GameLoader::TouchCtrl);
        GameLoader::TouchCtrl = nullptr;
        Zentho::util::LoggerHelper::Reopen();
        StartupTest::TearDown();
    }
    GameLoader* Boot(const std::string& appConfig) {
        LocalConfig::ResetForTests();
        Write(root_ / "config" / "AppConfig.txt", appConfig);
        boot_ = Engine::SceneObject::Create("GameRoot");
        auto* g = boot_->AddComponent<GameLoader>();
        player_.Step(1.0 / 30);
        return g;
    }

    Engine::SceneObject* boot_ = nullptr;
    std::vector<std::string> loaded_;
    bool probe_ = false;
    bool screens_ = false;
};

TEST_F(GameLoaderTest, BranchesAndMarkers) {
    // Both build flags: only the PC-pack branch runs.
    Boot("useSDK false\ndownloadRes true\nisUnzipRes true\n");
    EXPECT_EQ(loaded_, std::vector<std::string>{"prefab/unzipcheck/qqpcresdownloadui.vexa3d"});
    auto* g = boot_->GetComponent<GameLoader>();
    EXPECT_TRUE(g->isDownloadingRes);
    EXPECT_EQ(g->sdkInitResult, 1);  // recorded while the branch runs
    EXPECT_TRUE(g->MarkQQPCDone());  // the pack screen asks for it before it deletes the pack
    g->OnDownloadQQPCComplete();
    EXPECT_EQ(Read(root_ / "qqpc" / "qqpc.txt"), "1");
    EXPECT_EQ(loaded_.back(), "prefab/unzipcheck/versioncheck.vexa3d");
    EXPECT_TRUE(g->sdkInited);
    Engine::Object::DestroyImmediate(boot_);
    boot_ = nullptr;

    // The unpack branch: a differing marker wipes the store; an equal one goes straight to the screen.
    Write(package_ / "ver_data.info", "abc,v-00000002-x");
    Write(root_ / "unzip" / "unzip.txt", "old");
    Write(root_ / "a" / "file", "x");
    Write(root_ / "ver.ini", "x");
    loaded_.clear();
    g = Boot("useSDK false\nisUnzipRes true\n");
    EXPECT_EQ(loaded_, std::vector<std::string>{"prefab/unzipcheck/checkunzip.vexa3d"});
    EXPECT_FALSE(fs::exists(root_ / "a"));
    EXPECT_FALSE(fs::exists(root_ / "ver.ini"));
    g->OnUnZipResComplete();
    EXPECT_EQ(Read(root_ / "unzip" / "unzip.txt"), "abc,v-00000002-x");
    Engine::Object::DestroyImmediate(boot_);
    boot_ = nullptr;
    loaded_.clear();
    Boot("useSDK false\nisUnzipRes true\n");
    EXPECT_EQ(loaded_, std::vector<std::string>{"prefab/unzipcheck/versioncheck.vexa3d"});
}

TEST_F(GameLoaderTest, BranchScreensRunToTheVersionCheck) {
    screens_ = true;
    // The unpack screen copies and unpacks the package's archive into the data root.
    Write(package_ / "ver_data.info", "abc,v-00000003-x");
    zip_test::MakeZip(base_.string(), (package_ / "res0.zip").string(), {"a/abc=unpacked"});
    Write(package_ / "resZip.txt", "res0.zip,1\n");
    auto* g = Boot("useSDK false\nisUnzipRes true\n");
    ASSERT_NE(g->unZipUI, nullptr);
    ASSERT_TRUE(StepUntil([&] { return g->unZipUI == nullptr; }));
    EXPECT_EQ(Read(root_ / "a" / "abc"), "unpacked");
    EXPECT_FALSE(fs::exists(root_ / "res0.zip"));
    EXPECT_EQ(Read(root_ / "unzip" / "unzip.txt"), "abc,v-00000003-x");
    EXPECT_EQ(loaded_.back(), "prefab/unzipcheck/versioncheck.vexa3d");
    EXPECT_TRUE(g->sdkInited);
    Engine::Object::DestroyImmediate(boot_);
    boot_ = nullptr;

    // The pack screen asks the devserver for the URL list, plays the opening video, downloads the pack and
    // unpacks it into the package folder.
    Zentho::devserver::HttpPeer peer("");
    const uint16_t port = peer.Listen(0);
    ASSERT_NE(port, 0);
    zip_test::MakeZip(base_.string(), (base_ / "pack.zip").string(), {"b/bcd=from the pack", "c/cde=also"});
    ASSERT_TRUE(peer.ServePack((base_ / "pack.zip").string()));
    Write(package_ / "builtin" / "config.json",
          R"({"baseUrl":"http://127.0.0.1:)" + std::to_string(port) + R"(/serverlist"})");
    Write(package_ / "openCG.mp4", "video");
    loaded_.clear();
    g = Boot("useSDK false\ndownloadRes true\n");
    ASSERT_NE(g->qqResUI, nullptr);
    ASSERT_NE(g->qqResUI->ctrl.get(), nullptr);
    Engine::WeakRef<Engine::MediaPlayer> player = g->qqResUI->ctrl.get()->mediaPlayer;
    std::vector<std::string> calls;
    ASSERT_TRUE(StepUntil([&] {
        if (auto* p = player.get()) calls = p->calls();
        return g->qqResUI == nullptr;
    }));  // the default bound: every unpacked file is synced, which a busy disk makes slow
    EXPECT_EQ(Read(package_ / "b" / "bcd"), "from the pack");
    EXPECT_FALSE(fs::exists(package_ / "pack.zip"));
    EXPECT_EQ(Read(root_ / "qqpc" / "qqpc.txt"), "1");
    EXPECT_EQ(peer.PackRanges(), std::vector<std::string>{""});
    EXPECT_EQ(loaded_.back(), "prefab/versioncheck.vexa3d");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Open " + (package_ / "openCG.mp4").string()),
              calls.end());
    peer.Stop();
}

TEST_F(GameLoaderTest, TheScreenComesFromThePackageThroughTheAssetLoader) {
    GameLoader::screenLoader = nullptr;
    LayOutShippedBundles();
    auto picture = Engine::Texture::Create(4, 2)->EncodeToPNG();
    Write(package_ / "texture" / "loadingUI" / "beijing1.jpg", std::string(picture.begin(), picture.end()));
    auto* g = Boot("useSDK false\nisQQPC true\n");
    ASSERT_NE(g->versionCheckGo, nullptr);
    ASSERT_NE(g->resUpdateUI, nullptr);
    EXPECT_EQ(g->versionCheckGo->name(), "VersionCheck(Clone)");
    auto* camera = g->versionCheckGo->GetComponentInChildren<Engine::Camera>(true);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->depth, 10.f);
    EXPECT_NE(g->resUpdateUI->tipsBox, nullptr);
    // Only the copy runs: the bundle's template stays dormant and answers nothing.
    player_.Step(1.0 / 30);
    EXPECT_EQ(CSEventTool::ListenerCount("RESUPDATE_RESULT"), 1u);
    EXPECT_EQ(CSEventTool::ListenerCount("GET_ALL_URL_COMPLETE"), 1u);
    // Its start shows the background picture from the package and, in the QQ edition, the hall's hint.
    ASSERT_TRUE(g->resUpdateUI->bg1->sprite);
    EXPECT_EQ(g->resUpdateUI->bg1->sprite->texture()->width(), 4);
    EXPECT_NE(Engine::SceneObject::Find("qqtip(Clone)"), nullptr);
}

TEST_F(GameLoaderTest, BranchScreensComeFromTheirBundlesInThePackage) {
    // Both screens ship in the package folder only, and come through the asset loader. The unpack build's
    // first start wipes a previous store (leaving an empty table) before its screen loads.
    GameLoader::screenLoader = nullptr;
    LayOutShippedBundles(package_);
    Write(package_ / "ver_data.info", "abc,v-00000002-x");
    Write(package_ / "resZip.txt", "res0.zip,1\n");
    zip_test::MakeZip(base_.string(), (package_ / "res0.zip").string(), {"a/abc=unpacked"});
    Write(root_ / "unzip" / "unzip.txt", "old");
    Write(root_ / "ver.ini", "x");
    auto* g = Boot("useSDK false\nisUnzipRes true\n");
    ASSERT_NE(g->unZipUI, nullptr);
    EXPECT_EQ(g->unZipUI->name(), "CheckUnZip(Clone)");
    auto* unzip = g->unZipUI->GetComponent<Zentho::Sys::IOSUnZipUI>();
    ASSERT_NE(unzip, nullptr);
    ASSERT_NE(unzip->okTxt, nullptr);
    ASSERT_NE(unzip->slider, nullptr);
    EXPECT_EQ(unzip->okTxt->transform()->root(), g->unZipUI->transform());
    ASSERT_TRUE(StepUntil([&] { return g->unZipUI == nullptr; }));
    EXPECT_EQ(Read(root_ / "a" / "abc"), "unpacked");
    ASSERT_NE(g->versionCheckGo, nullptr);
    Engine::Object::DestroyImmediate(boot_);
    boot_ = nullptr;
    // A new process: no table, no loader.
    Zentho::Sys::VerMgr::Dispose();
    Zentho::Sys::AssetLoader2::Dispose();

    g = Boot("useSDK false\ndownloadRes true\n");
    ASSERT_NE(g->qqResUIGo, nullptr);
    EXPECT_EQ(g->qqResUIGo->name(), "QQPCResDownloadUI(Clone)");
    ASSERT_NE(g->qqResUI, nullptr);
    auto* ctrl = g->qqResUI->ctrl.get();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_NE(ctrl->mediaPlayer.get(), nullptr);
    EXPECT_EQ(ctrl->transform()->root(), g->qqResUIGo->transform());
    ASSERT_NE(g->qqResUI->tipTxt, nullptr);
    EXPECT_EQ(g->qqResUI->tipTxt->transform()->root(), g->qqResUIGo->transform());
}

TEST_F(GameLoaderTest, AfterTheUnpackTheScreenComesFromTheUnpackedStore) {
    // First start of an unpack build: the wipe leaves an empty version table; the archives then lay the
    // bundles into the data root, where the screen must be found.
    // As the client does: the unpack screen is built in code, the rest comes through the asset loader.
    Zentho::Sys::AssetLoader2::Dispose();
    GameLoader::screenLoader = [](const std::string& bundle, const std::string& asset) {
        if (asset == "CheckUnZip") return Engine::SceneObject::Create(asset);
        return Zentho::Sys::AssetLoader2::Instance()->LoadUI(bundle, asset, "GameObject");
    };
    Write(package_ / "ver_data.info", "abc,v-00000002-x");
    auto* g = Boot("useSDK false\nisUnzipRes true\n");
    EXPECT_TRUE(g->isUnzipResing);
    LayOutShippedBundles(root_);
    g->OnUnZipResComplete();
    ASSERT_NE(g->versionCheckGo, nullptr);
    EXPECT_EQ(g->versionCheckGo->name(), "VersionCheck(Clone)");
    EXPECT_NE(g->resUpdateUI, nullptr);
}

TEST_F(GameLoaderTest, EscapeDownsAndAudioChangesAreForwarded) {
    auto& keys = Record("ON_PHONE_KEY_PRESS");
    auto& audio = Record("ON_AUDIO_CHANGE");
    Boot("useSDK false\n");
    Engine::InputFrame held;
    held.keys = {Engine::KeyCode::Escape};
    for (int i = 0; i < 3; ++i) Engine::Input::Queue(held);  // held three frames, then released
    Engine::Input::Key(Engine::KeyCode::Escape);
    for (int i = 0; i < 6; ++i) player_.Step(1.0 / 30);
    ASSERT_EQ(keys.size(), 1u);  // once per press, not per held frame
    EXPECT_EQ(ArgAs<std::string>(keys[0], 0), "esc");
    Engine::InputFrame none;
    Engine::Input::Queue(none);
    Engine::Input::Key(Engine::KeyCode::Escape);
    for (int i = 0; i < 3; ++i) player_.Step(1.0 / 30);
    EXPECT_EQ(keys.size(), 2u);

    Engine::Application::RaiseAudioConfigurationChanged(true);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_TRUE(ArgAs<bool>(audio[0], 0));
    Engine::Object::DestroyImmediate(boot_);
    boot_ = nullptr;
    Engine::Application::RaiseAudioConfigurationChanged(false);  // unsubscribed with the component
    EXPECT_EQ(audio.size(), 1u);
}

TEST_F(GameLoaderTest, SdkFailuresRetryFourTimesThenAsk) {
    FakeSdk first;
    auto* sdk = &first;
    sdk->answers = {false};
    sdk->Install();
    auto* g = Boot("useSDK true\n");
    for (int i = 0; i < 30 * 12; ++i) {
        player_.Step(1.0 / 30);
        CSEventTool::OnUpdate();
    }
    EXPECT_EQ(sdk->calls, 5);
    ASSERT_NE(g->resUpdateUI, nullptr);
    EXPECT_TRUE(g->resUpdateUI->tipsBox->shown());
    EXPECT_EQ(g->resUpdateUI->tipsBox->contentText->text, "网络异常，请重新启动游戏");

    // A success at the third attempt starts the screen's URL request and shows no box.
    Engine::Object::DestroyImmediate(boot_);
    boot_ = nullptr;
    FakeSdk second;
    sdk = &second;
    sdk->answers = {false, false, true};
    sdk->Install();
    g = Boot("useSDK true\n");
    for (int i = 0; i < 30 * 12; ++i) {
        player_.Step(1.0 / 30);
        CSEventTool::OnUpdate();
    }
    EXPECT_EQ(sdk->calls, 3);
    EXPECT_TRUE(g->sdkInited);
    EXPECT_NE(g->resUpdateUI->tipsBox->contentText->text, "网络异常，请重新启动游戏");
}

TEST_F(GameLoaderTest, AStartFailureAnswers999) {
    auto* g = Boot("useSDK false\nisUnzipRes true\n");
    auto& results = Record("RESUPDATE_RESULT");
    g->StartGame();  // no probe bundle
    CSEventTool::OnUpdate();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(ArgAs<std::int32_t>(results[0], 0), 999);
    EXPECT_FALSE(ArgAs<bool>(results[0], 1));
    EXPECT_EQ(ArgAs<std::string>(results[0], 2), "解压失败，读取资源失败");
}

TEST_F(GameLoaderTest, TheUnpackProbeIsLoadedAsABundle) {
    // An unpack build: the bundles lie in the data root once the archives are unpacked.
    GameLoader::screenLoader = nullptr;
    const std::string probe = Md5("ui/prefab/newplayersceneroot.vexa3d");
    struct Case {
        const char* name;
        bool garble;
        bool fails;
    } cases[] = {{"bundle", false, false}, {"text", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* g = Boot("useSDK false\nisUnzipRes true\n");
        LayOutShippedBundles(root_);
        if (c.garble) Write(root_ / probe.substr(0, 1) / probe, "new player scene root\n");
        RegisterShippedBundles(root_, Zentho::Sys::VerData::ResPos::LOCAL);
        auto& results = Record("RESUPDATE_RESULT");
        results.clear();
        g->StartGame();
        CSEventTool::OnUpdate();
        bool failed999 = false;
        for (const auto& r : results)
            failed999 = failed999 || (ArgAs<std::int32_t>(r, 0) == 999 &&
                                      ArgAs<std::string>(r, 2) == "解压失败，读取资源失败");
        EXPECT_EQ(failed999, c.fails);
        // The background downloader is set up before the probe, whatever it finds.
        EXPECT_EQ(CSEventTool::ListenerCount("CHECK_SILENT_DOWNLOAD"), 1u);
        Engine::Object::DestroyImmediate(boot_);
        boot_ = nullptr;
        Zentho::Sys::AssetLoader2::Dispose();
    }
}

TEST_F(GameLoaderTest, TheTouchControlIsAttachedOnceAcrossARestart) {
    GameLoader::screenLoader = nullptr;
    LayOutShippedBundles();
    auto* g = Boot("useSDK false\n");
    RegisterShippedBundles(package_, Zentho::Sys::VerData::ResPos::ORIG);
    g->StartGame();
    ASSERT_TRUE(StepUntil([] { return GameLoader::TouchCtrl != nullptr; }, 300));
    Engine::SceneObject* touch = GameLoader::TouchCtrl;
    auto* recognizer = touch->GetComponent<Engine::GestureRecognizer>();
    ASSERT_NE(recognizer, nullptr);
    // The input subscribed to the recogniser that came after it.
    EXPECT_GT(recognizer->subscriberCount(Engine::GestureRecognizer::Kind::SimpleTap), 0u);
    g->OnCheckHotVerReady();  // the restart after a login-time update
    StepUntil([] { return false; }, 10);
    EXPECT_EQ(boot_->GetComponents<Zentho::RoleInput>().size(), 1u);
    EXPECT_EQ(GameLoader::TouchCtrl, touch);
    EXPECT_FALSE(Logged("no touch control"));
}

TEST_F(GameLoaderTest, WithoutTheTouchTemplateTheGameGoesOnWithAnErrorLine) {
    GameLoader::screenLoader = nullptr;
    LayOutShippedBundles();
    auto* g = Boot("useSDK false\n");
    RegisterShippedBundles(package_, Zentho::Sys::VerData::ResPos::ORIG);
    const std::string id = Md5("ui/prefab/main/touchcontrol.vexa3d");
    Write(package_ / id.substr(0, 1) / id, "not a bundle");
    auto& silent = Record("CHECK_SILENT_DOWNLOAD");
    g->StartGame();
    EXPECT_TRUE(StepUntil([&] { return Logged("no touch control"); }, 300));
    EXPECT_EQ(GameLoader::TouchCtrl, nullptr);
    EXPECT_NE(boot_->GetComponent<Zentho::RoleInput>(), nullptr);
    EXPECT_EQ(silent.size(), 1u);  // the start went on
}

TEST_F(GameLoaderTest, TheRestartedGameLogsToTheDayFile) {
    using Zentho::util::LoggerHelper;
    auto* g = Boot("useSDK false\n");
    g->OnCheckHotVerReady();             // the restart after a login-time update
    StepUntil([] { return false; }, 5);  // the restarted Lua start runs (and fails: no script here)
    const std::string after = "after the restart " + std::to_string(::getpid());
    LoggerHelper::Error(after, false);
    Zentho::util::LogWriter* w = LoggerHelper::logWriter();
    ASSERT_NE(w, nullptr);
    w->Flush();
    const std::string day = Read(w->dayLogFile());
    EXPECT_NE(day.find("LuaGameStart failed"), std::string::npos);
    EXPECT_NE(day.find(after), std::string::npos);
}

TEST_F(GameLoaderTest, HotUpdateRestartsLeaveNoThreadBehind) {
    auto threads = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task")) ++n;
        return n;
    };
    auto* g = Boot("useSDK false\n");
    g->OnCheckHotVerReady();  // the first restart may start what every later one reuses
    StepUntil([] { return false; }, 5);
    const std::size_t before = threads();
    for (int i = 0; i < 8; ++i) {
        g->OnCheckHotVerReady();
        StepUntil([] { return false; }, 5);
    }
    EXPECT_LE(threads(), before);
}

TEST_F(GameLoaderTest, AQuitSavesTheEntriesWaitingForTheDelayedSave) {
    auto* g = Boot("useSDK false\n");
    auto vm = Zentho::Sys::VerMgr::Instance();
    vm->PrepareDb2();
    auto e = std::make_shared<Zentho::Sys::VerData>();
    ASSERT_TRUE(e->FromStr(Id("fetched") + "," + Md5("b") + ",1,7"));
    e->pos = Zentho::Sys::VerData::ResPos::LOCAL;  // as the background downloader records a bundle
    vm->WriteVerDb(e);
    ASSERT_NE(vm->writeTimer(), -1);
    g->OnApplicationQuit();
    Zentho::Sys::VerMgr fresh;  // reads the files only
    fresh.PrepareDb2();
    auto saved = fresh.GetVerDataById(Id("fetched"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->pos, Zentho::Sys::VerData::ResPos::LOCAL);
}

TEST_F(GameLoaderTest, QQEditionQuitFilter) {
    auto& tips = Record("QQ_QUIT_TIP");
    EXPECT_TRUE(GameLoader::WantsToQuit());  // other editions always pass
    LocalConfig::isQQPC = true;
    EXPECT_FALSE(GameLoader::WantsToQuit());
    EXPECT_EQ(tips.size(), 1u);
    GameLoader::qqQuit = true;
    EXPECT_TRUE(GameLoader::WantsToQuit());
    EXPECT_FALSE(GameLoader::WantsToQuit());  // passes once
}

TEST_F(GameLoaderTest, WipeOfTheLocalStore) {
    for (const char* d : {"0", "9", "a", "f", "cdn", "config", "unzip", "res", "log"})
        Write(root_ / d / "x", "x");
    for (const char* f : {"ver.ini", "vertemp.ini", "ver_data.dat", "ver_data.info", "keep.txt"})
        Write(root_ / f, "x");
    GameLoader::DelLocalFileFolder();
    for (const char* gone : {"0", "9", "a", "f", "cdn", "config", "unzip", "ver.ini", "vertemp.ini",
                             "ver_data.dat", "ver_data.info"})
        EXPECT_FALSE(fs::exists(root_ / gone)) << gone;
    for (const char* kept : {"res", "log", "keep.txt"}) EXPECT_TRUE(fs::exists(root_ / kept)) << kept;
    EXPECT_EQ(Zentho::Sys::VerMgr::Instance()->GetVerDataCount(), 0);
}

}  // namespace
}  // namespace startup_test
