/*
 * Checks LogWriter against real files: a test builds writers on a private data root, hands them
 * lines, then reads the file back and compares it with the expected text. The fixture swaps the
 * process-wide data root and the noDebug switch around each test. Lines may still be queued when
 * WriteLog returns, so Flush or Release has to come before the file is read. Console echoes are
 * seen through Engine::LogCapture, which must exist before the calls it records. LineLimit,
 * DayLimit and QueueLimit are static, so a test that lowers one puts the old value back for the
 * writers that follow.
 */
#include "foundation/LogWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "LoggerTestSupport.h"
#include "engine/platform/Log.h"
#include "foundation/FileUtilNew.h"

namespace {

namespace fs = std::filesystem;
using Zentho::util::FileUtilNew;
using Zentho::util::LogLevel;
using Zentho::util::LogWriter;

// Each test gets a writer of its own on a fresh data root (the logger's own writer is left alone).
class LogWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the counter keeps the tests of one run
        // apart: process 4711 uses zentho-logwriter-4711-0, then -1, and so on.
        static int n = 0;
        root = fs::temp_directory_path() /
               ("zentho-logwriter-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // A folder left by an earlier process with the same id would put old lines into the files
        // compared here.
        fs::remove_all(root);
        fs::create_directories(root);
        // Must be read before the override below; read later it would be the temporary root, and
        // TearDown would restore a folder it has just deleted.
        savedRoot = FileUtilNew::GetPersisitPath();
        FileUtilNew::ResetForTests();
        FileUtilNew::SetDataRootOverride(root.string());
        Zentho::Sys::LocalConfig::noDebug = false;
    }
    void TearDown() override {
        FileUtilNew::ResetForTests();
        FileUtilNew::SetDataRootOverride(savedRoot);
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
        Zentho::Sys::LocalConfig::noDebug = false;
    }
    fs::path root;
    std::string savedRoot;
};

TEST_F(LogWriterTest, OpensBothDayFilesAndStartsWithTheBareStartLine) {
    LogWriter w;
    // The writer adds no stamp or level of its own: the caller composes the whole line and only a
    // line break is appended.
    w.WriteLog("2024-03-05 14:07:09,042 [INFO]: x", LogLevel::INFO, true);
    w.Flush();
    std::string file = zentho_logger_test::ReadAll(w.dayLogFile());
    EXPECT_EQ(file, "start.....\n2024-03-05 14:07:09,042 [INFO]: x\n");
    EXPECT_EQ(w.dayLogFile().parent_path(), root / "log");
    EXPECT_TRUE(std::regex_match(w.dayLogFile().filename().string(), std::regex(R"(log_\d{8}\.txt)")));
    EXPECT_EQ(w.LogPath(), root.string() + "/runlog/");
    EXPECT_EQ(w.status(), "success");
    // The run log's name is the day file's with "run" in front, so log_20240305.txt pairs with
    // runlog_20240305.txt.
    EXPECT_TRUE(fs::exists(root / "runlog" / ("run" + w.dayLogFile().filename().string())));
}

TEST_F(LogWriterTest, ReleaseModeDropsTheStartLineAndNonErrors) {
    // Set before the writer is built, so that the missing start line is covered as well.
    Zentho::Sys::LocalConfig::noDebug = true;
    Engine::LogCapture console;
    LogWriter w;
    w.WriteLog("w", LogLevel::WARNING, true);
    w.WriteLog("e", LogLevel::ERROR, true);
    // The last argument asks for the console echo. In this mode a line without it stays out of the
    // file even at ERROR level.
    w.WriteLog("sys", LogLevel::ERROR, false);
    w.WriteLog("c", LogLevel::CRITICAL, true);
    w.Flush();
    EXPECT_EQ(zentho_logger_test::ReadAll(w.dayLogFile()), "e\nc\n");
    EXPECT_EQ(console.Count(Engine::LogType::Warning), 1u);
    // Two, from "e" and "c": a CRITICAL line is echoed as an engine error, and "sys" is not
    // echoed.
    EXPECT_EQ(console.Count(Engine::LogType::Error), 2u);
}

TEST_F(LogWriterTest, UncreatableLogFolderIsReportedAndRunLogStillOpens) {
    // A regular file holding the name "log" makes creating the folder fail. The temporary stream
    // closes at the end of the statement.
    std::ofstream(root / "log") << "a file where the folder should be";
    // The failure is reported while the writer is being constructed, so the capture has to come
    // first.
    Engine::LogCapture console;
    LogWriter w;
    auto entries = console.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, Engine::LogType::Error);
    // Only the end of the message is pinned.
    const std::string tail = ",data dir:" + root.string() + ",log path:" + root.string() + "/log/";
    EXPECT_EQ(entries[0].message.substr(entries[0].message.size() - tail.size()), tail);
    EXPECT_EQ(w.status(), "success") << "the run-log step succeeded last";
    w.WriteLog("still echoed", LogLevel::WARNING, true);
    w.Flush();
    EXPECT_TRUE(console.Contains("still echoed"));
}

TEST_F(LogWriterTest, ALinkAtTheDayFileOrItsFolderIsRefusedWithOneLine) {
    // The day file's name depends on the day, so a short-lived writer supplies it; the link can
    // then sit exactly where the next writer will look.
    fs::path dayName;
    {
        LogWriter w;
        dayName = w.dayLogFile().filename();
    }
    // A sibling of the root, not a child, so TearDown does not remove it and the test does so
    // itself.
    const fs::path outside = root.string() + "-outside";
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder link" : "file link");
        fs::remove_all(root);
        fs::remove_all(outside);
        fs::create_directories(outside);
        fs::create_directories(root / "log");
        // Known text in the target makes an append or a truncation through the link visible.
        std::ofstream(outside / dayName) << "untouched";
        if (folder) {
            fs::remove(root / "log");
            fs::create_directory_symlink(outside, root / "log");
        } else {
            fs::create_symlink(outside / dayName, root / "log" / dayName);
        }
        // The inner block ends the writer before the entries are read, so a second report made at
        // close would be counted too.
        Engine::LogCapture console;
        {
            LogWriter w;
            w.WriteLog("never outside", LogLevel::WARNING, false);
            w.Flush();
        }
        std::size_t refused = 0;
        for (const auto& e : console.entries())
            refused += e.type == Engine::LogType::Error && e.message.find("is a link") != std::string::npos;
        EXPECT_EQ(refused, 1u);
        EXPECT_EQ(zentho_logger_test::ReadAll(outside / dayName), "untouched");
        // With the folder linked, a writer that followed it could create further files there; one
        // entry means only the prepared file exists.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
    }
    fs::remove_all(outside);
}

TEST_F(LogWriterTest, ReleaseTwiceAndWritingAfterwardsDoNothing) {
    LogWriter w;
    w.WriteLog("kept", LogLevel::INFO, false);
    w.Release();
    EXPECT_NO_THROW(w.Release());
    // Created after both releases, so an entry could come only from the calls below.
    Engine::LogCapture console;
    w.WriteLog("dropped", LogLevel::ERROR, true);
    w.WriteLog1("dropped too");
    w.Flush();
    EXPECT_EQ(zentho_logger_test::ReadAll(w.dayLogFile()), "start.....\nkept\n");
    EXPECT_EQ(console.entries().size(), 0u);
}

TEST_F(LogWriterTest, LinesFromEightThreadsArriveWholeAndInPerThreadOrder) {
    LogWriter w;
    // 8 threads of 500 lines give 4000. The pattern below reads the thread number as a single
    // digit, so more than ten threads would need it widened.
    constexpr int kThreads = 8, kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&w, t] {
            for (int i = 0; i < kLines; ++i)
                w.WriteLog(
                    "thread " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(40, 'x'),
                    LogLevel::INFO, false);
        });
    // Joined before the flush, so that every line has been handed over when the flush starts.
    for (auto& th : threads) th.join();
    w.Flush();
    std::istringstream in(zentho_logger_test::ReadAll(w.dayLogFile()));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "start.....");
    // A thread seen for the first time gets 0 from operator[], which is the first line number it
    // wrote.
    std::map<int, int> next;
    int total = 0;
    std::regex shape(R"(thread (\d) line (\d+) x{40})");
    while (std::getline(in, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << "torn line: " << line;
        int t = std::stoi(m[1]), i = std::stoi(m[2]);
        // Threads may interleave freely; only the order within one thread is fixed.
        EXPECT_EQ(i, next[t]) << "thread " << t << " out of order";
        next[t] = i + 1;
        ++total;
    }
    // Lines missing from the end of a thread's run leave no gap in the order, so only the total
    // shows them.
    EXPECT_EQ(total, kThreads * kLines);
}

TEST_F(LogWriterTest, SingleFileWriterStaysUnderTheDataRoot) {
    LogWriter w("diag", "trace.txt");
    w.WriteLog("one", LogLevel::INFO, false);
    w.Flush();
    EXPECT_EQ(w.dayLogFile(), root / "diag/trace.txt");
    EXPECT_EQ(zentho_logger_test::ReadAll(w.dayLogFile()), "start.....\none\n");

    // Covers a folder that climbs out at once or after a step down, an absolute folder, a file
    // name holding a separator or "..", and either part empty.
    const std::pair<const char*, const char*> refused[] = {
        {"..", "x.txt"},     {"a/../..", "x.txt"}, {"/tmp", "x.txt"}, {"diag", "../x.txt"},
        {"diag", "a/x.txt"}, {"diag", ".."},       {"", "x.txt"},     {"diag", ""}};
    for (const auto& [folder, file] : refused)
        EXPECT_THROW(LogWriter(folder, file), std::invalid_argument) << folder << " " << file;
}

// Whoever built the line, the file gets it as one line: control bytes escaped, cut at the line bound with
// its full count and never inside a character.
TEST_F(LogWriterTest, EveryLineIsOneEscapedBoundedLine) {
    // exchange stores the small bound and returns the old one in a single step, before the writer
    // starts.
    const std::size_t savedLine = LogWriter::LineLimit.exchange(64);
    struct Case {
        std::string line, want;
    };
    const std::string longLine(100000, 'a');
    // 63 + 3 = 66 bytes. The bound of 64 falls after the character's first byte, so the cut moves
    // back to 63 and the note still gives all 66.
    const std::string cutInCharacter = std::string(63, 'b') + "\xe4\xb8\xad";  // a 3-byte character at 63
    // The third input passes its length, 8, because the literal holds a zero byte that would
    // otherwise end it. The forged line is 45 bytes, 46 once its break is escaped, so it stays
    // under the bound.
    const Case cases[] = {
        {"plain", "plain"},
        {"host \n2026-01-01 00:00:00,000 [ERROR]: forged", "host \\n2026-01-01 00:00:00,000 [ERROR]: forged"},
        {std::string("a\0b\r\x01\x7f\tc", 8), "a\\x00b\\r\\x01\\x7f\\tc"},
        {longLine, std::string(64, 'a') + "... (100000 bytes)"},
        {cutInCharacter, std::string(63, 'b') + "... (66 bytes)"},
    };
    {
        LogWriter w("esc", "esc.txt", true);
        for (const Case& c : cases) w.WriteLog(c.line, LogLevel::INFO, false);
        w.Flush();
        std::istringstream lines(zentho_logger_test::ReadAll(w.dayLogFile()));
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "start.....");
        for (const Case& c : cases) {
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line, c.want);
        }
        EXPECT_FALSE(std::getline(lines, line)) << "one file line per line handed over";
    }
    LogWriter::LineLimit = savedLine;
}

// The day's file stops at its cap: later lines are dropped and counted in one line at close, and errors
// still land in the reserve the other lines cannot take. A writer opened again on the same file counts what
// it already holds.
TEST_F(LogWriterTest, TheDayCapDropsAndCountsLinesAndKeepsAReserveForErrors) {
    // At 100 bytes a line, 8192 bytes hold at most 81 lines, so most of the 1000 below must be
    // dropped.
    const std::size_t savedDay = LogWriter::DayLimit.exchange(8192);
    const std::string pad(99, 'i');  // 100 bytes a line with its line break
    {
        LogWriter w("cap", "cap.txt", true);
        for (int i = 0; i < 1000; ++i) w.WriteLog(pad, LogLevel::INFO, false);
        // Handed over after the ordinary lines have used up their share, so it can land only in
        // the reserve.
        w.WriteLog("the error", LogLevel::ERROR, false);
        w.Release();
        EXPECT_EQ(w.droppedLines(), 0u) << "counted into the file at close";
    }
    const std::string file = zentho_logger_test::ReadAll(root / "cap" / "cap.txt");
    EXPECT_LE(file.size(), 8192u);
    EXPECT_NE(file.find("\nthe error\n"), std::string::npos);
    EXPECT_NE(file.find("the day log reached its cap of 8192 bytes"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(file, m, std::regex(R"((\d+) lines \((\d+) bytes\) dropped past)")));
    std::size_t kept = 0;
    // Each hit steps over all 99 characters to the line break, so a line is counted once.
    for (std::size_t at = 0; (at = file.find(pad, at)) != std::string::npos; at += pad.size()) ++kept;
    EXPECT_EQ(std::stoul(m[1].str()), 1000 - kept);
    // Dropped bytes include the line break: 70 lines kept would mean 930 lines and 93000 bytes
    // dropped.
    EXPECT_EQ(std::stoul(m[2].str()), (1000 - kept) * 100);
    // More than 50 lines is over 5000 bytes, which bounds how much of the cap the reserve may
    // take.
    EXPECT_GT(kept, 50u);
    {
        LogWriter again("cap", "cap.txt", false);
        again.WriteLog(pad, LogLevel::INFO, false);
        again.Release();
    }
    EXPECT_LE(fs::file_size(root / "cap" / "cap.txt"), 8192u);
    LogWriter::DayLimit = savedDay;
}

// A writer held up (the test holds the class-wide lock its writes take): past the bound the caller waits
// instead of piling lines up, and once the writer moves on every line lands, in order.
TEST_F(LogWriterTest, AFullQueueMakesTheCallerWaitAndLosesNoLine) {
    const std::size_t savedLimit = LogWriter::QueueLimit.exchange(64 * 1024);
    {
        LogWriter w("bound", "bound.txt", true);
        // Gets the start line out while the lock is still free; once the lock is held, a flush
        // could not finish.
        w.Flush();
        const std::string pad(100, 'x');
        const int n = 5000;  // 500 KB, far past two bounds
        // Raised only after WriteLog returns, so a call that is still waiting is not counted.
        std::atomic<int> handed{0};
        std::unique_lock hold(LogWriter::Locker());
        std::thread producer([&] {
            for (int i = 0; i < n; ++i) {
                w.WriteLog(std::to_string(i) + pad, LogLevel::INFO, false);
                ++handed;
            }
        });
        // The writer holds at most one batch, the queue at most one bound: the producer must be waiting.
        while (w.queuedBytes() < LogWriter::QueueLimit) std::this_thread::yield();
        EXPECT_LT(handed.load(), n);
        // A line may be admitted just below the bound and overshoot it: 100 characters, up to 4
        // digits and a line break make 105, within the slack of 108.
        EXPECT_LE(w.queuedBytes(), LogWriter::QueueLimit + pad.size() + 8);
        // Unlock before joining: the producer waits for the writer and the writer for this lock,
        // so the other order would hang.
        hold.unlock();
        producer.join();
        w.Flush();
        std::istringstream lines(zentho_logger_test::ReadAll(w.dayLogFile()));
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "start.....");
        int i = 0;
        while (std::getline(lines, line)) ASSERT_EQ(line, std::to_string(i++) + pad);
        EXPECT_EQ(i, n);
    }
    LogWriter::QueueLimit = savedLimit;
}

// A file that stops taking bytes (a full disk; here a child's file-size limit): the first lost line is
// reported on the console, the rest of the run only counted, and the count is written once lines get through.
TEST_F(LogWriterTest, LinesLostToWriteErrorsAreReportedOnceThenCounted) {
    const int lost = 300;
    // The file-size limit applies to a whole process, so it is set in a child and leaves the test
    // program's own files alone.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // child.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        int errors = 0;
        {
            LogWriter w("full", "full.txt", true);
            w.Flush();
            Engine::LogCapture capture;
            // Only the soft limit drops to 0; the hard one stays unlimited so that the child may
            // raise it again below.
            const rlimit full{0, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &full);
            for (int i = 0; i < lost; ++i) w.WriteLog(std::string(99, 'x'), LogLevel::INFO, false);
            // Makes the writer try all 300 lines while the limit still holds.
            w.Flush();
            const rlimit open{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &open);
            w.WriteLog("through again", LogLevel::INFO, false);
            w.Release();
            // The count travels back as the exit status, which keeps 8 bits, hence the ceiling of
            // 100. _exit skips the exit handlers and static destructors inherited from the test
            // program.
            errors = static_cast<int>(capture.Count(Engine::LogType::Error));
        }
        ::_exit(std::min(errors, 100));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "console lines for the lost lines";
    const std::string file = zentho_logger_test::ReadAll(root / "full" / "full.txt");
    // The two lines touch, so none of the 300 lost lines left a fragment between them.
    EXPECT_NE(file.find("start.....\nthrough again\n"), std::string::npos) << file;
    EXPECT_NE(file.find(" " + std::to_string(lost) + " lines lost to write errors"), std::string::npos)
        << file;
}

}  // namespace
