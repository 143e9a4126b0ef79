#pragma once
// Fixture of the bundle-loader tests: the asset fixture plus a Player on a fake clock, bundles built on
// the fly into the package's "AssetBundles/<platform>/ui/" folder, and a frame that runs the loader the way
// the facade does (engine frame, next-frame calls, loader step).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assets/AssetLoader2.h"
#include "assets/AssetsWeakMgr.h"
#include "assets/SubAssetLoader.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Log.h"
#include "engine/resources/BundleBuilder.h"
#include "runtime/CSEventTool.h"
#include "runtime/TimerManager2.h"
#include "tests/assets/AssetsTestSupport.h"

namespace assets_test {

struct DrainHost : Engine::Component {};

class LoaderTest : public AssetsTest {
  protected:
    void SetUp() override {
        AssetsTest::SetUp();
        Zentho::Sys::LocalConfig::useOutsideUI = false;
        Zentho::Sys::LocalConfig::useInsideUI = false;
        Zentho::Sys::LocalConfig::isPAD = false;
        Zentho::Sys::AssetLoader2::resEncryptKey.clear();
        Zentho::Sys::AssetLoader2::debugRes = false;
        Zentho::util::TimerManager2::Reset();
        player_ = std::make_unique<Engine::Player>(clock_);
        host_ = Engine::SceneObject::Create("host")->AddComponent<DrainHost>();
        engineLog_.clear();
        Engine::Log::SetSink([this](Engine::LogType, std::string_view m, std::string_view) {
            // Worker threads log too, and sinks run side by side.
            std::lock_guard lk(engineLogLock_);
            engineLog_.emplace_back(m);
        });
    }
    void TearDown() override {
        loader_.reset();
        Zentho::Sys::AssetLoader2::Dispose();
        Zentho::Sys::AssetsWeakMgr::DisposeClass();
        Zentho::util::TimerManager2::Reset();
        CSEventTool::Dispose();
        player_.reset();
        Engine::Log::ResetSink();
        AssetsTest::TearDown();
    }

    std::filesystem::path PkgBase() const {
        return package_ / "AssetBundles" / Zentho::Sys::VerHelper::Instance().GetPlatformFolder() / "ui";
    }
    void Put(const std::string& bundle, const Engine::BundleBuilder& b) {
        ASSERT_TRUE(b.Write(PkgBase() / bundle));
    }
    void PutManifest(const std::map<std::string, std::vector<std::string>>& deps) {
        WriteFile(PkgBase() / "ui", Engine::BundleBuilder::BuildManifest(deps));
    }
    static Engine::BundleBuilder Texts(std::initializer_list<const char*> names) {
        Engine::BundleBuilder b;
        for (const char* n : names) b.AddText(n, std::string("text of ") + n);
        return b;
    }

    // A loader on package paths (no version database).
    Zentho::Sys::SubAssetLoader& MakeLoader() {
        loader_ = std::make_unique<Zentho::Sys::SubAssetLoader>("ui");
        loader_->encryptPath = false;
        loader_->routineHost = host_;
        loader_->Initialize();
        return *loader_;
    }

    void Frame(double dt = 0.016) {
        clock_.AdvanceMs(static_cast<std::int64_t>(dt * 1000));
        player_->Step(dt);
        Zentho::util::TimerManager2::Tick();
        if (loader_) loader_->Update();
    }

    bool EngineLogged(const std::string& text) const {
        std::lock_guard lk(engineLogLock_);
        for (const auto& l : engineLog_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    // A callback that records (id tag, asset name or "none") into `calls_`.
    Zentho::Sys::LoadAssetCallback Recorder(std::string tag) {
        return Zentho::Sys::LoadAssetCallback([this, tag](Engine::Object* asset, const ObjectArray& args) {
            std::string arg = args.empty() ? "" : std::any_cast<std::string>(args[0]);
            calls_.push_back(tag + ":" + (asset ? asset->name() : "none") + ":" + arg);
        });
    }

    Engine::FakeClock clock_{0};
    std::unique_ptr<Engine::Player> player_;
    DrainHost* host_ = nullptr;
    std::unique_ptr<Zentho::Sys::SubAssetLoader> loader_;
    std::vector<std::string> calls_;
    mutable std::mutex engineLogLock_;
    std::vector<std::string> engineLog_;
};

}  // namespace assets_test
