#pragma once
// The sink of LoggerHelper: owns the day's log file (<root>/log/log_<yyyyMMdd>.txt) and run-log file
// (<root>/runlog/runlog_<yyyyMMdd>.txt), echoes warning and error lines to the engine console, and appends
// lines on one background writer thread under the class-wide lock, so the caller never waits for file I/O
// and each thread's lines keep their order. After Release it accepts nothing more.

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
    bool stopping_ = false;
    bool accepting_ = false;  // the write routine is installed

    std::FILE* fs_ = nullptr;   // log file
    std::FILE* fs1_ = nullptr;  // run-log file
    std::string logFileName_;
    std::string runlogFileName_;
    std::filesystem::path logFilePath_;
    std::filesystem::path dayLogFile_;
    std::string logPath_;
    std::string error_;
    std::jthread thread_;
};

}  // namespace Zentho::util
