/*
 * Checks the static LoggerHelper front end: how a call turns level, caller and message into one
 * stamped line, and which of the OnLog hook, the day file, the console and the reporter then
 * receive it. Most tests read lines through the fixture's OnLog hook; others read the shared day
 * file back or watch the console with Engine::LogCapture. Levels, filter, running number, hook and
 * writer are process-wide, so the fixture resets the logger before and after each test. The day
 * file can hold lines of other runs, so texts searched there usually carry a unique marker. A test
 * that installs a fake clock, a reporter or another data root has to undo it before its locals go
 * away.
 */
#include "foundation/LoggerHelper.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "LoggerTestSupport.h"
#include "engine/loop/Clock.h"
#include "engine/platform/Log.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LogWriter.h"

namespace zt {

using Zentho::util::LogFilter;
using Zentho::util::LoggerHelper;
using Zentho::util::LogLevel;

// Calls made from here carry the caller text "zt.Caller.Run(): ".
struct Caller {
    static void Run(const std::function<void()>& f) { f(); }
    // The wrapper's own name ends up in the line, as in "zt.Caller.DebugStack(): ", so renaming
    // the namespace, the struct or a wrapper changes the expected texts.
    static void DebugStack(const std::string& m) { LoggerHelper::Debug(m, true); }
    static void Info(const std::string& m, bool stack) { LoggerHelper::Info(m, stack); }
    static void Warning(const std::string& m) { LoggerHelper::Warning(m); }
    static void Filtered(const char* filter, const std::string& m) {
        LoggerHelper::Debug(LogFilter{filter}, m);
    }
    // This form names the source file instead of the type: "LoggerHelperTest.cpp.Frame():  sf",
    // with two blanks. Renaming the file would break the expectation.
    static void Frame(const std::string& m) { LoggerHelper::DebugStackFrame(m, 2); }
};

// A text no earlier run left in the shared day file.
std::string Marker(const std::string& name) {
    // Process id plus a steady clock count: "rm-info" becomes something like
    // "rm-info-4711-98765432", so a search cannot hit a line from an earlier run.
    return name + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

// One line as the hook received it. The level is the one passed along, which can differ from the
// one in the text: Critical2 writes [CRITICAL] but passes DEBUG.
struct Captured {
    std::string text;  // the line without its 23-character time stamp
    LogLevel level;
};

class LoggerHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zentho_logger_test::ResetLogger();
        // The lambda holds a pointer to this fixture, so it must not be called once the test
        // object is gone.
        LoggerHelper::OnLog = [this](const std::string& line, LogLevel level) {
            // Lines arrive on whichever thread logs, and one test logs from eight at once.
            std::lock_guard lock(mutex);
            // substr(23) throws on a shorter line, so such a line is kept whole.
            lines.push_back({line.size() >= 23 ? line.substr(23) : line, level});
            stamps.push_back(line.substr(0, 23));
        };
    }
    void TearDown() override { zentho_logger_test::ResetLogger(); }
    // Hands over the lines collected so far and leaves the list empty, so the next call returns
    // only newer ones. The stamps stay and pile up over the whole test.
    std::vector<Captured> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }

    // Guards both lists below.
    std::mutex mutex;
    std::vector<Captured> lines;
    std::vector<std::string> stamps;
};

TEST_F(LoggerHelperTest, ComposesEveryLevel) {
    struct Case {
        const char* name;
        std::function<void()> call;
        // A text ending in a line break has an empty stack part behind it.
        std::string text;  // expected line after the time stamp; "{n}" is the next running number
        LogLevel level;
        bool prefixOnly = false;  // the stack below the text varies by build
    };
    std::runtime_error boom("boom");
    // Holds an "outer" exception with "inner" nested in it. It is built once here and rethrown
    // inside its case, because Except takes an exception by reference.
    std::exception_ptr nested;
    try {
        try {
            throw std::runtime_error("inner");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (...) {
        nested = std::current_exception();
    }
    // Only plain Debug lines end in a running number; the filtered and stack-frame forms do not.
    // Engine messages get SYS_ names by type, and an assertion comes out as SYS_DEBUG.
    const Case cases[] = {
        {"plain debug", [] { LoggerHelper::Debug("hello"); }, " [DEBUG]: hello Index = {n}", LogLevel::DEBUG},
        {"debug with caller", [] { Caller::DebugStack("hi"); },
         " [DEBUG]: zt.Caller.DebugStack(): hi Index = {n}", LogLevel::DEBUG},
        {"number as message", [] { LoggerHelper::Debug(42); }, " [DEBUG]: 42 Index = {n}", LogLevel::DEBUG},
        {"filtered debug", [] { Caller::Filtered("net", "f"); }, " [DEBUG]: zt.Caller.Filtered(): f",
         LogLevel::DEBUG},
        {"stack frame", [] { Caller::Frame("sf"); }, " [DEBUG]: LoggerHelperTest.cpp.Frame():  sf",
         LogLevel::DEBUG},
        {"info", [] { Caller::Info("i", true); }, " [INFO]: zt.Caller.Info(): i", LogLevel::INFO},
        {"info without caller", [] { Caller::Info("i", false); }, " [INFO]: i", LogLevel::INFO},
        {"warning", [] { Caller::Warning("w"); }, " [WARNING]: zt.Caller.Warning(): w", LogLevel::WARNING},
        {"error without stack", [] { LoggerHelper::Error("e", false); }, " [ERROR]: e\n", LogLevel::ERROR},
        {"error with stack", [] { LoggerHelper::Error("e"); }, " [ERROR]: e\n", LogLevel::ERROR, true},
        {"critical", [] { LoggerHelper::Critical("c"); }, " [CRITICAL]: c\n", LogLevel::CRITICAL},
        {"critical2 at debug level", [] { LoggerHelper::Critical2("c"); }, " [CRITICAL]: c\n",
         LogLevel::DEBUG},
        {"except without message", [&] { LoggerHelper::Except(boom); }, " [EXCEPT]: boom",
         LogLevel::CRITICAL},
        {"except with message", [&] { LoggerHelper::Except(boom, "while loading"); },
         " [EXCEPT]: while loading\nboom", LogLevel::CRITICAL},
        {"except nested writes the outer message",
         [&] {
             try {
                 std::rethrow_exception(nested);
             } catch (const std::exception& e) {
                 LoggerHelper::Except(e);
             }
         },
         " [EXCEPT]: outer", LogLevel::CRITICAL},
        {"engine error", [] { LoggerHelper::ProcessExceptionReport("m", "stk", Engine::LogType::Error); },
         " [SYS_ERROR]: m\nstk", LogLevel::ERROR},
        {"engine assertion", [] { LoggerHelper::ProcessExceptionReport("m", "", Engine::LogType::Assert); },
         " [SYS_DEBUG]: m\n", LogLevel::DEBUG},
        {"engine warning", [] { LoggerHelper::ProcessExceptionReport("m", "", Engine::LogType::Warning); },
         " [SYS_WARNING]: m\n", LogLevel::WARNING},
        {"engine exception",
         [] { LoggerHelper::ProcessExceptionReport("m", "s", Engine::LogType::Exception); },
         " [SYS_EXCEPT]: m\ns", LogLevel::EXCEPT},
    };
    Engine::LogCapture console;  // keeps the echoes off stderr
    for (const Case& c : cases) {
        // index holds the last number given out, so the next Debug line carries one more. It is
        // read before the call, since the call may advance it.
        std::uint64_t next = LoggerHelper::index.load() + 1;
        c.call();
        auto got = Take();
        // Exactly one line per call; a second one would also shift the cases that follow.
        ASSERT_EQ(got.size(), 1u) << c.name;
        std::string want = c.text;
        if (auto at = want.find("{n}"); at != std::string::npos) want.replace(at, 3, std::to_string(next));
        // The stack's wording is not compared, only that something follows the fixed text.
        if (c.prefixOnly) {
            EXPECT_EQ(got[0].text.substr(0, want.size()), want) << c.name;
            EXPECT_GT(got[0].text.size(), want.size()) << c.name << ": the stack follows the text";
        } else {
            EXPECT_EQ(got[0].text, want) << c.name;
        }
        EXPECT_EQ(got[0].level, c.level) << c.name;
    }
    LoggerHelper::ProcessExceptionReport("plain", "", Engine::LogType::Log);
    EXPECT_TRUE(Take().empty()) << "plain engine messages are ignored";
    std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3})");
    // Take leaves the stamps in place, so this covers the lines of all the cases above.
    for (auto& s : stamps) EXPECT_TRUE(std::regex_match(s, stamp)) << s;
}

TEST_F(LoggerHelperTest, StampIsLocalTimeWithMilliseconds) {
    // Stamps are in local time, so the zone is pinned to make the expected hour hold on any
    // machine; tzset makes the C library pick up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-03-05 14:07:09.042 UTC
    Engine::FakeClock clock(0,
                            std::chrono::system_clock::time_point{std::chrono::milliseconds{1709647629042}});
    Engine::Clock::SetCurrent(&clock);
    LoggerHelper::Info("text", false);
    // The clock is a local object, so the global pointer is cleared before it goes out of scope.
    Engine::Clock::SetCurrent(nullptr);
    ASSERT_EQ(stamps.size(), 1u);
    // Putting the stamp back in front checks the join as well; 42 milliseconds must appear as the
    // padded ",042".
    EXPECT_EQ(stamps[0] + Take()[0].text, "2024-03-05 14:07:09,042 [INFO]: text");
}

TEST_F(LoggerHelperTest, DisabledDebugStillEchoesButWritesAndCountsNothing) {
    Engine::LogCapture console;
    // 63 & ~1 = 62 clears the debug bit and leaves the other five set.
    LoggerHelper::CurrentLogLevels = static_cast<LogLevel>(63 & ~1);
    std::uint64_t before = LoggerHelper::index.load();
    LoggerHelper::Debug("quiet");
    EXPECT_TRUE(Take().empty());
    // A suppressed line uses up no number, so the numbering has no gap when debug is switched on
    // again.
    EXPECT_EQ(LoggerHelper::index.load(), before);
    EXPECT_TRUE(console.Contains("quiet"));
    EXPECT_EQ(console.Count(Engine::LogType::Log), 1u);

    // Each level tests its own bit.
    const std::vector<std::pair<int, std::function<void()>>> gated = {
        {2, [] { LoggerHelper::Info("no info"); }},
        {4, [] { LoggerHelper::Warning("no warning"); }},
        {8, [] { LoggerHelper::Error("no error"); }},
    };
    for (const auto& [bit, write] : gated) {
        // Clears one bit at a time, for example 63 & ~4 = 59, so a missing line can be due only to
        // the bit under test.
        LoggerHelper::CurrentLogLevels = static_cast<LogLevel>(63 & ~bit);
        write();
        EXPECT_TRUE(Take().empty()) << "bit " << bit;
    }
}

TEST_F(LoggerHelperTest, FilterLetsOnlyItsOwnDebugThrough) {
    LoggerHelper::DebugFilterStr = "net";
    std::uint64_t before = LoggerHelper::index.load();
    Caller::Filtered("net", "a");
    Caller::Filtered("ui", "b");
    // Carries no filter name at all, and is held back while a filter is set.
    Caller::Frame("c");
    auto got = Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, " [DEBUG]: zt.Caller.Filtered(): a");
    EXPECT_EQ(LoggerHelper::index.load(), before) << "only the plain Debug advances the number";
}

// With no one else reading the lines, each leveled line goes to the file as it is composed; every kind of
// message keeps its text form there.
TEST_F(LoggerHelperTest, LeveledLinesOfEveryMessageKindReachTheFileWhole) {
    // Replaces the fixture's hook, so from here on Take would return nothing and the file is the
    // only witness.
    LoggerHelper::OnLog = nullptr;
    const std::string m = Marker("kinds");
    const std::string owned = m + "-owned";
    // The shortened view used below ends in the middle of owned, with "-owned" right behind it and
    // no terminator. Code that read it as a C string would write too much.
    const std::string_view view = owned;
    const char* pointer = owned.c_str();
    struct Case {
        std::function<void()> call;
        std::string line;  // after the time stamp
    };
    // The last two expected numbers, +1 and +2, are worked out while the table is built. They hold
    // only while those two cases are its only Debug calls and keep this order; another one added
    // before them would shift both.
    const Case cases[] = {
        {[&] { LoggerHelper::Info(owned, false); }, " [INFO]: " + owned},
        {[&] { LoggerHelper::Info(view.substr(0, m.size()), false); }, " [INFO]: " + m},
        {[&] { LoggerHelper::Info(pointer, false); }, " [INFO]: " + owned},
        {[&] { LoggerHelper::Warning(std::string(m) + "-temporary", false); },
         " [WARNING]: " + m + "-temporary"},
        {[] { LoggerHelper::Info("kinds-literal", false); }, " [INFO]: kinds-literal"},
        {[] { LoggerHelper::Info(-42, false); }, " [INFO]: -42"},
        {[] { LoggerHelper::Warning(true, false); }, " [WARNING]: True"},
        {[] { LoggerHelper::Info('k', false); }, " [INFO]: k"},
        {[&] { Caller::Info(owned + "-caller", true); }, " [INFO]: zt.Caller.Info(): " + owned + "-caller"},
        // The numbered lines of the table: their numbers are known now.
        {[&] { LoggerHelper::Debug(view.substr(0, m.size())); },
         " [DEBUG]: " + m + " Index = " + std::to_string(LoggerHelper::index.load() + 1)},
        {[&] { Caller::DebugStack(owned); }, " [DEBUG]: zt.Caller.DebugStack(): " + owned + " Index = " +
                                                 std::to_string(LoggerHelper::index.load() + 2)},
    };
    // Marks where this test's output begins, so the search skips what the file already held.
    const std::size_t before = zentho_logger_test::DayFile().size();
    {
        Engine::LogCapture quiet;
        for (const Case& c : cases) c.call();
    }
    // Other test programs may append to the same day file meanwhile: each line is looked for after the
    // one before it, whole (a time stamp in front, the line's end behind).
    const std::string file = zentho_logger_test::DayFile().substr(before);
    std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3})");
    std::size_t at = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Starting at the previous hit also checks the order, and the added line break makes sure
        // that nothing trails the text.
        const std::size_t found = file.find(cases[i].line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "case " << i << ": " << cases[i].line << "\nin\n" << file;
        ASSERT_GE(found, 23u) << "case " << i;
        EXPECT_TRUE(std::regex_match(file.substr(found - 23, 23), stamp)) << "case " << i;
        // The stamp takes the 23 characters before the hit, so it opens a line if it is at the
        // very start or has a line break in front, at found - 24.
        EXPECT_TRUE(found == 23 || file[found - 24] == '\n') << "case " << i;
        // Leaves the position on this line's break, where the next search begins.
        at = found + cases[i].line.size();
    }
}

TEST_F(LoggerHelperTest, ReleaseModeKeepsOnlyErrorClassLinesInTheFile) {
    Zentho::Sys::LocalConfig::noDebug = true;
    const std::string rmWarning = Marker("rm-warning"), rmInfo = Marker("rm-info"),
                      rmError = Marker("rm-error"), rmEngine = Marker("rm-engine");
    Engine::LogCapture console;
    // The false leaves out the caller text, so the marker directly follows the level.
    LoggerHelper::Warning(rmWarning, false);
    LoggerHelper::Info(rmInfo, false);
    LoggerHelper::Error(rmError, false);
    // Goes to the engine's log directly, not through LoggerHelper. In debug mode such a message
    // comes back as a [SYS_ERROR] line.
    Engine::Log::Error(rmEngine);
    std::string file = zentho_logger_test::DayFile();
    EXPECT_EQ(file.find(rmWarning), std::string::npos);
    EXPECT_EQ(file.find(rmInfo), std::string::npos);
    EXPECT_NE(file.find(" [ERROR]: " + rmError + "\n"), std::string::npos);
    EXPECT_EQ(file.find(rmEngine), std::string::npos) << "engine lines are not echoed, so not kept";
    EXPECT_TRUE(console.Contains(rmWarning));
    EXPECT_EQ(console.Count(Engine::LogType::Warning), 1u);
    EXPECT_EQ(console.Count(Engine::LogType::Error), 2u)
        << "the logger's error echo and the engine's own error";
}

TEST_F(LoggerHelperTest, DebugModeWritesEveryLineOnceIncludingEngineMessages) {
    const std::string dmWarning = Marker("dm-warning"), dmEngine = Marker("dm-engine");
    Engine::LogCapture console;
    LoggerHelper::Warning(dmWarning, false);
    Engine::Log::Error(dmEngine);
    std::string file = zentho_logger_test::DayFile();
    EXPECT_NE(file.find(" [WARNING]: " + dmWarning + "\n"), std::string::npos);
    EXPECT_NE(file.find(" [SYS_ERROR]: " + dmEngine + "\n"), std::string::npos);
    // First and last hit being the same means one occurrence. The writer echoes the warning to the
    // engine's log, and logging that echo again would give a second.
    EXPECT_EQ(file.find(dmWarning), file.rfind(dmWarning)) << "the writer's own echo does not come back";
}

TEST_F(LoggerHelperTest, NothingIsWrittenOrEchoedAfterReleaseAndReopenResumes) {
    const std::string before = Marker("before-release"), after = Marker("after-release"),
                      reopened = Marker("after-reopen");
    // Taken before the release, so the same writer can still be flushed and asked for its file
    // afterwards.
    auto* writer = LoggerHelper::logWriter();
    {
        // Confined to its own block so that the echo of this first warning is not counted by the
        // console capture below.
        Engine::LogCapture quiet;
        LoggerHelper::Warning(before, false);
    }
    // Empties the list, so the count of 2 further down covers only the calls made after the
    // release.
    Take();
    // Called twice on purpose: a repeated release must do no harm.
    LoggerHelper::Release();
    LoggerHelper::Release();
    Engine::LogCapture console;
    EXPECT_NO_THROW(LoggerHelper::Warning(after, false));
    EXPECT_NO_THROW(LoggerHelper::Error(after, false));
    writer->Flush();
    std::string file = zentho_logger_test::ReadAll(writer->dayLogFile());
    EXPECT_NE(file.find(before), std::string::npos) << "lines handed over before are kept";
    EXPECT_EQ(file.find(after), std::string::npos);
    EXPECT_EQ(console.Count(Engine::LogType::Warning), 0u);
    EXPECT_EQ(console.Count(Engine::LogType::Error), 0u);
    EXPECT_EQ(Take().size(), 2u) << "lines are still composed and offered to OnLog";

    LoggerHelper::Reopen();  // a restarted game logs again
    LoggerHelper::Info(reopened, false);
    EXPECT_NE(zentho_logger_test::DayFile().find(" [INFO]: " + reopened), std::string::npos);
}

TEST_F(LoggerHelperTest, ErrorsReachTheReporterOnlyFromTheMainThread) {
    Engine::LogCapture console;
    std::vector<std::string> reports;
    // Folds each report into one string. The stack is reduced to whether there was one, because
    // its text is not fixed.
    LoggerHelper::SetReporter(
        [&](const std::string& title, const std::string& msg, const std::string& stack) {
            reports.push_back(title + "|" + msg + "|" + (stack.empty() ? "" : "stack"));
        });
    // Until Start has recorded a main thread, no thread counts as one and nothing is reported.
    LoggerHelper::Error("not yet", false);
    EXPECT_TRUE(reports.empty()) << "no main thread recorded";
    // Records the calling thread as the main one.
    LoggerHelper::Start();
    EXPECT_TRUE(LoggerHelper::IsMainThread());
    LoggerHelper::Error("e1", false);
    LoggerHelper::Except(std::runtime_error("x"), "m");
    // Joined in the same statement, so a report from the worker would already be in the list when
    // it is compared.
    std::thread([] { LoggerHelper::Error("from worker", false); }).join();
    // Two entries: Error passes its message alone, Except joins message and exception text as "m"
    // and "x" on two lines. The worker's error is absent.
    EXPECT_EQ(reports, (std::vector<std::string>{"[ERROR]|e1|", "[EXCEPT]|m\nx|"}));
    // The reporter refers to the local list above, so it is removed before that list is destroyed.
    LoggerHelper::SetReporter({});
}

TEST_F(LoggerHelperTest, GetInfoNamesTheRunLogFolderAndStatus) {
    std::string info = LoggerHelper::GetInfo();
    // Folder and status are joined by a comma, and the folder keeps its trailing slash.
    EXPECT_NE(info.find("/runlog/,success"), std::string::npos) << info;
}

TEST_F(LoggerHelperTest, DeleteOTLogRemovesFilesOlderThanTwoDaysAlsoInSubFolders) {
    namespace fs = std::filesystem;
    // Whole seconds, so that a file system with coarse time stamps still stores the ages exactly.
    auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    // A frozen clock keeps the 48-hour case exactly on the boundary however long the test takes.
    Engine::FakeClock clock(0, now);
    Engine::Clock::SetCurrent(&clock);
    fs::path root = Zentho::util::FileUtilNew::GetPersisitPath();
    struct Case {
        fs::path file;
        std::chrono::seconds age;
        bool survives;
    };
    // The limit is strict: a file of exactly 48 hours stays and one second more removes it. Only
    // .txt files below log are touched, so the old .dat file and the one in runlog survive.
    const Case cases[] = {
        {root / "log" / "old_exact.txt", std::chrono::hours(48), true},
        {root / "log" / "old_plus1s.txt", std::chrono::hours(48) + std::chrono::seconds(1), false},
        {root / "log" / "sub" / "deep" / "old.txt", std::chrono::hours(72), false},
        {root / "log" / "sub" / "fresh.txt", std::chrono::hours(1), true},
        {root / "log" / "old.dat", std::chrono::hours(99), true},
        {root / "runlog" / "old_run.txt", std::chrono::hours(99), true},
    };
    for (const Case& c : cases) {
        fs::create_directories(c.file.parent_path());
        std::ofstream(c.file) << "x";
        // File times run on a clock of their own, so the system time has to be converted first.
        auto when = std::chrono::file_clock::from_sys(now - c.age);
        // Must follow the write, which would otherwise set the time to the present.
        fs::last_write_time(c.file, when);
    }
    LoggerHelper::DeleteOTLog();
    Engine::Clock::SetCurrent(nullptr);
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(c.file), c.survives) << c.file;
        // The data root is shared by the tests here, so the survivors are cleared away by hand.
        fs::remove(c.file);
    }
    fs::remove_all(root / "log" / "sub");
}

TEST_F(LoggerHelperTest, DeleteOTLogFollowsNoLinkedLogFolder) {
    namespace fs = std::filesystem;
    auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    Engine::FakeClock clock(0, now);
    Engine::Clock::SetCurrent(&clock);
    const fs::path root = Zentho::util::FileUtilNew::GetPersisitPath();
    // Lies beside the data root, so it can be reached from log only through the link.
    const fs::path outside = root.parent_path() / (root.filename().string() + "-outside");
    fs::create_directories(outside);
    std::ofstream(outside / "old.txt") << "x";
    // With its .txt name and 72 hours of age, this file would be deleted if the link were
    // followed.
    fs::last_write_time(outside / "old.txt", std::chrono::file_clock::from_sys(now - std::chrono::hours(72)));
    // The real folder has to go first, because a link cannot be created over an existing name.
    fs::remove_all(root / "log");
    fs::create_directory_symlink(outside, root / "log");
    LoggerHelper::DeleteOTLog();
    Engine::Clock::SetCurrent(nullptr);
    EXPECT_TRUE(fs::exists(outside / "old.txt"));
    // Removes the link itself and not the folder it points to, which the next line deletes.
    fs::remove(root / "log");
    fs::remove_all(outside);
}

TEST_F(LoggerHelperTest, ConcurrentDebugNumbersAreDistinct) {
    Engine::LogCapture console;
    std::uint64_t before = LoggerHelper::index.load();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) LoggerHelper::Debug("n", false);
        });
    for (auto& t : threads) t.join();
    std::set<std::uint64_t> numbers;
    // The number follows the last blank: "n Index = 17" gives 17.
    for (auto& c : Take()) numbers.insert(std::stoull(c.text.substr(c.text.rfind(' ') + 1)));
    // A set drops duplicates, so 8 x 200 = 1600 entries means no number was given twice. With the
    // lowest and highest checked below, there is no gap either.
    EXPECT_EQ(numbers.size(), 1600u);
    EXPECT_EQ(*numbers.begin(), before + 1);
    EXPECT_EQ(*numbers.rbegin(), before + 1600);
}

TEST_F(LoggerHelperTest, AFailedDayFileWriteIsReportedOnceAndNeverLoggedAgain) {
    namespace fs = std::filesystem;
    // A root of its own, so the failing writes hit a fresh day file and not the shared one.
    const fs::path root = fs::temp_directory_path() / ("zentho-logfull-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string savedRoot = Zentho::util::FileUtilNew::GetPersisitPath();
    Zentho::util::FileUtilNew::ResetForTests();
    Zentho::util::FileUtilNew::SetDataRootOverride(root.string());
    // Closing and opening again makes the logger's writer start under the new root; the override
    // alone would not move a file already open.
    LoggerHelper::Release();
    LoggerHelper::Reopen();
    const fs::path day = LoggerHelper::logWriter()->dayLogFile();
    // The start line must be on disk before the size is taken, or the cap would be set too low and
    // that line would fail as well.
    LoggerHelper::logWriter()->Flush();
    // Every further write to the day file fails: the process may not grow a file past its present size (a
    // device at the name is refused, never opened).
    std::error_code ec;
    const auto size = fs::file_size(day, ec);
    ASSERT_FALSE(ec);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process; ignored, it leaves the write to fail with an
    // error.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    // The soft limit equals the present size, so not a single byte can be appended. The hard limit
    // is kept, which allows the old value to be put back.
    const rlimit cap{static_cast<rlim_t>(size), saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
    // Lifts the cap and restores the signal handler in its destructor, so an assertion that
    // returns early does not leave the rest of the program unable to grow files.
    struct Restore {
        rlimit limit;
        void (*handler)(int);
        ~Restore() {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, handler);
        }
    } restore{saved, oldHandler};

    // A report that came back as a line would fail again and feed itself: stop that after the first.
    std::atomic<int> relogged{0};
    LoggerHelper::OnLog = [&](const std::string& line, LogLevel) {
        if (line.find("[SYS_") != std::string::npos) {
            ++relogged;
            // Clears all level bits, so a report that did loop back cannot produce further lines
            // and hang the test.
            LoggerHelper::CurrentLogLevels = static_cast<LogLevel>(0);
        }
    };
    const std::string lost = Marker("lost-warning");
    Engine::LogCapture console;
    LoggerHelper::Warning(lost, false);
    // Brings the failed write about while the hook and the capture are both still in place.
    LoggerHelper::logWriter()->Flush();
    // The hook refers to the local counter, so it must go before this function ends.
    LoggerHelper::OnLog = nullptr;

    EXPECT_EQ(relogged.load(), 0) << "the writer's failure report became a logged line";
    // Counts only error entries that quote the lost text; the ordinary echo of the warning has
    // another type.
    std::size_t reports = 0;
    for (const auto& e : console.entries())
        if (e.type == Engine::LogType::Error && e.message.find(lost) != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1u);
    EXPECT_TRUE(console.Contains(" [WARNING]: " + lost + " WARNING    True"));

    // Closes the writer under the temporary root before that folder is deleted and the shared root
    // comes back.
    LoggerHelper::Release();
    Zentho::util::FileUtilNew::ResetForTests();
    Zentho::util::FileUtilNew::SetDataRootOverride(savedRoot);
    fs::remove_all(root);
}

}  // namespace zt
