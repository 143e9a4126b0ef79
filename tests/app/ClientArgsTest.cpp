#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int code;
    std::string err;
};

Outcome RunClient(const std::string& args) {
    const std::string cmd = std::string(ZENTHO_CLIENT_BIN) + " " + args + " 2>&1 >/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    Outcome r{-1, {}};
    if (!p) return r;
    std::array<char, 512> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.err.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(ClientArgs, SecondsThatNeverEndOrAreNoDurationAreRefusedWithTheUsageLine) {
    for (const char* bad : {"inf", "-inf", "nan", "-1", "0", "infinity", "1e999", "x"}) {
        SCOPED_TRACE(bad);
        const Outcome r = RunClient(std::string("--seconds ") + bad);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("usage: zentho-client"), std::string::npos) << r.err;
    }
}

// Each wrong start says one reason, then the usage line, and exits 2: a missing value, an empty folder
// name, and a data root that is a file or cannot be made (no run without its log and store).
TEST(ClientArgs, EachBadArgumentGivesOneReasonAndExitsTwo) {
    namespace fs = std::filesystem;
    const fs::path box = fs::temp_directory_path() / ("zentho-args-" + std::to_string(::getpid()));
    fs::remove_all(box);
    fs::create_directories(box);
    std::ofstream(box / "file") << "a file, not a folder";
    const std::string package = " --package " ZENTHO_SOURCE_DIR "/package --frames 1";
    struct Case {
        std::string args;
        const char* reason;
    } cases[] = {
        {"--frames", "--frames needs a value"},
        {"--seconds", "--seconds needs a value"},
        {"--data-root", "--data-root needs a value"},
        {"--data-root ''", "--data-root wants a folder"},
        {"--package ''", "--package wants a folder"},
        {"--data-root " + (box / "file").string() + package, "cannot use --data-root"},
        {"--data-root " + (box / "file" / "below").string() + package, "cannot use --data-root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = RunClient(c.args);
        EXPECT_EQ(r.code, 2);
        std::istringstream lines(r.err);
        std::vector<std::string> reasons;
        for (std::string l; std::getline(lines, l);)
            if (l.rfind("zentho-client: ", 0) == 0) reasons.push_back(l);
        ASSERT_EQ(reasons.size(), 1u) << r.err;
        EXPECT_NE(reasons[0].find(c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: zentho-client"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(box / "file" / "below"));
    fs::remove_all(box);
}

// The devserver refuses a CDN folder that is not there (it would answer 404 to every file) before it
// listens, so it ends by itself.
TEST(DevServerArgs, ACdnFolderThatIsNotThereIsRefused) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("zentho-cdn-file-" + std::to_string(::getpid()));
    std::ofstream(file) << "not a folder";
    for (const std::string& dir : {std::string("/nonexistent/zentho-cdn"), file.string()}) {
        SCOPED_TRACE(dir);
        const std::string cmd =
            "timeout -s KILL 120 " + std::string(ZENTHO_DEVSERVER_BIN) + " --cdn " + dir + " 2>&1 >/dev/null";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string err;
        std::array<char, 512> buf;
        for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) err.append(buf.data(), n);
        const int status = ::pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << err;
        EXPECT_NE(err.find("--cdn " + dir + " is no folder"), std::string::npos) << err;
    }
    fs::remove(file);
}

// A day log's name taken by a FIFO, a hard link to a file elsewhere or a device: the client neither blocks
// nor writes there; it runs its frames without the day log and says so.
TEST(ClientArgs, RunsWithoutTheDayLogWhenItsNameIsNoPlainFile) {
    namespace fs = std::filesystem;
    const fs::path box = fs::temp_directory_path() / ("zentho-daylog-" + std::to_string(::getpid()));
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d", &tm);
    struct Case {
        const char* what;
        std::function<bool(const fs::path& at, const fs::path& outside)> plant;
    };
    const std::vector<Case> cases = {
        {"FIFO", [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0644) == 0; }},
        {"hard link",
         [](const fs::path& at, const fs::path& out) {
             fs::create_hard_link(out, at);
             return true;
         }},
        {"device", [](const fs::path& at,
                      const fs::path&) { return ::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(box);
        fs::create_directories(box / "root" / "log");
        const fs::path outside = box / "outside.txt";
        std::ofstream(outside) << "outside bytes";
        const fs::path dayLog = box / "root" / "log" / (std::string("log_") + day + ".txt");
        ASSERT_TRUE(c.plant(dayLog, outside));
        // The kill is a hang guard only: a client that blocks on the name is stopped and fails the case.
        const std::string cmd = "timeout -s KILL 120 " + std::string(ZENTHO_CLIENT_BIN) + " --data-root " +
                                (box / "root").string() +
                                " --package " ZENTHO_SOURCE_DIR "/package --frames 3 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        std::array<char, 512> buf;
        for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
        const int status = ::pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        EXPECT_NE(out.find("no day log"), std::string::npos) << out;
        std::ifstream in(outside);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), "outside bytes");
    }
    fs::remove_all(box);
}

}  // namespace
