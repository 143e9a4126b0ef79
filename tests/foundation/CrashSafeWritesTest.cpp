// Files the client writes whole or not at all: the seeded configuration copy and unpacked archive entries,
// checked against a child process killed at seeded random instants and against a disk that refuses bytes.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "UtilsTestSupport.h"
#include "engine/platform/Log.h"
#include "foundation/DownThread.h"
#include "foundation/SeededFile.h"
#include "tests/TestChild.h"

// POSIX leaves it to the program to declare this variable. RunAndKill copies it so that the child
// inherits the environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Zentho::util::DownThread;
using Zentho::util::ReadSeededFile;

const std::string kSeed = "noDebug false\nShowFPS true\n";

TEST(SeededFile, SeedsAMissingOrEmptyCopyAndKeepsAWrittenOne) {
    struct Case {
        const char* name;
        // nullopt means that no file exists, an empty string that a file of zero bytes does. Both
        // must end up seeded.
        std::optional<std::string> existing;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, kSeed},
        {"empty (a full disk's leftover)", std::string(), kSeed},
        {"written by the user", std::string("noDebug true\n"), "noDebug true\n"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        utils_test::TempDir dir;
        const fs::path file = dir.path() / "config" / "AppConfig.txt";
        if (tc.existing) utils_test::WriteFile(file, *tc.existing);
        EXPECT_EQ(ReadSeededFile(file, kSeed), tc.expected);
        EXPECT_EQ(utils_test::ReadFile(file), tc.expected);
        // The content goes through a sibling with ".tmp" added to its name, which must not be left
        // behind.
        EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    }
}

TEST(SeededFile, AFailedSeedIsLoggedUsedForThisRunAndRetriedNextStart) {
    utils_test::TempDir dir;
    // A regular file in place of the parent folder makes the write fail whatever rights the user
    // running the test has.
    utils_test::WriteFile(dir / "config", "a file where the folder should be");
    const fs::path file = dir.path() / "config" / "AppConfig.txt";
    Engine::LogCapture console;
    EXPECT_EQ(ReadSeededFile(file, kSeed), kSeed);
    EXPECT_EQ(console.Count(Engine::LogType::Error), 1u);
    // With the obstacle gone, the same call has to write the file; a failed attempt must not be
    // remembered.
    fs::remove(dir.path() / "config");
    EXPECT_EQ(ReadSeededFile(file, kSeed), kSeed);
    EXPECT_EQ(utils_test::ReadFile(file), kSeed);
}

std::string Fill(char c, size_t n) {
    return std::string(n, c);
}

// Large entries make each write take long enough for a random kill to land inside one. The seed is
// four times this size, 6,000,000 bytes.
constexpr size_t kEntryBytes = 1500000;
constexpr int kEntries = 6;

// The child half of the kill test: writes the same files over and over until it is killed.
ZENTHO_TEST_CHILD(CrashSafeWritesChild) {
    const char* mode = std::getenv("ZENTHO_KILL_CHILD_MODE");
    const char* where = std::getenv("ZENTHO_KILL_CHILD_DIR");
    // Returning is an ordinary exit, not a death by signal, so RunAndKill reports a child that was
    // started without its settings.
    if (!mode || !where) return 2;
    const fs::path dir = where;
    if (std::string(mode) == "seed") {
        const std::string seed = Fill('s', 4 * kEntryBytes);
        const fs::path file = dir / "config" / "AppConfig.txt";
        for (bool first = true;; first = false) {
            std::error_code ec;
            // A written copy is kept as it is, so without this removal only the first pass would
            // write anything.
            fs::remove(file, ec);
            ReadSeededFile(file, seed);
            // Signals the parent only after one whole pass, so the kill lands in steady work and
            // not in process start-up.
            if (first) utils_test::WriteFile(dir / "ready", "1");
        }
    }
    DownThread down;
    std::thread worker([&] { down.Down(); });
    for (bool first = true;; first = false) {
        // A new task is needed for each pass, since isReady of the previous one is already true
        // and would end the wait at once.
        auto t = std::make_shared<DownThread::ExtractTask>();
        t->name = (dir / "pack.zip").string();
        t->unpackDir = (dir / "out").string();
        down.AddExtractTask(t);
        while (!t->isReady) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (first) utils_test::WriteFile(dir / "ready", "1");
        std::error_code ec;
        // Clears the output so that the next pass creates the entries again under names that do
        // not exist yet.
        fs::remove_all(dir / "out", ec);
    }
}

// Starts this test program as the child, waits for its first whole pass, kills it at a random instant.
void RunAndKill(const std::string& mode, const fs::path& dir, std::mt19937& rng) {
    // A marker left by the previous child would end the wait below before the new child has done
    // anything.
    fs::remove(dir / "ready");
    const std::string modeEnv = "ZENTHO_KILL_CHILD_MODE=" + mode;
    const std::string dirEnv = "ZENTHO_KILL_CHILD_DIR=" + dir.string();
    const std::string childEnv = std::string(testchild::kVariable) + "=CrashSafeWritesChild";
    // The array holds bare pointers into environ and the three strings above, so those strings
    // must live until posix_spawn returns. The closing nullptr marks its end.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(modeEnv.c_str()));
    env.push_back(const_cast<char*>(dirEnv.c_str()));
    env.push_back(const_cast<char*>(childEnv.c_str()));
    env.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=CrashSafeWritesChild.WritesUntilKilled";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(dir / "ready") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Waits between 0 and 80 ms, which spreads the kills over different stages of a pass.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 80000)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // True only for a child ended by a signal. A failed ASSERT leaves just this helper, so the
    // calling test carries on with its next check.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";
}

TEST(CrashSafeWrites, NoFileUnderItsFinalNameIsPartialAfterAKill) {
    utils_test::TempDir dir;
    const std::string script = dir / "mk.py";
    utils_test::WriteFile(script,
                          "import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                          "    for i in range(" +
                              std::to_string(kEntries) +
                              "):\n"
                              "        z.writestr('d%d/e%d.bin' % (i % 2, i), chr(65 + i) * " +
                              std::to_string(kEntryBytes) + ")\n");
    ASSERT_EQ(std::system(("python3 '" + script + "' '" + (dir / "pack.zip") + "'").c_str()), 0);
    // The fixed seed repeats the same series of delays in each run; where in a write the kill
    // lands still varies with the machine.
    std::mt19937 rng(14);
    for (int kill = 0; kill < 8; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        RunAndKill("seed", dir.path(), rng);
        const fs::path seeded = dir.path() / "config" / "AppConfig.txt";
        // The file may rightly be absent, since the child removes it before each pass. If it is
        // there, it must have its full size.
        if (fs::exists(seeded)) {
            EXPECT_EQ(fs::file_size(seeded), 4 * kEntryBytes);
        }

        RunAndKill("unpack", dir.path(), rng);
        if (!fs::exists(dir.path() / "out")) continue;
        for (const auto& e : fs::recursive_directory_iterator(dir.path() / "out")) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || name.front() == '.') continue;  // a temporary name
            // The digit in the name tells the content: entry 3 is "e3.bin", filled with 'A' + 3 =
            // 'D'. This holds for single digits only, so kEntries must not exceed 10.
            const int i = name[1] - '0';
            const bool whole =
                utils_test::ReadFile(e.path().string()) == Fill(static_cast<char>('A' + i), kEntryBytes);
            EXPECT_TRUE(whole) << e.path();
        }
    }
}

// A disk that takes only part of an entry (a file-size limit stands in for a full disk): the unpack fails
// with its error line and leaves neither a torn file nor its temporary behind.
TEST(CrashSafeWrites, AnEntryTheDiskRefusesFailsTheUnpackAndLeavesNoFile) {
    utils_test::TempDir dir;
    utils_test::LogCapture log;
    const std::string script = dir / "mk.py";
    utils_test::WriteFile(script,
                          "import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                          "    z.writestr('big.bin', 'B' * 3000000)\n");
    ASSERT_EQ(std::system(("python3 '" + script + "' '" + (dir / "pack.zip") + "'").c_str()), 0);
    DownThread down;
    auto t = std::make_shared<DownThread::ExtractTask>();
    t->name = dir / "pack.zip";
    t->unpackDir = dir / "u";
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write that crosses the limit
    // returns an error, which the unpacker can handle.
    auto savedSig = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 1,048,576 bytes is less than the 3,000,000 of the entry, so the write fails part-way. Only
    // the soft limit is lowered, as it can be raised again without privileges.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::thread worker([&] { down.Down(); });
    down.AddExtractTask(t);
    while (!t->isReady) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The limit covers the whole process, so it is lifted before the checks and later tests write
    // files of their own.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSig);
    // Down runs until it is told to stop, so join would wait forever without this call.
    down.Stop();
    worker.join();
    EXPECT_FALSE(t->success);
    EXPECT_EQ(log.Count("unpack file error:"), 1u);
    EXPECT_FALSE(fs::exists(dir / "u/big.bin"));
    // The temporary lies beside the target, with a dot in front and ".unpack" behind the name.
    EXPECT_FALSE(fs::exists(dir / "u/.big.bin.unpack"));
}

}  // namespace
