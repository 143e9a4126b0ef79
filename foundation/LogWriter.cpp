#include "foundation/LogWriter.h"

#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "engine/core/EnvSetting.h"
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

// "yyyy-MM-dd HH:mm:ss,fff" as the logger stamps its lines, for the writer's own lines. The writer thread
// reads the system clock itself: the engine's current clock belongs to the main thread, which may replace it.
std::string NowStamp() {
    auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ",%03d", static_cast<int>(ms % 1000));
    return buf;
}

bool PlainLine(std::string_view line, std::size_t limit) {
    return line.size() <= limit && std::none_of(line.begin(), line.end(), [](char ch) {
               const auto c = static_cast<unsigned char>(ch);
               return c < 0x20 || c == 0x7F;
           });
}

std::size_t SizeOf(std::FILE* f) {
    struct stat st {};
    return f && ::fstat(::fileno(f), &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
}
}  // namespace

std::size_t LogWriter::DefaultLineLimit() {
    static const auto v = Engine::PositiveEnvSetting("ZENTHO_LOG_LINE_BYTES", 16384);
    return static_cast<std::size_t>(v);
}

std::size_t LogWriter::DefaultDayLimit() {
    static const auto v = Engine::PositiveEnvSetting("ZENTHO_LOG_DAY_BYTES", std::int64_t{64} << 20);
    return static_cast<std::size_t>(v);
}

std::string LogWriter::FileLine(std::string_view line, std::size_t limit) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(line.size(), limit) + 32);
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        char esc[4] = {line[i], 0, 0, 0};
        std::size_t n = 1;
        if (c < 0x20 || c == 0x7F) {
            esc[0] = '\\';
            n = 2;
            if (c == '\n') {
                esc[1] = 'n';
            } else if (c == '\r') {
                esc[1] = 'r';
            } else if (c == '\t') {
                esc[1] = 't';
            } else {
                esc[1] = 'x';
                esc[2] = kHex[c >> 4];
                esc[3] = kHex[c & 0xF];
                n = 4;
            }
        }
        if (out.size() + n > limit) break;
        out.append(esc, n);
    }
    if (i == line.size()) return out;
    // Cut inside a character: back to its start, so the line stays whole UTF-8.
    if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) {
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    }
    out += "... (" + std::to_string(line.size()) + " bytes)";
    return out;
}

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
            dayBytes_ = SizeOf(f);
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
            dayBytes_ = SizeOf(f);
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
    NoteDropped();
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
            // Woken by the first line of a burst: the rest of it comes without waking us again (callers
            // notify only a sleeping writer), unless someone waits for the file or the queue fills.
            if (!queue_.empty())
                queueCv_.wait_for(lock, std::chrono::milliseconds(1), [&] {
                    return stopping_ || flushWaiters_ > 0 || queuedBytes_ >= QueueLimit.load() / 2;
                });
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
            queueCv_.notify_one();
            roomCv_.wait(lock, [&] { return !accepting_ || stopping_ || queuedBytes_ < QueueLimit.load(); });
            if (!accepting_) return;
        }
        queuedBytes_ += msg.size();
        queue_.push_back(Item{std::move(msg), level, writeEditorLog});
        wake = sleeping_;
        // Once per burst: the woken writer is no longer sleeping while it gathers the rest.
        if (wake) {
            sleeping_ = false;
            ++wakeups_;
        }
        // A line past half the queue ends a lingering writer's wait.
        if (!wake && queuedBytes_ >= QueueLimit.load() / 2) wake = true;
    }
    if (wake) queueCv_.notify_one();
}

void LogWriter::Write(const Item& item) {
    std::lock_guard lock(Locker());
    // The line as the file and the console get it: one line whatever its text holds.
    // Line breaks at its end only end the line (an error without a stack ends in one).
    std::string_view body = item.msg;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
    const std::size_t limit = LineLimit.load();
    std::string escaped;
    const bool plain = PlainLine(body, limit);
    if (!plain) escaped = FileLine(body, limit);
    const std::string_view text = plain ? body : std::string_view(escaped);
    try {
        bool isError = false;
        if (item.echo) {
            EchoScope echo;
            switch (item.level) {
                case LogLevel::WARNING:
                    Engine::Log::Warning(text);
                    break;
                case LogLevel::ERROR:
                case LogLevel::EXCEPT:
                case LogLevel::CRITICAL:
                    Engine::Log::Error(text);
                    isError = true;
                    break;
                default:
                    break;
            }
        }
        // Error-class lines keep the cap's reserve, echoed or not.
        const bool errorClass = item.level == LogLevel::ERROR || item.level == LogLevel::EXCEPT ||
                                item.level == LogLevel::CRITICAL;
        if ((!Sys::LocalConfig::noDebug.load() || isError) && fs_) Append(text, errorClass);
    } catch (const std::exception& e) {
        // The first failure of a run is reported and the line is lost; the rest of the run (a full disk
        // fails every line) is counted, and the count is written once a line gets through again. Marked as
        // our own echo so the logger's engine hook does not turn the report into a new line.
        if (failed_++ > 0) return;
        EchoScope echo;
        Engine::Log::Error(std::string(e.what()) + "  " + std::string(text) + " " +
                           std::string(LevelName(item.level)) + "    " + (item.echo ? "True" : "False"));
    }
}

void LogWriter::Put(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), fs_) != text.size() || std::fputc('\n', fs_) == EOF ||
        std::fflush(fs_) != 0) {
        std::string err = std::strerror(errno);
        std::clearerr(fs_);
        throw std::runtime_error(err);
    }
    dayBytes_ += text.size() + 1;
}

namespace {
// Room the cap leaves for the writer's own two lines (the cap reached, the count dropped).
std::size_t Slack(std::size_t cap) {
    return std::min<std::size_t>(cap / 2, 1024);
}
}  // namespace

void LogWriter::Append(std::string_view text, bool isError) {
    const std::size_t cap = DayLimit.load();
    const std::size_t errorsRoom = cap - Slack(cap);
    const std::size_t room = isError ? errorsRoom : errorsRoom - errorsRoom / 8;
    const std::size_t need = text.size() + 1;
    if (dayBytes_ + need <= room) {
        Put(text);
        if (failed_ > 0) NoteFailed();
        return;
    }
    ++dropped_;
    droppedBytes_ += need;
    if (capNoted_) return;
    capNoted_ = true;
    const std::string note = NowStamp() + " [WARNING]: the day log reached its cap of " +
                             std::to_string(cap) +
                             " bytes: later lines are dropped and counted (errors keep " +
                             std::to_string(errorsRoom / 8) + " bytes)";
    if (dayBytes_ + note.size() + 1 <= cap) Put(note);
}

void LogWriter::NoteFailed() {
    const std::string line =
        NowStamp() + " [WARNING]: " + std::to_string(failed_) + " lines lost to write errors";
    failed_ = 0;
    try {
        if (dayBytes_ + line.size() + 1 <= DayLimit.load()) Put(line);
    } catch (const std::exception&) {
        failed_ = 1;  // failing again: counted from here
    }
}

void LogWriter::NoteDropped() {
    if (!fs_ || dropped_ == 0) return;
    const std::string line = NowStamp() + " [WARNING]: " + std::to_string(dropped_) + " lines (" +
                             std::to_string(droppedBytes_) + " bytes) dropped past the day log's cap of " +
                             std::to_string(DayLimit.load()) + " bytes";
    dropped_ = droppedBytes_ = 0;
    try {
        if (dayBytes_ + line.size() + 1 <= DayLimit.load()) Put(line);
    } catch (const std::exception&) {
        // The file is being closed: nothing to report it to.
    }
}

void LogWriter::WriteLog1(std::string_view msg) {
    // Under the lock so that a concurrent Release cannot close the file mid-line.
    std::lock_guard lock(Locker());
    if (!fs1_) return;
    const std::size_t limit = LineLimit.load();
    const std::string text = PlainLine(msg, limit) ? std::string(msg) : FileLine(msg, limit);
    std::fwrite(text.data(), 1, text.size(), fs1_);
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
    NoteDropped();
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
    ++flushWaiters_;
    queueCv_.notify_all();
    flushedCv_.wait(lock, [&] { return queue_.empty() && inFlight_ == 0; });
    --flushWaiters_;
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

std::size_t LogWriter::droppedLines() const {
    std::lock_guard lock(Locker());
    return dropped_;
}

std::size_t LogWriter::wakeups() const {
    std::lock_guard lock(queueMutex_);
    return wakeups_;
}

bool LogWriter::released() const {
    std::lock_guard lock(queueMutex_);
    return !accepting_;
}

}  // namespace Zentho::util
