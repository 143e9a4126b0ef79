#pragma once
// Fixture of the Lua host tests: a Player on a fake clock with the client's pump, a temporary data root,
// the fake Android host, the package folder pointing at tests/ (so the module "X" is read from
// tests/lua/X.lua through "jar://"), and a LuaManager on its own scene object. Logged lines are collected
// for assertions.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/host/HostActivity.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferenceStore.h"
#include "foundation/AndroidUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LogWriter.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "runtime/CSUpdateMgr.h"
#include "runtime/TimeCtrl.h"
#include "runtime/TimerManager2.h"
#include "runtime/lua/LuaManager.h"
#include "runtime/lua/LuaUtil.h"

namespace lua_test {

inline std::string SourceDir() {
    const char* env = std::getenv("ZENTHO_SOURCE_DIR");
    return env ? env : ZENTHO_SOURCE_DIR;
}

class LuaHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("zentho-lua-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        Zentho::util::FileUtilNew::ResetForTests();
        Zentho::util::FileUtilNew::SetDataRootOverride(root_.string());
        Engine::Application::Reset();
        Engine::Application::SetStreamingAssetsPath(SourceDir() + "/tests");
        Engine::PreferenceStore::Reset();
        Engine::PreferenceStore::Open(root_ / "prefs.json");
        host_ = Engine::InstallFakeHost();
        Zentho::util::AndroidUtil::ResetForTests();
        Zentho::Sys::LocalConfig::gameLife = 0;
        Zentho::Sys::LocalConfig::isPAD = false;
        ZenthoLua::LuaUtil::services() = {};
        Zentho::util::LoggerHelper::OnLog = [this](const std::string& line, Zentho::util::LogLevel) {
            std::lock_guard lock(logMutex_);
            logLines_.push_back(line);
        };
        player_ = std::make_unique<Engine::Player>(clock_);
        Zentho::util::TimerManager2::Reset();
        // The client's own pump: bus queue, server clock, millisecond timers, in the engine frame.
        CSUpdateMgr::Instance()->Init();
        hostObject_ = Engine::SceneObject::Create("GameLoader");
        manager_ = hostObject_->AddComponent<ZenthoLua::LuaManager>();
    }

    void TearDown() override {
        if (manager_) manager_->Close();
        ZenthoLua::LuaManager::ClearInstance();
        CSUpdateMgr::DisposeClass();
        Zentho::util::TimerManager2::Reset();
        CSEventTool::Dispose();
        Zentho::util::TimeCtrl::DisposeClass();
        player_.reset();
        Zentho::util::LoggerHelper::OnLog = nullptr;
        Engine::PreferenceStore::Reset();
        Engine::HostActivity::SetCurrent(nullptr);
        // Lines still queued would make the log folders again after the root is gone.
        if (auto* w = Zentho::util::LoggerHelper::logWriter()) w->Flush();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // One frame as the client runs it: the engine frame advances the fake clock by dt once, and the
    // pump inside it runs the bus queue, the server clock and the millisecond timers.
    void Frame(double dt = 0.1) { player_->Step(dt); }

    bool Logged(const std::string& text) {
        std::lock_guard lock(logMutex_);
        for (const auto& l : logLines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    ZenthoBind::LuaState& lua() { return *manager_->lua(); }
    void Run(const std::string& code) { lua().DoString(code, "=test"); }
    double Number(const std::string& global) {
        lua_getglobal(lua().L(), global.c_str());
        double v = lua_tonumber(lua().L(), -1);
        lua_pop(lua().L(), 1);
        return v;
    }

    Engine::FakeClock clock_{0};
    std::unique_ptr<Engine::Player> player_;
    std::filesystem::path root_;
    std::shared_ptr<Engine::FakeHostActivity> host_;
    Engine::SceneObject* hostObject_ = nullptr;
    ZenthoLua::LuaManager* manager_ = nullptr;
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
};

}  // namespace lua_test
