/*
 * Gives each start-up test its own temporary folder tree and clears the process-wide singletons,
 * static hooks and settings on both sides of the test, so that state does not leak between tests.
 * SetUp builds the folders and hooks the log. A test can then lay shipped bundles into a folder,
 * list them in the version table, and step the player until a condition holds. The log lines and
 * bus events gathered on the way live in members of the fixture, so TearDown detaches their
 * callbacks before those members are destroyed.
 */
#pragma once
// Fixture of the start-up tests: a fresh data root and package folder, the bus, configuration and version
// database reset around each test, a player on a fake clock, collected log lines and bus events.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <any>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "assets/VerMgr.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/resources/Bundle.h"
#include "engine/resources/BundleBuilder.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "startup/GameLoader.h"
#include "startup/IOSUnZipUI.h"
#include "startup/QQPCResDownloadUI.h"
#include "startup/ResUpdateUI.h"

namespace startup_test {

namespace fs = std::filesystem;

// The paths are empty until SetUp has run, so a derived fixture that overrides SetUp has to call
// this one before using base_, root_ or package_.
class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        // The process id keeps test processes running side by side apart, and the counter
        // separates tests within one process: process 4242 gets 4242-0, then 4242-1.
        base_ = fs::temp_directory_path() /
                ("zentho-startup-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // An earlier process may have had the same id and left its folder behind.
        fs::remove_all(base_);
        root_ = base_ / "data";
        package_ = base_ / "package";
        fs::create_directories(root_);
        fs::create_directories(package_ / "builtin");
        Zentho::util::FileUtilNew::ResetForTests();
        // Set after the reset, so that the reset cannot undo it.
        Zentho::util::FileUtilNew::SetDataRootOverride(root_.string());
        Engine::Application::SetStreamingAssetsPath(package_.string());
        Zentho::Sys::LocalConfig::ResetForTests();
        Zentho::Sys::GameLoader::saidStartWarnings.clear();
        Zentho::Sys::VerMgr::Dispose();
        CSEventTool::Dispose();
        // The callback holds this, so it must not outlive the fixture; TearDown clears it. The
        // lock allows lines to arrive from other threads.
        Zentho::util::LoggerHelper::OnLog = [this](const std::string& line, Zentho::util::LogLevel) {
            std::lock_guard lock(logMutex_);
            logLines_.push_back(line);
        };
    }
    void TearDown() override {
        CSEventTool::Dispose();
        Zentho::Sys::VerMgr::Dispose();
        Zentho::util::LoggerHelper::OnLog = nullptr;
        Zentho::Sys::LocalConfig::ResetForTests();
        // With an error code, a folder that cannot be deleted does not throw and fail a finished
        // test.
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    bool Logged(const std::string& text) {
        std::lock_guard lock(logMutex_);
        for (const auto& l : logLines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    // Records every delivery of `event`.
    std::vector<ObjectArray>& Record(const std::string& event) {
        // Adding other keys to a std::map does not move its entries, so both the returned
        // reference and the one held by the handler stay valid for the life of the fixture.
        auto& list = events_[event];
        CSEventTool::Add(event, [&list](const ObjectArray& a) { list.push_back(a); });
        return list;
    }

    // Steps the player (1/30 s of fake time per frame) until `done` or the bound; network peers need
    // real time, so each frame also yields a millisecond.
    bool StepUntil(const std::function<bool()>& done, int frames = 20000) {
        // The condition is tested before each step, so one that already holds costs no frame. The
        // default bound of 20000 frames is about 667 seconds of fake time.
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            player_.Step(1.0 / 30);
            CSEventTool::OnUpdate();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // Catches a condition that became true in the last frame.
        return done();
    }

    static std::string Md5(const std::string& s) {
        return Zentho::util::CommonUtil::Md5Sum(std::string_view(s));
    }
    // Produces a zlib stream, with header and checksum, not raw deflate data.
    static std::string Deflate(const std::string& s) {
        // n is the buffer's capacity going into compress and the real compressed length coming
        // out, hence the resize afterwards.
        uLongf n = compressBound(static_cast<uLong>(s.size()));
        std::string out(n, '\0');
        compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
                 static_cast<uLong>(s.size()));
        out.resize(n);
        return out;
    }
    static void Write(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes can be read back
        // as soon as Write returns.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A file that cannot be opened yields an empty string and no error.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A 32-hex id from a name.
    static std::string Id(const std::string& name) { return Md5("id:" + name); }

    // The repository's UI bundles (package/bundles/ui.json) built into `dir`; false with a failure added.
    static bool BuildShippedBundles(const fs::path& dir) {
        Zentho::Sys::ResUpdateUI::RegisterTypes();
        Zentho::Sys::IOSUnZipUI::RegisterTypes();
        Zentho::Sys::QQPCResDownloadUI::RegisterTypes();
        const std::string desc = Read(fs::path(ZENTHO_SOURCE_DIR) / "package" / "bundles" / "ui.json");
        std::string error;
        // ADD_FAILURE does not stop the test, so callers must check the result themselves.
        if (Engine::BundleBuilder::BuildFromJson(desc, {}, dir, &error)) return true;
        ADD_FAILURE() << error;
        return false;
    }
    // Lays the shipped bundles into the package (or `into`) by resource id, as `zentho-bundle layout` does.
    void LayOutShippedBundles(const fs::path& into = {}) {
        const fs::path built = base_ / "built";
        if (!BuildShippedBundles(built)) return;
        for (const char* name : {"ui", "prefab/versioncheck.vexa3d", "prefab/unzipcheck/versioncheck.vexa3d",
                                 "prefab/unzipcheck/qqtip.vexa3d", "prefab/unzipcheck/checkunzip.vexa3d",
                                 "prefab/unzipcheck/qqpcresdownloadui.vexa3d",
                                 "prefab/main/touchcontrol.vexa3d", "prefab/newplayersceneroot.vexa3d"}) {
            // The id is the hash of the name with "ui/" in front, so "ui" is hashed as "ui/ui".
            // The file goes into a subfolder named after the id's first hex digit.
            const std::string id = Md5(std::string("ui/") + name);
            Write((into.empty() ? package_ : into) / id.substr(0, 1) / id, Read(built / name));
        }
    }
    // Lists the laid-out shipped bundle files under `dir` (package or data root) in the version table at
    // `pos`.
    void RegisterShippedBundles(const fs::path& dir, Zentho::Sys::VerData::ResPos pos) {
        // The files must already be laid out under dir, because the hash and size are computed
        // from their bytes.
        auto vm = Zentho::Sys::VerMgr::Instance();
        vm->PrepareDb2();
        for (const char* name : {"ui", "prefab/versioncheck.vexa3d", "prefab/unzipcheck/versioncheck.vexa3d",
                                 "prefab/main/touchcontrol.vexa3d", "prefab/newplayersceneroot.vexa3d"}) {
            const std::string id = Md5(std::string("ui/") + name);
            const std::string bytes = Read(dir / id.substr(0, 1) / id);
            auto e = std::make_shared<Zentho::Sys::VerData>();
            e->FromStr(id + "," + Md5(bytes) + "," + std::to_string(bytes.size()) + ",3");
            // Set after FromStr, so that parsing the record cannot overwrite it.
            e->pos = pos;
            vm->UpdateVerDb(e);
        }
        vm->Save();
    }
    // A copy of a shipped screen, made as the asset loader's LoadUI makes it.
    Engine::SceneObject* ShippedScreen(const std::string& bundleName, const std::string& asset) {
        // Every call builds all the bundles again. A failed build is reported as a test failure,
        // but a bundle or asset that is not found only gives null, so the caller has to check.
        const fs::path built = base_ / "built";
        if (!BuildShippedBundles(built)) return nullptr;
        auto bundle = Engine::Bundle::Open((built / bundleName).string());
        if (!bundle) return nullptr;
        auto tmpl = std::dynamic_pointer_cast<Engine::SceneObject>(bundle->LoadAsset(asset, "GameObject"));
        if (!tmpl) return nullptr;
        // The copy is made while the bundle is still loaded; the unload comes after it.
        Engine::SceneObject* copy = Engine::Instantiate(*tmpl);
        bundle->Unload(true);
        return copy;
    }
    Engine::SceneObject* ShippedVersionCheck() {
        return ShippedScreen("prefab/versioncheck.vexa3d", "VersionCheck");
    }

    fs::path base_, root_, package_;
    Engine::FakeClock clock_{0};
    // Declared after clock_, which it is constructed with: members are built in declaration order
    // and destroyed in reverse.
    Engine::Player player_{clock_};
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
    std::map<std::string, std::vector<ObjectArray>> events_;
};

// T must be exactly the stored type, since any_cast does not convert: an int read as long throws
// bad_any_cast. An index past the end throws out_of_range.
template <class T>
T ArgAs(const ObjectArray& a, std::size_t i) {
    return std::any_cast<T>(a.at(i));
}

}  // namespace startup_test
