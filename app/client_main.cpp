// Headless game client: resolves the data root, reads the configuration, starts the logger and the engine
// player with the persistent roots, runs for the asked number of frames or seconds and shuts down cleanly.

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/LuaStart.h"
#include "assets/AssetLoader2.h"
#include "assets/VerMgr.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/loop/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SafeFile.h"
#include "engine/platform/Screen.h"
#include "engine/render/ImageEffects.h"
#include "engine/resources/Resources.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LogWriter.h"
#include "foundation/LoggerHelper.h"
#include "foundation/SceneUtil.h"
#include "platform/HomeMgr.h"
#include "startup/GameLoader.h"

namespace fs = std::filesystem;
using Zentho::Sys::GameLoader;
using Zentho::Sys::LocalConfig;
using Zentho::util::LoggerHelper;

namespace {

constexpr const char* kUsage =
    "usage: zentho-client [--data-root DIR] [--package DIR] [--frames N | --seconds S]"
    " [id=OPENID key=KEY pfkey=PFKEY port=PORT]\n";

struct Options {
    std::optional<std::string> dataRoot;
    std::string package = "package";
    std::optional<long long> frames;
    std::optional<double> seconds;
};

std::atomic<bool> g_stop{false};

// The first signal ends the run after the frame; a second one, while the shutdown is still running,
// ends the process at once.
extern "C" void OnSignal(int sig) {
    if (g_stop.exchange(true)) ::_exit(128 + sig);
}

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

// The game hall's own launch arguments (read again by the hall edition from the process arguments): a
// value is non-empty and holds no blank or control byte (the open id goes into the hall's request line);
// the port, up to a comma, is 1-65535.
bool IsHallArgument(std::string_view a) {
    for (std::string_view p : {"id=", "key=", "pfkey=", "port="})
        if (a.starts_with(p)) return true;
    return false;
}

bool HallArgumentWellFormed(std::string_view a) {
    std::string_view v = a.substr(a.find('=') + 1);
    if (v.empty()) return false;
    for (unsigned char c : v)
        if (c <= 0x20 || c == 0x7F) return false;
    if (!a.starts_with("port=")) return true;
    unsigned port = 0;
    return ParseNumber(v.substr(0, v.find(',')), port) && port >= 1 && port <= 65535;
}

// Returns the options, or none after printing why they are wrong.
std::optional<Options> ParseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string_view name) -> std::optional<std::string_view> {
            if (i + 1 >= argc) {
                std::cerr << "zentho-client: " << name << " needs a value\n";
                return std::nullopt;
            }
            return std::string_view(argv[++i]);
        };
        // A missing value is one reason; a value that is there but wrong is another.
        if (a == "--data-root" || a == "--package") {
            auto v = value(a);
            if (!v) return std::nullopt;
            if (v->empty()) {
                std::cerr << "zentho-client: " << a << " wants a folder, not an empty name\n";
                return std::nullopt;
            }
            if (a == "--data-root")
                o.dataRoot = std::string(*v);
            else
                o.package = std::string(*v);
        } else if (a == "--frames") {
            auto v = value(a);
            if (!v) return std::nullopt;
            long long n = 0;
            if (!ParseNumber(*v, n) || n < 1) {
                std::cerr << "zentho-client: --frames wants a whole number of at least 1\n";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--seconds") {
            auto v = value(a);
            if (!v) return std::nullopt;
            double s = 0;
            // inf would never end the run; nan and negatives are no duration.
            if (!ParseNumber(*v, s) || !std::isfinite(s) || !(s > 0)) {
                std::cerr << "zentho-client: --seconds wants a positive number\n";
                return std::nullopt;
            }
            o.seconds = s;
        } else if (IsHallArgument(a)) {
            if (!HallArgumentWellFormed(a)) {
                std::cerr << "zentho-client: malformed hall argument " << a.substr(0, a.find('=') + 1)
                          << "\n";
                return std::nullopt;
            }
        } else {
            std::cerr << "zentho-client: unknown argument " << a << "\n";
            return std::nullopt;
        }
    }
    if (o.frames && o.seconds) {
        std::cerr << "zentho-client: give --frames or --seconds, not both\n";
        return std::nullopt;
    }
    return o;
}

// Ends the run after the asked frames or seconds, or on SIGINT/SIGTERM. The quit filters are the player's
// (the hall edition refuses a quit while no hall is there): a run limit or a signal does not ask them.
class RunLimit : public Engine::Component {
  public:
    std::optional<long long> frames;
    std::optional<double> seconds;
    void Update() override {
        bool done = g_stop.load() || (frames && Engine::Time::frameCount() >= *frames) ||
                    (seconds && Engine::Time::realtimeSinceStartup() >= *seconds);
        if (done && !asked_) {
            asked_ = true;
            Engine::Application::QuitNow();
        }
    }

  private:
    bool asked_ = false;
};

fs::path ExecutableDir(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    return exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    auto options = ParseArgs(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    std::error_code ec;
    fs::path package = fs::absolute(options->package, ec);
    if (!fs::is_directory(package / "builtin", ec)) {
        std::cerr << "zentho-client: no package at " << package.string() << " (missing builtin/)\n" << kUsage;
        return 2;
    }

    std::vector<std::string> args(argv, argv + argc);
    Engine::Application::SetCommandLine(args);
    Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxPlayer);
    Engine::Application::SetStreamingAssetsPath(package.string());
    // The desktop rule puts the data root beside the data folder: <exe dir>/LocalFile.
    Engine::Application::SetDataPath((ExecutableDir(argv[0]) / "zentho-client_Data").string());
    Engine::Resources::SetBuiltinFolder(package / "builtin");
    if (options->dataRoot) {
        // A data root that cannot be used is a bad argument: the run would have no log and no store.
        fs::path root = fs::absolute(*options->dataRoot, ec);
        std::string error;
        if (!Engine::SafeFile::MakeFolders(root, &error) || !fs::is_directory(root, ec)) {
            std::cerr << "zentho-client: cannot use --data-root " << root.string() << ": "
                      << (error.empty() ? "not a folder" : error) << "\n"
                      << kUsage;
            return 2;
        }
        Zentho::util::FileUtilNew::SetDataRootOverride(root.lexically_normal().string());
    }
    const std::string root = Zentho::util::FileUtilNew::GetPersisitPath();
    Engine::Application::SetPersistentDataPath(root);
    Engine::Screen::SetSleepTimeout(Engine::Screen::kNeverSleep);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    Engine::Player player;
    // Every frame the cameras render: their image filters and post-render hooks run (nothing is drawn).
    Engine::CameraRendering::enabled = true;

    // Release mode is known before the logger's first use, so its first lines follow it.
    bool configOk = GameLoader::ReadBaseConfig();
    configOk = GameLoader::ReadConfigOutside() && configOk;
    LocalConfig::gameLife = Zentho::Sys::GameLifeType::INIT;
    LocalConfig::gameIsQuit = false;

    LoggerHelper::Debug("zentho-client starting, data root " + root);
    LocalConfig::EnforceDeveloperSwitches();
    LoggerHelper::DeleteOTLog();
    LoggerHelper::Info("package " + package.string() + ", version " + LocalConfig::ver +
                       (LocalConfig::noDebug ? ", release log mode" : ", debug log mode"));
    if (!configOk) LoggerHelper::Error("configuration incomplete; running on defaults", false);

    Engine::SceneObject* boot = Engine::SceneObject::Create("ZenthoClient");
    Zentho::util::SceneUtil::AddToNoDestroySys(boot);
    auto* limit = boot->AddComponent<RunLimit>();
    limit->frames = options->frames;
    limit->seconds = options->seconds;
    Zentho::Sys::HomeMgr::Instance();
    Engine::PreferenceStore::OpenDefault();
    // The boot component reads the configuration again, walks the version-check steps and starts Lua.
    zentho_client::InstallLuaStart();
    // A laid-out package (one with a version list, or one whose list comes with the PC pack) gives its Lua
    // through the version database; a bare one keeps its plain lua/ folder.
    if (fs::exists(package / "ver_data.info", ec) || LocalConfig::downloadRes) {
        Zentho::Sys::AssetLoader2::InstallLuaServices();
    } else {
        LoggerHelper::Warning("the package has no version list: Lua comes from its lua/ folder", false);
    }
    // The screens, the touch control and the unpack probe come from the package's bundles through the asset
    // loader (the boot component's default).
    GameLoader::RunOnStart();
    boot->AddComponent<GameLoader>();

    std::int64_t frames = player.Run(30);

    LocalConfig::gameLife = Zentho::Sys::GameLifeType::QUIT_GAME;
    LoggerHelper::Info("zentho-client stopping after " + std::to_string(frames) + " frames");
    zentho_client::StopLua();
    Engine::PreferenceStore::Save();
    // A version entry waiting for its delayed save (a background download that just landed) is saved now.
    Zentho::Sys::VerMgr::Dispose();
    std::string logFile;
    bool logged = false;
    if (auto* w = LoggerHelper::logWriter()) {
        logFile = w->dayLogFile().string();
        logged = w->dayLogOpen();
    }
    LoggerHelper::Release();
    std::cout << "zentho-client: ran " << frames << " frames; "
              << (logged ? "log written to " : "no day log (refused or not opened): ") << logFile
              << std::endl;
    return Engine::Application::exitCode();
}
