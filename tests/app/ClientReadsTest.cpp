// Files planted in the data root at the names the client reads at start (a FIFO, a link to /dev/zero, a
// folder) never hang the real program nor make it read without a bound: each is refused with one line and
// the run ends at its `--seconds`. The package is the sample laid out as `make run` lays it out, the CDN and
// URL list served by the devserver on loopback.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

int Sh(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ClientReads : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        box_ = fs::temp_directory_path() / ("zentho-reads-" + std::to_string(::getpid()));
        fs::remove_all(box_);
        const fs::path src = fs::path(ZENTHO_SOURCE_DIR);
        fs::create_directories(box_ / "src" / "v1" / "lua");
        fs::copy(src / "package", box_ / "pkg", fs::copy_options::recursive);
        fs::remove_all(box_ / "pkg" / "bundles");
        fs::copy(src / "package" / "lua" / "LuaGameStart.lua", box_ / "src" / "v1" / "lua");
        const std::string bundle = ZENTHO_BUNDLE_BIN;
        ASSERT_EQ(Sh(bundle + " " + (src / "package" / "bundles" / "ui.json").string() + " " +
                     (box_ / "src" / "v1" / "ui").string() + " >/dev/null"),
                  0);
        for (const char* out : {"pkg", "cdn"})
            ASSERT_EQ(Sh(bundle + " layout " + (box_ / "src" / "v1").string() + " " + (box_ / out).string() +
                         " v-00000001-reads >/dev/null"),
                      0);
        const std::string ports = (box_ / "ports").string();
        server_ = ::fork();
        if (server_ == 0) {
            std::freopen(ports.c_str(), "w", stdout);
            ::execl(ZENTHO_DEVSERVER_BIN, ZENTHO_DEVSERVER_BIN, "--cdn", (box_ / "cdn").c_str(), nullptr);
            ::_exit(127);
        }
        // A hang guard only: the devserver prints its ports at once.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string http;
        while (http.empty() && std::chrono::steady_clock::now() < until) {
            std::istringstream lines(ReadText(ports));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("http ", 0) == 0) http = line.substr(5);
            if (http.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(http.empty()) << "the devserver did not start";
        std::ofstream(box_ / "pkg" / "builtin" / "config.json", std::ios::trunc)
            << "{\n  \"baseUrl\": \"http://127.0.0.1:" << http << "/serverlist\"\n}\n";
    }
    static void TearDownTestSuite() {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        fs::remove_all(box_);
    }

    struct Outcome {
        int code = -1;
        std::string out;
        long maxRssKb = 0;  // the largest child waited for so far
    };
    // The real client on a data root of its own for `--seconds 4`; the kill is a hang guard only.
    static Outcome Run(const fs::path& root) {
        const std::string cmd = "timeout -s KILL 120 " + std::string(ZENTHO_CLIENT_BIN) + " --data-root " +
                                root.string() + " --package " + (box_ / "pkg").string() + " --seconds 4 2>&1";
        Outcome r;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        std::array<char, 4096> buf;
        for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) r.out.append(buf.data(), n);
        const int status = ::pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        rusage ru{};
        ::getrusage(RUSAGE_CHILDREN, &ru);
        r.maxRssKb = ru.ru_maxrss;
        return r;
    }

    static inline fs::path box_;
    static inline pid_t server_ = -1;
};

TEST_F(ClientReads, WhatIsPlantedAtAStartFileIsRefusedAndTheRunEnds) {
    struct Case {
        const char* what;
        const char* name;  // below the data root
        std::function<bool(const fs::path&)> plant;
        std::vector<std::string> lines;  // each in the output
    };
    auto fifo = [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; };
    auto zero = [](const fs::path& p) {
        fs::create_symlink("/dev/zero", p);
        return true;
    };
    auto folder = [](const fs::path& p) { return fs::create_directory(p); };
    const std::vector<Case> cases = {
        {"a FIFO at the preferences", "prefs.json", fifo, {"prefs.json is not a regular file: not read"}},
        {"a FIFO at the configuration",
         "config/AppConfig.txt",
         fifo,
         {"AppConfig.txt is not a regular file: not read"}},
        {"a FIFO at the version table",
         "ver.ini",
         fifo,
         {"RESUPDATE_RESULT 1 failed ver db error:", "ver.ini is not a regular file: not read"}},
        {"a FIFO at the version journal",
         "vertemp.ini",
         fifo,
         {"vertemp.ini is not a regular file: not read"}},
        {"/dev/zero at the preferences",
         "prefs.json",
         zero,
         {"prefs.json is a link: not followed for reading"}},
        {"/dev/zero at the configuration",
         "config/AppConfig.txt",
         zero,
         {"AppConfig.txt is a link: not followed for reading"}},
        {"a folder at the version table",
         "ver.ini",
         folder,
         {"RESUPDATE_RESULT 1 failed ver db error:", "ver.ini is a folder: not read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = box_ / "root";
        fs::remove_all(root);
        fs::create_directories((root / c.name).parent_path());
        ASSERT_TRUE(c.plant(root / c.name));
        const Outcome r = Run(root);
        EXPECT_EQ(r.code, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
        for (const auto& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line;
        // Nothing near the 2 GB an unbounded read of /dev/zero takes (the client itself runs in ~0.3 GB).
        EXPECT_LT(r.maxRssKb, 1L << 20);
    }
    fs::remove_all(box_ / "root");
}

}  // namespace
