#pragma once
// The sink of LoggerHelper: owns the day's log file (<root>/log/log_<yyyyMMdd>.txt) and run-log file
// (<root>/runlog/runlog_<yyyyMMdd>.txt), echoes warning and error lines to the engine console, and appends
// lines on one background writer thread under the class-wide lock, so the caller never waits for file I/O
// and each thread's lines keep their order. After Release it accepts nothing more.
// Whoever built a line, the writer writes it as one line: control bytes (line breaks included) escaped as
// "\n", "\xHH", cut at `LineLimit` bytes with its full count. The day's file stops at `DayLimit` bytes:
// past it lines are dropped and counted (one line says so, one more gives the count when the file closes),
// and the last eighth of it is kept for errors.

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <ios>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/LogLevel.h"

namespace Zentho::util {

class LogWriter {
  public:
    // The logger's writer: opens both day files under the data root (FileUtilNew::GetPersisitPath()).
    LogWriter();
    // A writer on one file <data root>/<directoryname>/<filename>, without date and without run-log file;
    // `truncate` replaces the file instead of appending. Names that leave the data root throw.
    LogWriter(std::string_view directoryname, std::string_view filename, bool truncate = false);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Hands one line to the writer thread and returns at once (on iOS writes on the caller's thread). With
    // `QueueLimit` bytes already waiting, the caller waits until the writer takes them: no line is lost.
    void WriteLog(std::string msg, LogLevel level, bool writeEditorLog);
    // Appends one line to the run-log file, unlocked and without echo.
    void WriteLog1(std::string_view msg);
    // Stops accepting lines, writes those already handed over, then closes both files. A second call
    // does nothing.
    void Release();
    void UploadTodayLog() {}

    // Folder of the file opened last, ending with "/".
    std::string LogPath() const;
    // "success" after a successful open, else the last failure's message.
    std::string status() const;
    std::filesystem::path logFilePath() const;
    // The day's log file (<root>/log/log_<yyyyMMdd>.txt, or the single file of the second constructor).
    std::filesystem::path dayLogFile() const { return dayLogFile_; }
    // False when the day's log file was refused (a FIFO, a device, a link there) or could not be opened: the
    // writer goes on without it, echoing warnings and errors.
    bool dayLogOpen() const;
    bool released() const;

    // Blocks until every line handed over so far has been written (tests, orderly shutdown).
    void Flush();

    // Bytes of lines waiting for the writer thread before callers wait (a setting; tests lower it).
    static inline std::atomic<std::size_t> QueueLimit{8u << 20};
    // Bytes of lines handed over and not yet taken by the writer thread.
    std::size_t queuedBytes() const;
    static std::size_t DefaultLineLimit();
    static std::size_t DefaultDayLimit();
    // Bytes of one line in the file (ZENTHO_LOG_LINE_BYTES); a longer one ends in "... (<n> bytes)".
    static inline std::atomic<std::size_t> LineLimit{DefaultLineLimit()};
    // Bytes of the day's file (ZENTHO_LOG_DAY_BYTES); the last eighth is kept for errors.
    static inline std::atomic<std::size_t> DayLimit{DefaultDayLimit()};
    // The line as the file gets it: control bytes escaped, cut at `limit` bytes with its full count.
    static std::string FileLine(std::string_view line, std::size_t limit);
    // Lines dropped past the day's cap so far, and the number of times the writer thread was woken.
    std::size_t droppedLines() const;
    std::size_t wakeups() const;

    // The class-wide lock every writer shares.
    static std::mutex& Locker();
    // True on the thread that is echoing a line to the engine console right now: the engine's own
    // log-message event must not turn that echo into a second line.
    static bool IsEchoing();

  private:
    struct Item {
        std::string msg;
        LogLevel level;
        bool echo;
    };
    void Write(const Item& item);
    // Appends one file line under Locker(); false (and counted) when the day's cap leaves no room for it.
    void Append(std::string_view text, bool isError);
    // Writes `text` whole (a line break added) and counts it; throws on a write error.
    void Put(std::string_view text);
    void NoteDropped();
    // After lines lost to write errors: one line with their count.
    void NoteFailed();
    void Run(std::stop_token st);
    // Around a fork every live writer's queue lock is held, so a child never inherits it locked by the
    // writer thread, which the child does not have (tests fork to cap a child's file size).
    static void ForkPrepare();
    static void ForkDone();
    void StartThread();
    bool OpenAppend(const std::filesystem::path& file, std::FILE*& out, bool truncate, std::string& error);

    mutable std::mutex queueMutex_;
    std::condition_variable_any queueCv_;
    std::condition_variable flushedCv_;
    std::condition_variable roomCv_;  // the writer took the queue
    std::deque<Item> queue_;
    std::size_t queuedBytes_ = 0;
    std::size_t inFlight_ = 0;
    bool sleeping_ = false;
    std::size_t flushWaiters_ = 0;  // a Flush is waiting: the writer does not linger
    std::size_t wakeups_ = 0;
    bool stopping_ = false;
    bool accepting_ = false;  // the write routine is installed

    std::FILE* fs_ = nullptr;   // log file
    std::FILE* fs1_ = nullptr;  // run-log file
    // Under Locker(): bytes in the day's file (what it had at open included) and what the cap dropped.
    std::size_t dayBytes_ = 0;
    std::size_t dropped_ = 0;
    std::size_t droppedBytes_ = 0;
    std::size_t failed_ = 0;  // lines lost to write errors since the last one written
    bool capNoted_ = false;
    std::string logFileName_;
    std::string runlogFileName_;
    std::filesystem::path logFilePath_;
    std::filesystem::path dayLogFile_;
    std::string logPath_;
    std::string error_;
    std::jthread thread_;
};

}  // namespace Zentho::util
