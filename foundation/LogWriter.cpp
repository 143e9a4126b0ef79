#include "foundation/LogWriter.h"

#include <pthread.h>
#include <stdio.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "engine/loop/Clock.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::util {

namespace {
thread_local bool t_echoing = false;

std::string TodayStamp() {
    auto now = Engine::Clock::Current().WallNow();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

void MakeFolder(const std::string& folder) {
    std::string error;
    if (!Engine::SafeFile::MakeFolders(folder, &error)) throw std::runtime_error(error);
}

struct EchoScope {
    EchoScope() { t_echoing = true; }
    ~EchoScope() { t_echoing = false; }
};
}  // namespace

std::mutex& LogWriter::Locker() {
    static std::mutex m;
    return m;
}

bool LogWriter::dayLogOpen() const {
    std::lock_guard lock(Locker());
    return fs_ != nullptr;
}

bool LogWriter::IsEchoing() {
    return t_echoing;
}

bool LogWriter::OpenAppend(const std::filesystem::path& file, std::FILE*& out, bool truncate,
                           std::string& error) {
    // No link is followed, at the name or on the way: a planted one is refused.
    Engine::UniqueFd fd = Engine::SafeFile::OpenForAppend(file, truncate, &error);
    out = fd ? ::fdopen(fd.get(), truncate ? "wb" : "ab") : nullptr;
    if (!out) {
        if (fd) error = std::string(std::strerror(errno)) + ": " + file.string();
        return false;
    }
    fd.release();
    return true;
}

namespace {

std::mutex& LiveWritersMutex() {
    static std::mutex m;
    return m;
}
std::set<LogWriter*>& LiveWriters() {
    static std::set<LogWriter*> writers;
    return writers;
}

}  // namespace

void LogWriter::ForkPrepare() {
    LiveWritersMutex().lock();
    for (LogWriter* w : LiveWriters()) w->queueMutex_.lock();
}

void LogWriter::ForkDone() {
    for (LogWriter* w : LiveWriters()) w->queueMutex_.unlock();
    LiveWritersMutex().unlock();
}

LogWriter::LogWriter() {
    const std::string root = FileUtilNew::GetPersisitPath();
    const std::string date = TodayStamp();
    logFileName_ = "log_" + date + ".txt";
    runlogFileName_ = "runlog_" + date + ".txt";

    std::string folder = root + "/log/";
    // The write routine goes in first: without a log file, warnings and errors are still echoed.
    {
        std::lock_guard lock(queueMutex_);
        accepting_ = true;
    }
    StartThread();
    try {
        MakeFolder(folder);
        logFilePath_ = folder + logFileName_;
        dayLogFile_ = logFilePath_;
        logPath_ = folder;
        std::string err;
        std::FILE* f = nullptr;
        if (!OpenAppend(logFilePath_, f, false, err)) throw std::runtime_error(err);
        {
            std::lock_guard lock(Locker());
            fs_ = f;
        }
        WriteLog("start.....", LogLevel::DEBUG, false);
        error_ = "success";
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string(e.what()) + ",data dir:" + root + ",log path:" + folder);
        error_ = e.what();
    }

    // The run-log file takes today's date again, as its own step.
    runlogFileName_ = "runlog_" + TodayStamp() + ".txt";
    std::string runFolder = root + "/runlog/";
    try {
        MakeFolder(runFolder);
        logFilePath_ = runFolder + runlogFileName_;
        logPath_ = runFolder;
        std::string err;
        std::FILE* f = nullptr;
        if (!OpenAppend(logFilePath_, f, false, err)) throw std::runtime_error(err);
        {
            std::lock_guard lock(Locker());
            fs1_ = f;
        }
        error_ = "success";
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string(e.what()) + ",data dir:" + root + ",log path:" + runFolder);
        error_ = e.what();
    }
}

namespace {
// A folder name may have several plain parts, a file name one; neither may climb or start at "/".
bool PlainParts(std::string_view name, bool allowFolders) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
    if (!allowFolders && name.find('/') != std::string_view::npos) return false;
    for (const auto& part : std::filesystem::path(std::string(name)))
        if (part == ".." || part == ".") return false;
    return true;
}
}  // namespace

LogWriter::LogWriter(std::string_view directoryname, std::string_view filename, bool truncate) {
    if (!PlainParts(directoryname, true) || !PlainParts(filename, false))
        throw std::invalid_argument("log file outside the data root refused: " + std::string(directoryname) +
                                    "/" + std::string(filename));
    logFileName_ = std::string(filename);
    // Under the data root like every file the client writes (the local path ignores --data-root).
    std::string folder = FileUtilNew::GetPersisitPath() + "/" + std::string(directoryname) + "/";
    MakeFolder(folder);  // a failure here reaches the caller
    logFilePath_ = folder + logFileName_;
    dayLogFile_ = logFilePath_;
    logPath_ = folder;
    try {
        {
            std::lock_guard lock(queueMutex_);
            accepting_ = true;
        }
        StartThread();
        std::string err;
        std::FILE* f = nullptr;
        if (!OpenAppend(logFilePath_, f, truncate, err)) throw std::runtime_error(err);
        {
            std::lock_guard lock(Locker());
            fs_ = f;
        }
        WriteLog("start.....", LogLevel::DEBUG, false);
        error_ = "success";
    } catch (const std::exception& e) {
        Engine::Log::Error(e.what());
        error_ = e.what();
        LoggerHelper::ContextInfo = e.what();
    }
}

LogWriter::~LogWriter() {
    {
        std::lock_guard lock(LiveWritersMutex());
        LiveWriters().erase(this);
    }
    if (thread_.joinable()) {
        {
            std::lock_guard lock(queueMutex_);
            stopping_ = true;
        }
        queueCv_.notify_all();
        roomCv_.notify_all();
        thread_.join();
    }
    std::lock_guard lock(Locker());
    if (fs_) std::fclose(fs_);
    if (fs1_) std::fclose(fs1_);
    fs_ = fs1_ = nullptr;
}

void LogWriter::StartThread() {
    if (thread_.joinable()) return;
    static std::once_flag atFork;
    std::call_once(atFork, [] {
        ::pthread_atfork(&LogWriter::ForkPrepare, &LogWriter::ForkDone, &LogWriter::ForkDone);
    });
    {
        std::lock_guard lock(LiveWritersMutex());
        LiveWriters().insert(this);
    }
    thread_ = std::jthread([this](std::stop_token st) { Run(st); });
}

void LogWriter::Run(std::stop_token) {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        while (queue_.empty()) {
            if (stopping_) return;
            sleeping_ = true;
            queueCv_.wait(lock);
            sleeping_ = false;
        }
        // Take the whole batch at once: callers push while the batch is written.
        std::deque<Item> batch;
        batch.swap(queue_);
        inFlight_ = batch.size();
        queuedBytes_ = 0;
        roomCv_.notify_all();
        lock.unlock();
        for (auto& item : batch) Write(item);
        lock.lock();
        inFlight_ = 0;
        if (queue_.empty()) flushedCv_.notify_all();
    }
}

void LogWriter::WriteLog(std::string msg, LogLevel level, bool writeEditorLog) {
    if (Engine::Application::platform() == Engine::RuntimePlatform::IPhonePlayer) {
        {
            std::lock_guard lock(queueMutex_);
            if (!accepting_) return;
        }
        Write(Item{std::move(msg), level, writeEditorLog});
        return;
    }
    bool wake;
    {
        std::unique_lock lock(queueMutex_);
        if (!accepting_) return;
        // A full queue makes the caller wait for the writer; the writer itself never waits (a line it
        // logs while writing would wait for its own batch).
        if (queuedBytes_ >= QueueLimit.load() && std::this_thread::get_id() != thread_.get_id()) {
            if (sleeping_) queueCv_.notify_one();
            roomCv_.wait(lock, [&] { return !accepting_ || stopping_ || queuedBytes_ < QueueLimit.load(); });
            if (!accepting_) return;
        }
        queuedBytes_ += msg.size();
        queue_.push_back(Item{std::move(msg), level, writeEditorLog});
        wake = sleeping_;
    }
    if (wake) queueCv_.notify_one();
}

void LogWriter::Write(const Item& item) {
    std::lock_guard lock(Locker());
    try {
        bool isError = false;
        if (item.echo) {
            EchoScope echo;
            switch (item.level) {
                case LogLevel::WARNING:
                    Engine::Log::Warning(item.msg);
                    break;
                case LogLevel::ERROR:
                case LogLevel::EXCEPT:
                case LogLevel::CRITICAL:
                    Engine::Log::Error(item.msg);
                    isError = true;
                    break;
                default:
                    break;
            }
        }
        if ((!Sys::LocalConfig::noDebug.load() || isError) && fs_) {
            if (std::fwrite(item.msg.data(), 1, item.msg.size(), fs_) != item.msg.size() ||
                std::fputc('\n', fs_) == EOF || std::fflush(fs_) != 0) {
                std::string err = std::strerror(errno);
                std::clearerr(fs_);
                throw std::runtime_error(err);
            }
        }
    } catch (const std::exception& e) {
        // Reported once and the line is lost: marked as our own echo so the logger's engine hook does not
        // turn the report into a new line that would fail the same way.
        EchoScope echo;
        Engine::Log::Error(std::string(e.what()) + "  " + item.msg + " " +
                           std::string(LevelName(item.level)) + "    " + (item.echo ? "True" : "False"));
    }
}

void LogWriter::WriteLog1(std::string_view msg) {
    // Under the lock so that a concurrent Release cannot close the file mid-line.
    std::lock_guard lock(Locker());
    if (!fs1_) return;
    std::fwrite(msg.data(), 1, msg.size(), fs1_);
    std::fputc('\n', fs1_);
    std::fflush(fs1_);
}

void LogWriter::Release() {
    {
        std::lock_guard lock(queueMutex_);
        accepting_ = false;
    }
    roomCv_.notify_all();
    // Lines handed over before the release are written first rather than lost, unless the release runs
    // on the writer thread itself (which would wait for its own batch). Then the thread ends: a released
    // writer stays alive for late callers, its thread does not.
    const bool onWriter = std::this_thread::get_id() == thread_.get_id();
    if (!onWriter) Flush();
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueCv_.notify_all();
    if (!onWriter && thread_.joinable()) thread_.join();
    std::lock_guard lock(Locker());
    if (fs_) {
        std::fclose(fs_);
        fs_ = nullptr;
    }
    if (fs1_) {
        std::fclose(fs1_);
        fs1_ = nullptr;
    }
}

void LogWriter::Flush() {
    std::unique_lock lock(queueMutex_);
    flushedCv_.wait(lock, [&] { return queue_.empty() && inFlight_ == 0; });
}

std::string LogWriter::LogPath() const {
    return logPath_;
}

std::string LogWriter::status() const {
    return error_;
}

std::filesystem::path LogWriter::logFilePath() const {
    return logFilePath_;
}

std::size_t LogWriter::queuedBytes() const {
    std::lock_guard lock(queueMutex_);
    return queuedBytes_;
}

bool LogWriter::released() const {
    std::lock_guard lock(queueMutex_);
    return !accepting_;
}

}  // namespace Zentho::util
