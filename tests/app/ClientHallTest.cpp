// The hall editions run from the real program: the QQ hall's launch arguments are taken beside our own
// options, the hall's WebSocket connects to the loopback hall, and every run limit and signal ends the
// process although the QQ edition's quit filter refuses the player's quit while no hall said goodbye.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/HallWebSocket.h"
#include "tests/engine/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A hang guard only: a run that works ends within a few seconds.
constexpr auto kGiveUp = std::chrono::seconds(60);

bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kGiveUp;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A copy of the sample package whose "AppConfig" turns the channel layer and the given hall flags on.
fs::path HallPackage(const fs::path& dir, bool qq, bool q360) {
    const fs::path pkg = dir / "package";
    fs::create_directories(pkg);
    fs::copy(fs::path(ZENTHO_SOURCE_DIR) / "package" / "builtin", pkg / "builtin",
             fs::copy_options::recursive);
    fs::copy(fs::path(ZENTHO_SOURCE_DIR) / "package" / "lua", pkg / "lua", fs::copy_options::recursive);
    std::ifstream in(pkg / "builtin" / "AppConfig.txt");
    std::stringstream text;
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("useSDK ") || line.starts_with("isQQPC ") || line.starts_with("is360PC "))
            continue;
        text << line << "\n";
    }
    in.close();
    text << "useSDK true\nisQQPC " << (qq ? "true" : "false") << "\nis360PC " << (q360 ? "true" : "false")
         << "\n";
    std::ofstream(pkg / "builtin" / "AppConfig.txt", std::ios::trunc) << text.str();
    return pkg;
}

class Client {
  public:
    Client(const fs::path& dir, const std::vector<std::string>& args) : root_(dir / "root") {
        std::vector<std::string> all{ZENTHO_CLIENT_BIN, "--data-root", root_.string()};
        all.insert(all.end(), args.begin(), args.end());
        const std::string out = (dir / "client.out").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(out.c_str(), "a", stderr);
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Client() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The client has read its configuration (and set its signal handlers, which come first).
    bool Started() const { return fs::exists(root_ / "config" / "AppConfig.txt"); }
    void Signal(int sig) { ::kill(pid_, sig); }
    // The exit code, or none when it did not exit by itself before the hang guard.
    std::optional<int> Wait() {
        const bool ended = WaitFor([this] {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
            return status_.has_value();
        });
        if (!ended || !WIFEXITED(*status_)) return std::nullopt;
        return WEXITSTATUS(*status_);
    }

  private:
    fs::path root_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

TEST(ClientHall, EveryEditionStopsOnEachRunLimitAndSignalAndTheQQEditionWinsWhenBothAreSet) {
    struct Edition {
        const char* name;
        bool qq, q360;
        bool connectsToHall;  // only the QQ edition has the hall's WebSocket
    };
    const Edition editions[] = {
        {"QQ hall", true, false, true},
        {"360 hall", false, true, false},
        {"both flags", true, true, true},
    };
    struct Stop {
        const char* name;
        std::vector<std::string> limit;
        int signal;
    };
    const Stop stops[] = {
        {"--seconds 1", {"--seconds", "1"}, 0},
        {"--frames 20", {"--frames", "20"}, 0},
        {"SIGTERM", {}, SIGTERM},
        {"SIGINT", {}, SIGINT},
    };
    Engine::LoopbackHallServer hall;  // holds each connection until the client goes
    for (const auto& e : editions) {
        for (const auto& s : stops) {
            SCOPED_TRACE(std::string(e.name) + ", " + s.name);
            Engine::testing::TempDir dir;
            const fs::path pkg = HallPackage(dir.path(), e.qq, e.q360);
            const int before = hall.connections();
            std::vector<std::string> args{"--package", pkg.string(), "id=A",
                                          "key=B",     "pfkey=C",    "port=" + std::to_string(hall.port())};
            args.insert(args.end(), s.limit.begin(), s.limit.end());
            Client client(dir.path(), args);
            ASSERT_TRUE(WaitFor([&] { return client.Started(); }));
            if (e.connectsToHall) {
                ASSERT_TRUE(WaitFor([&] { return hall.connections() > before; }));
            }
            if (s.signal) client.Signal(s.signal);
            const auto code = client.Wait();
            ASSERT_TRUE(code.has_value()) << "still running";
            EXPECT_EQ(*code, 0);
            if (e.connectsToHall) {
                EXPECT_EQ(hall.lastTarget(), "/websocket/A");
            } else {
                EXPECT_EQ(hall.connections(), before);
            }
        }
    }
}

TEST(ClientHall, MalformedHallArgumentsAreRefusedWithTheUsageLine) {
    const std::vector<std::vector<std::string>> bad = {
        {"id="},        {"key="},       {"pfkey="},          {"port="},        {"port=0"},
        {"port=65536"}, {"port=12a"},   {"port=,5"},         {"id=a\r\nX: y"}, {"id=a b"},
        {"key=\x01"},   {"pfkey=a\tb"}, {"id=A", "port=-1"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args.back());
        Engine::testing::TempDir dir;
        std::vector<std::string> all{"--package", (fs::path(ZENTHO_SOURCE_DIR) / "package").string()};
        all.insert(all.end(), args.begin(), args.end());
        Client client(dir.path(), all);
        const auto code = client.Wait();
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 2);
        std::ifstream in(dir.path() / "client.out");
        std::stringstream err;
        err << in.rdbuf();
        EXPECT_NE(err.str().find("usage: zentho-client"), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find("unknown argument"), std::string::npos) << err.str();
    }
}

}  // namespace
