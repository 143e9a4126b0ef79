/*
 * Composes the client's log lines, hands them to the current LogWriter and offers them to the
 * in-process readers. Set-up happens once, on first use: it makes the writer, then subscribes to
 * the engine's log messages, so those take the same road into the file. Error lines also go to a
 * Reporter on the main thread and, once StartPostError has run, to a queue whose own thread posts
 * them over HTTP. All shared state sits in one State object that is never destroyed, with separate
 * locks for writer, main thread, reporter and queues. Release closes the writer and Reopen
 * installs a new one; Release and Dispose each stop one of the two queues.
 */
#include "foundation/LoggerHelper.h"

#include <curl/curl.h>
#include <execinfo.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "engine/core/Demangle.h"
#include "engine/loop/Clock.h"
#include "engine/net/CurlTransfer.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LogWriter.h"

namespace Zentho::util {

namespace {

// An environment variable that is set but empty counts as unset, so the built-in default is used.
std::string DefaultReportUrl() {
    if (const char* env = std::getenv("ZENTHO_ERROR_REPORT_URL"); env && *env) return env;
    return "http://192.168.1.10/int_error_inside.php";
}

// A text queue with its consumer thread, stopped cooperatively and joined.
struct ReportQueue {
    // Guards `lines`; the consumer holds it just long enough to take one line out.
    std::mutex mutex;
    // The _any variant is needed because RunQueue waits with a stop token, which plain
    // std::condition_variable does not support.
    std::condition_variable_any cv;
    std::deque<std::string> lines;
    // Declared last so it is destroyed first: the jthread stops and joins while the mutex, cv and
    // lines it uses still exist.
    std::jthread thread;
};

struct State {
    std::once_flag once;
    // Set as the last step of set-up; it lets each later call skip the once_flag.
    std::atomic<bool> ready{false};
    // Guards `writers` and the exchange of `writer`. Readers load the atomic pointer without this
    // lock.
    std::mutex writerMutex;
    std::atomic<LogWriter*> writer{nullptr};
    // Every writer made in this process; released ones stay alive so late callers never see a freed one.
    std::vector<std::unique_ptr<LogWriter>> writers;
    std::mutex mainMutex;
    // Lets IsMainThread answer without a lock as long as Start has not been called.
    std::atomic<bool> mainRecorded{false};
    std::thread::id mainThread;
    std::mutex reporterMutex;
    LoggerHelper::Reporter reporter;
    // Guards the two queue pointers below, not the queues' contents. A null pointer means that
    // consumer is not running.
    std::mutex queuesMutex;
    std::shared_ptr<ReportQueue> postErrors;
    std::shared_ptr<ReportQueue> postReportData;
};

State& S() {
    static State* s = new State();  // never destroyed: worker threads may log during static tear-down
    return *s;
}

constexpr std::size_t kStampSize = 23;  // "yyyy-MM-dd HH:mm:ss,fff"

// "yyyy-MM-dd HH:mm:ss,fff" into `out`, the second's part cached per thread.
void StampInto(char (&out)[kStampSize + 1]) {
    using namespace std::chrono;
    auto now = Engine::Clock::Current().WallNow();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    std::int64_t secs = ms / 1000;
    int frac = static_cast<int>(ms % 1000);
    // Division rounds toward zero, so times before 1970 need a borrow to keep the fraction
    // positive: -1500 ms gives -1 s and -500 ms, corrected to -2 s and 500 ms.
    if (frac < 0) {
        frac += 1000;
        --secs;
    }
    thread_local std::int64_t cachedSec = -1;
    thread_local char cached[32];
    // The local-time conversion and formatting run only when the second changes; lines within the
    // same second reuse the text and get fresh milliseconds.
    if (secs != cachedSec) {
        std::time_t t = static_cast<std::time_t>(secs);
        std::tm tm{};
        localtime_r(&t, &tm);
        std::strftime(cached, sizeof cached, "%Y-%m-%d %H:%M:%S,", &tm);
        cachedSec = secs;
    }
    const std::size_t n = std::strlen(cached);
    std::memcpy(out, cached, n);
    // Three digits with leading zeros: 47 ms becomes '0', '4', '7'. The cached text already ends
    // with the comma.
    out[n] = static_cast<char>('0' + frac / 100);
    out[n + 1] = static_cast<char>('0' + frac / 10 % 10);
    out[n + 2] = static_cast<char>('0' + frac % 10);
    out[n + 3] = '\0';
}

std::string Stamp() {
    char buf[kStampSize + 1];
    StampInto(buf);
    return buf;
}

// "void Ns::Type::Method(int)" → {"Ns.Type", "Method"}.
std::pair<std::string, std::string> SplitFunction(std::string_view fn, std::string_view file) {
    // The parameter list starts at the first '(' outside angle brackets. In "void
    // Ns::Box<void(int)>::Put(int)" the depth count passes over the '(' inside the template
    // argument and stops at the one after Put.
    std::size_t paren = std::string_view::npos;
    int depth = 0;
    for (std::size_t i = 0; i < fn.size(); ++i) {
        if (fn[i] == '<') ++depth;
        if (fn[i] == '>') --depth;
        if (fn[i] == '(' && depth == 0) {
            paren = i;
            break;
        }
    }
    std::string_view head = fn.substr(0, paren);
    depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '<') ++depth;
        if (head[i] == '>') --depth;
        // The last space outside angle brackets ends the return type: for "void Ns::Type::Method"
        // the name starts at 5. Spaces inside template arguments do not count.
        if (head[i] == ' ' && depth == 0) start = i + 1;
    }
    head = head.substr(start);
    std::string type, method;
    std::size_t sep = head.rfind("::");
    // Without a "::" there is no type to name, so the source file's stem takes its place: "int
    // main()" in src/app.cpp gives {"app", "main"}.
    if (sep == std::string_view::npos) {
        type = std::filesystem::path(std::string(file)).stem().string();
        method = std::string(head);
    } else {
        method = std::string(head.substr(sep + 2));
        // Copies everything before the last "::" with each "::" turned into one '.'; the extra ++i
        // steps over the second colon. "Ns::Type" becomes "Ns.Type".
        for (std::size_t i = 0; i < sep; ++i) {
            if (head.compare(i, 2, "::") == 0) {
                type.push_back('.');
                ++i;
            } else {
                type.push_back(head[i]);
            }
        }
    }
    return {type, method};
}

// Returns false when the queue is null, which means its consumer was not started or has been
// stopped; the line is then not kept for a later start.
bool AppendQueued(const std::shared_ptr<ReportQueue>& q, const std::string& line) {
    if (!q) return false;
    std::lock_guard lock(q->mutex);
    q->lines.push_back(line);
    q->cv.notify_one();
    return true;
}

// Returns a copy of the shared_ptr taken under the lock, so a Dispose or Release on another thread
// cannot free the queue while a line is being appended.
std::shared_ptr<ReportQueue> Queue(bool errors) {
    std::lock_guard lock(S().queuesMutex);
    return errors ? S().postErrors : S().postReportData;
}

// Stops the consumer and waits for it; lines still queued are discarded. Callers first move the
// pointer out of State and let go of queuesMutex, so other threads can go on logging while this
// join waits for a running transfer.
void StopQueue(std::shared_ptr<ReportQueue> q) {
    if (!q) return;
    q->thread.request_stop();
    q->cv.notify_all();
    // A thread cannot join itself, so a stop that comes from the consumer's own thread only leaves
    // the request.
    if (q->thread.joinable() && q->thread.get_id() != std::this_thread::get_id()) q->thread.join();
}

// Takes lines one at a time and hands each to `send`; waits up to 50 ms when the queue is empty.
void RunQueue(ReportQueue& q, std::stop_token st, const std::function<void(const std::string&)>& send) {
    // Stop is tested between lines: the line in hand is still sent, the ones behind it are not.
    while (!st.stop_requested()) {
        std::string line;
        {
            std::unique_lock lock(q.mutex);
            if (q.lines.empty()) {
                // Ends on a new line, a stop request or after 50 ms. If the queue is still empty
                // the loop starts over and tests for stop again.
                q.cv.wait_for(lock, st, std::chrono::milliseconds(50), [&] { return !q.lines.empty(); });
                if (q.lines.empty()) continue;
            }
            line = std::move(q.lines.front());
            q.lines.pop_front();
        }
        // Runs outside the lock, so threads appending lines never wait for a network transfer.
        send(line);
    }
}

// Form encoding byte by byte: a space becomes '+', other bytes outside the kept set become %XX, so
// "a b/c" gives "a+b%2Fc" and a multi-byte UTF-8 character gives one %XX per byte.
std::string UrlEscape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned: a negative char would be undefined in isalnum and would
    // index outside `hex`.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// A report server's reply, kept under the cap of every HTTP reply.
struct CollectedReply {
    CURL* easy;
    std::string body;
    std::int64_t counted = 0;
};

// curl's write callback, called once per chunk. Returning 0 for a chunk that has bytes makes curl
// abort the transfer with an error, so PostWebRequest returns an empty string and not a truncated
// body.
std::size_t CollectBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* r = static_cast<CollectedReply*>(user);
    if (Engine::detail::PassesBodyCap(r->easy, Engine::HttpClientSettings::maxReplyBytes(), r->counted,
                                      size * n))
        return 0;
    r->body.append(data, size * n);
    return size * n;
}

}  // namespace

// Both settings read the environment once, during static initialisation; later changes have to be
// assigned to the members.
std::string LoggerHelper::reportUrl = DefaultReportUrl();
bool LoggerHelper::errorReportsOn = [] {
    const char* env = std::getenv("ZENTHO_ERROR_REPORTS");
    // Exactly "1" switches reports on; "true" or "yes" leaves them off.
    return env && std::string_view(env) == "1";
}();

void LoggerHelper::EnsureSetUp() {
    State& s = S();
    // Pairs with the release store at the end of set-up: a thread that sees true also sees the
    // writer and the subscriptions.
    if (s.ready.load(std::memory_order_acquire)) return;
    // Concurrent first callers wait here until one of them has finished. If set-up throws, the
    // flag stays open and the next call tries again.
    std::call_once(s.once, [&s] {
        {
            std::lock_guard lock(s.writerMutex);
            s.writers.push_back(std::make_unique<LogWriter>());
            s.writer.store(s.writers.back().get(), std::memory_order_release);
        }
        // Lines still queued at exit are written before the process goes.
        std::atexit([] {
            // The pointer is read when the process exits, so after a Reopen the flush reaches the
            // new writer.
            if (LogWriter* w = S().writer.load(std::memory_order_acquire)) w->Flush();
        });
        // Subscribed after the writer is published, so the first engine message already finds one.
        // An engine message raised while the writer is being built cannot come back into this
        // call_once.
        Engine::Application::AddLogMessageListener(
            [](const std::string& message, const std::string& stack, Engine::LogType type) {
                ProcessExceptionReport(message, stack, type);
            });
        // The writer thread echoes lines to the engine console: a capture there waits for it first.
        Engine::Log::SetDrain([] {
            // The echoing thread is skipped because Flush would make it wait for the very line it
            // is still writing.
            if (LogWriter* w = S().writer.load(std::memory_order_acquire); w && !LogWriter::IsEchoing())
                w->Flush();
        });
        s.ready.store(true, std::memory_order_release);
    });
}

// The pointer stays valid for the life of the process, since `writers` keeps each writer. After
// Release it is still the released one until Reopen replaces it.
LogWriter* LoggerHelper::logWriter() {
    EnsureSetUp();
    return S().writer.load(std::memory_order_acquire);
}

// `text` must bring its own level prefix, as only the stamp is added here. The result is empty
// only when there is no writer; the error paths use that to decide whether to queue the line.
std::string LoggerHelper::Log(std::string_view text, LogLevel level, bool writeEditorLog) {
    EnsureSetUp();
    LogWriter* w = S().writer.load(std::memory_order_acquire);
    if (!w) return {};
    std::string line = Stamp();
    line.append(text);
    w->WriteLog(line, level, writeEditorLog);
    if (OnLog || testDebugLog || ShowLogLocal) OfferToReaders(line, level);
    return line;
}

void LoggerHelper::OfferToReaders(const std::string& line, LogLevel level) {
    if (OnLog) OnLog(line, level);
    if (testDebugLog) testDebugLog(line, level);
    if (ShowLogLocal) {
        // Only ERROR gets the red markup and the error list. Warnings go to no list, while other
        // levels, CRITICAL and EXCEPT included, count as normal lines.
        if (level == LogLevel::ERROR) {
            std::string red = "[ff0000]" + line + "[-]";
            localShowLog.push_back(red);
            localShowLog_error.push_back(red);
        } else if (level != LogLevel::WARNING) {
            localShowLog.push_back(line);
            localShowLog_normal.push_back(line);
        }
        // Each call adds at most one line, so removing one is enough to hold the combined list at
        // 2000.
        if (localShowLog.size() > 2000) localShowLog.pop_front();
    }
}

void LoggerHelper::LogComposed(std::string&& line, LogLevel level, bool writeEditorLog) {
    EnsureSetUp();
    LogWriter* w = S().writer.load(std::memory_order_acquire);
    if (!w) return;
    // With no other reader the string is moved into the writer, and a usual line costs no copy.
    if (!OnLog && !testDebugLog && !ShowLogLocal) {
        w->WriteLog(std::move(line), level, writeEditorLog);
        return;
    }
    // Someone else reads the line too: the writer gets a copy, the rest as Log does it.
    w->WriteLog(line, level, writeEditorLog);
    OfferToReaders(line, level);
}

std::string_view LoggerHelper::CallerTextView(const Loc& loc) {
    // One parse per call site and thread: function_name() is a stable pointer per site.
    thread_local const char* lastFn = nullptr;
    thread_local std::string lastText;
    // Compares pointers, not text. Call sites that alternate on one thread miss the cache and are
    // simply parsed again.
    if (loc.function_name() == lastFn) return lastText;
    auto [type, method] = SplitFunction(loc.function_name(), loc.file_name());
    lastFn = loc.function_name();
    lastText = type + "." + method + "(): ";
    return lastText;
}

std::string LoggerHelper::CallerText(const Loc& loc) {
    return std::string(CallerTextView(loc));
}

// Lists at most 64 frames, one name per line, innermost first. The logger's own frames are dropped
// before `skipFrames` counts, so 1 leaves out the function that called the logger, however deep
// inside the logger the stack was taken.
std::string LoggerHelper::GetStacksInfo(int skipFrames) {
    void* frames[64];
    int n = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, n);
    std::string out;
    int skipped = 0;
    for (int i = 1; i < n; ++i) {
        std::string sym = symbols ? symbols[i] : "?";
        // "binary(mangled+0x1f) [0xaddr]" → the demangled function name when there is one.
        std::size_t open = sym.find('('), plus = sym.find('+', open);
        std::string desc = sym;
        // For "app(_Z3foov+0x1f)" `open` is 3 and `plus` is 11, so the seven characters of
        // "_Z3foov" are demangled. With "app(+0x1f)" there is no name between them and the raw
        // symbol text stays.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1)
            desc = Engine::Demangle(sym.substr(open + 1, plus - open - 1).c_str());
        if (desc.find("LoggerHelper") != std::string::npos) continue;  // the logger's own frames
        if (skipped++ < skipFrames) continue;
        out += desc;
        out.push_back('\n');
    }
    // backtrace_symbols returns one allocated block holding all the strings, so a single free
    // releases them; free accepts null too.
    std::free(symbols);
    return out;
}

void LoggerHelper::DebugText(std::string_view message, bool isShowStack, const Loc& loc) {
    Engine::Log::Info(message);
    if (!Enabled(LogLevel::DEBUG)) return;
    // Taken after the level test, so suppressed lines use up no number; the first line written
    // gets 1.
    std::uint64_t n = index.fetch_add(1) + 1;
    // Built once at its final size and moved to the writer, as the leveled lines are.
    char number[24];
    // The largest 64-bit value has 20 digits, so the 24-byte buffer is enough and to_chars cannot
    // fail.
    const auto end = std::to_chars(number, number + sizeof number, n).ptr;
    constexpr std::string_view prefix = " [DEBUG]: ", suffix = " Index = ";
    const std::string_view caller = isShowStack ? CallerTextView(loc) : std::string_view();
    char stamp[kStampSize + 1];
    StampInto(stamp);
    std::string line;
    line.reserve(kStampSize + prefix.size() + caller.size() + message.size() + suffix.size() +
                 static_cast<std::size_t>(end - number));
    line.append(stamp).append(prefix).append(caller).append(message).append(suffix).append(number, end);
    LogComposed(std::move(line), LogLevel::DEBUG, true);
}

void LoggerHelper::DebugFilteredText(std::string_view filter, const std::string& message, bool isShowStack,
                                     const Loc& loc) {
    // An empty DebugFilterStr lets every filter through; "net" passes only lines tagged exactly
    // "net".
    if (!DebugFilterStr.empty() && DebugFilterStr != filter) return;
    if (!Enabled(LogLevel::DEBUG)) return;
    std::string text = " [DEBUG]: ";
    if (isShowStack) text += CallerText(loc);
    text += message;
    Log(text, LogLevel::DEBUG, true);
}

void LoggerHelper::DebugStackFrameText(const std::string& message, std::int32_t idx, const Loc& loc) {
    // These lines carry no filter tag to compare, so setting any DebugFilterStr silences them
    // altogether.
    if (!DebugFilterStr.empty() || !Enabled(LogLevel::DEBUG)) return;
    std::string frame;
    if (idx == 2) {
        // The caller itself: its source file names the frame.
        auto [type, method] = SplitFunction(loc.function_name(), loc.file_name());
        // "void Ns::Conn::Open()" in src/net/Conn.cpp gives "Conn.cpp.Open(): ".
        frame = std::filesystem::path(loc.file_name()).filename().string() + "." + method + "(): ";
    } else if (idx > 2) {
        // Index 3 means the caller's caller: GetStacksInfo(1) leaves out the caller, and the first
        // line of what remains is the frame wanted. An index below 2 names no frame.
        std::string stack = GetStacksInfo(idx - 2);
        std::size_t nl = stack.find('\n');
        if (!stack.empty()) {
            // Deeper frames have no source file at hand: the file part stays empty.
            frame.push_back('.');
            frame.append(stack, 0, nl);
            frame.append("(): ");
        }
    }
    std::string text = " [DEBUG]: ";
    text.append(frame).append(" ").append(message);
    Log(text, LogLevel::DEBUG, true);
}

void LoggerHelper::LeveledText(LogLevel level, std::string_view message, bool isShowStack, const Loc& loc) {
    if (!Enabled(level)) return;
    // Every caller's line, so it is built once at its final size and moved to the writer.
    const std::string_view prefix = level == LogLevel::INFO ? " [INFO]: " : " [WARNING]: ";
    // The view points into per-thread text that the next lookup overwrites. It is copied into
    // `line` before LogComposed runs the hooks, which may log themselves.
    const std::string_view caller = isShowStack ? CallerTextView(loc) : std::string_view();
    char stamp[kStampSize + 1];
    StampInto(stamp);
    std::string line;
    line.reserve(kStampSize + prefix.size() + caller.size() + message.size());
    line.append(stamp).append(prefix).append(caller).append(message);
    LogComposed(std::move(line), level, true);
}

void LoggerHelper::ErrorText(const std::string& message, bool isShowStack, const Loc&) {
    if (!Enabled(LogLevel::ERROR)) return;
    // Captured once, so the reporter and the log line show the same stack. It also replaces the
    // caller text, which is why the call site goes unused.
    std::string stack = isShowStack ? GetStacksInfo() : std::string();
    // Runs on the calling thread before the line is written, so a slow reporter delays both the
    // line and the caller.
    ReportError("[ERROR]", message, stack);
    std::string line = Log(" [ERROR]: " + message + "\n" + stack, LogLevel::ERROR, true);
    if (!line.empty()) AppendQueued(Queue(true), line);
}

void LoggerHelper::ExceptText(const std::exception& ex, const std::optional<std::string>& message) {
    // The EXCEPT bit alone decides; the line is then written at CRITICAL without testing the
    // CRITICAL bit.
    if (!Enabled(LogLevel::EXCEPT)) return;
    // The innermost exception of a nested chain; its holder keeps it alive while we look at it.
    const std::exception* innermost = &ex;
    std::exception_ptr holder;
    // Each round throws the next nested exception and steps inward. For "load failed" holding
    // "read failed" holding "disk full", two rounds move inward, the third finds nothing nested
    // and leaves "disk full". A nested object that is no std::exception ends the walk, as does the
    // limit of 64.
    for (int depth = 0; depth < 64; ++depth) {
        try {
            std::rethrow_if_nested(*innermost);
            break;
        } catch (const std::exception& inner) {
            holder = std::current_exception();
            innermost = &inner;
        } catch (...) {
            break;
        }
    }
    // The file line carries the outer exception's text; the innermost message goes only to the
    // reporter, and only if something was nested.
    std::string report = message ? *message + "\n" : std::string();
    report += ex.what();
    Log(" [EXCEPT]: " + report, LogLevel::CRITICAL, true);
    // Standard exceptions carry no stack of their own: the innermost one's message stands in for it.
    ReportError("[EXCEPT]", report, innermost == &ex ? std::string() : innermost->what());
}

void LoggerHelper::CriticalText(const std::string& message, bool isShowStack, LogLevel level) {
    if (!Enabled(LogLevel::CRITICAL)) return;
    std::string stack = isShowStack ? GetStacksInfo() : std::string();
    // Critical2 comes here with DEBUG: the CRITICAL bit still gates it and the prefix still says
    // CRITICAL, but the line is written at debug level and is not queued for posting.
    std::string line = Log(" [CRITICAL]: " + message + "\n" + stack, level, true);
    if (level == LogLevel::CRITICAL && !line.empty()) AppendQueued(Queue(true), line);
}

void LoggerHelper::ProcessExceptionReport(const std::string& message, const std::string& stackTrace,
                                          Engine::LogType type) {
    // The writer's own console echo comes back through the engine event: it is already in the file.
    if (LogWriter::IsEchoing()) return;
    LogLevel level;
    switch (type) {
        case Engine::LogType::Error:
            level = LogLevel::ERROR;
            break;
        case Engine::LogType::Assert:
            // Asserts count as debug output, so clearing the DEBUG bit drops them as well.
            level = LogLevel::DEBUG;
            break;
        case Engine::LogType::Warning:
            level = LogLevel::WARNING;
            break;
        // Plain engine messages are left out of the day's file.
        case Engine::LogType::Log:
            return;
        case Engine::LogType::Exception:
            level = LogLevel::EXCEPT;
            break;
        default:
            level = LogLevel::DEBUG;
            break;
    }
    if (!Enabled(level)) return;
    // Passes false for the echo because the message came from the engine's console; echoing it
    // would show it there twice.
    std::string line =
        Log(" [SYS_" + std::string(LevelName(level)) + "]: " + message + "\n" + stackTrace, level, false);
    if ((level == LogLevel::ERROR || level == LogLevel::EXCEPT) && !line.empty())
        AppendQueued(Queue(true), line);
}

void LoggerHelper::ReportError(const std::string& title, const std::string& message,
                               const std::string& stack) {
    // Before Start, and on any thread but the recorded one, nothing is forwarded; the log line
    // itself is written regardless.
    if (!IsMainThread()) return;
    Reporter r;
    {
        std::lock_guard lock(S().reporterMutex);
        // Copied under the lock and called outside it, so a reporter may log an error or call
        // SetReporter without deadlocking on this mutex.
        r = S().reporter;
    }
    if (r) r(title, message, stack);
}

void LoggerHelper::SetReporter(Reporter reporter) {
    std::lock_guard lock(S().reporterMutex);
    S().reporter = std::move(reporter);
}

// A later call from another thread moves the main-thread role to that thread.
void LoggerHelper::Start() {
    std::lock_guard lock(S().mainMutex);
    S().mainThread = std::this_thread::get_id();
    S().mainRecorded.store(true);
}

void LoggerHelper::ForgetMainThreadForTests() {
    std::lock_guard lock(S().mainMutex);
    // A default id equals no running thread's id.
    S().mainThread = {};
    S().mainRecorded.store(false);
}

bool LoggerHelper::IsMainThread() {
    if (!S().mainRecorded.load()) return false;
    std::lock_guard lock(S().mainMutex);
    return S().mainThread == std::this_thread::get_id();
}

void LoggerHelper::DeleteOTLog() {
    try {
        std::filesystem::path folder = FileUtilNew::GetPersisitPath() + "/log/";
        // Without a log folder there is nothing to delete, and the directory iterator would throw.
        if (!std::filesystem::is_directory(folder)) return;
        auto now = Engine::Clock::Current().WallNow();
        for (auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
            // File times use their own clock; they are converted to system time so that they can
            // be subtracted from `now`.
            auto written = std::chrono::file_clock::to_sys(entry.last_write_time());
            // A link planted for the log folder is refused here, never followed out of the data root.
            if (now - written > std::chrono::hours(48))
                Engine::SafeFile::RemoveEntry(entry.path(), false, nullptr);
        }
    } catch (const std::exception& e) {
        // A failure is logged and not thrown. It ends the walk, so files not reached yet stay
        // until the next call.
        Error(e.what(), true);
    }
}

// Closes the writer, then stops the report-data consumer. The error queue keeps running until
// Dispose. Called before any logging, it still runs the set-up first.
void LoggerHelper::Release() {
    EnsureSetUp();
    if (LogWriter* w = S().writer.load(std::memory_order_acquire)) w->Release();
    std::shared_ptr<ReportQueue> q;
    {
        std::lock_guard lock(S().queuesMutex);
        // Moving the pointer out empties the slot, so reportData drops its lines from here on and
        // a later StartPostReportData can begin again.
        q = std::move(S().postReportData);
    }
    StopQueue(q);
}

void LoggerHelper::Reopen() {
    EnsureSetUp();
    State& s = S();
    // Held across test and exchange, so two threads reopening at once make one writer. The old one
    // stays in `writers` for threads that loaded its pointer earlier.
    std::lock_guard lock(s.writerMutex);
    LogWriter* cur = s.writer.load(std::memory_order_acquire);
    if (cur && !cur->released()) return;
    s.writers.push_back(std::make_unique<LogWriter>());
    s.writer.store(s.writers.back().get(), std::memory_order_release);
}

// Unsent error lines are dropped, but a post in progress is waited for, which can take as long as
// curl's timeouts allow. StartPostError can start a new sender afterwards.
void LoggerHelper::Dispose() {
    std::shared_ptr<ReportQueue> q;
    {
        std::lock_guard lock(S().queuesMutex);
        q = std::move(S().postErrors);
    }
    StopQueue(q);
}

void LoggerHelper::StartPostError() {
    if (!errorReportsOn) {
        Warning("StartPostError ignored: error reports are not switched on", false);
        return;
    }
    // Filled in before the sender thread starts, so its first report already carries the device
    // fields.
    const auto& d = Engine::DeviceInfo::Get();
    deviceModel = d.deviceModel;
    operatingSystem = d.operatingSystem;
    graphicsDeviceName = d.graphicsDeviceName;
    systemMemorySize = d.systemMemorySize;
    std::lock_guard lock(S().queuesMutex);
    if (S().postErrors) return;
    auto q = std::make_shared<ReportQueue>();
    // Captures a raw pointer because the queue owns the thread: a shared_ptr held by the thread
    // would keep the queue alive for as long as it runs.
    q->thread = std::jthread([raw = q.get()](std::stop_token st) {
        RunQueue(*raw, st, [](const std::string& line) {
            // ContextInfo and the ids are read when the line is sent, so they describe that moment
            // and not the one when the error was logged.
            std::string body = "ptid=" + ptid + "&msg=" + UrlEscape(ContextInfo + "\n") + UrlEscape(line) +
                               "&tp=0&appVer=" + appver + "&device=" + deviceModel + ";o:" + operatingSystem +
                               ";g:" + graphicsDeviceName + ";m:" + std::to_string(systemMemorySize) +
                               "&userid=" + userid;
            PostWebRequest(reportUrl, body);
        });
    });
    S().postErrors = std::move(q);
}

// Blocks the calling thread for the whole transfer. A refused URL, a failed transfer and an empty
// reply all return an empty string.
std::string LoggerHelper::PostWebRequest(const std::string& postUrl, const std::string& paramData) {
    if (const std::string why = Engine::SchemeError(postUrl); !why.empty()) {
        // Once: every error line would post again.
        static std::atomic<bool> told{false};
        // exchange returns the previous value, so only the first refused post gets to warn,
        // whichever thread makes it.
        if (!told.exchange(true)) Engine::Log::Warning("error report: " + why);
        return {};
    }
    CURL* curl = curl_easy_init();
    if (!curl) return {};
    Engine::detail::RestrictToWeb(curl);
    CollectedReply reply{curl, {}};
    Engine::detail::HeaderCap headerCap{Engine::HttpClientSettings::maxHeaderBytes()};
    headerCap.Install(curl);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(curl, CURLOPT_URL, postUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps this pointer and does not copy the data, so `paramData` must outlive the
    // transfer; the size is given separately, so the body may contain null bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, paramData.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(paramData.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Ten minutes for the whole transfer and thirty seconds to connect; this also bounds how long
    // a stop waits for the sender.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 600000L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    // Keeps curl from using signals for timeouts, which is not usable in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    CURLcode rc = curl_easy_perform(curl);
    // curl only refers to the header list, so it may be freed only once the transfer is over.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // A body received in part before a failure is discarded.
    return rc == CURLE_OK ? std::move(reply.body) : std::string();
}

void LoggerHelper::StartPostReportData() {
    std::lock_guard lock(S().queuesMutex);
    // A second call keeps the running consumer and its queue.
    if (S().postReportData) return;
    auto q = std::make_shared<ReportQueue>();
    // The consumer only discards: report data is sent nowhere.
    q->thread =
        std::jthread([raw = q.get()](std::stop_token st) { RunQueue(*raw, st, [](const std::string&) {}); });
    S().postReportData = std::move(q);
}

// Before StartPostReportData and after Release there is no queue, and the message is dropped
// without notice.
void LoggerHelper::reportData(const std::string& message) {
    AppendQueued(Queue(false), message);
}

// Gives for example "<folder>/,success", or the open failure's message after the comma.
std::string LoggerHelper::GetInfo() {
    LogWriter* w = logWriter();
    if (!w) return {};
    return w->LogPath() + "," + w->status();
}

void LoggerHelper::UploadLogFile() {
    if (LogWriter* w = logWriter()) w->UploadTodayLog();
}

}  // namespace Zentho::util
