#pragma once
// The client's one logger, used only through its class-wide members from any thread. Each call tests its
// level bit in CurrentLogLevels, composes one line ("yyyy-MM-dd HH:mm:ss,fff" + level prefix + caller or
// stack text + message), hands it to the day-file writer (LogWriter) and offers it to OnLog/testDebugLog.
// Messages the engine logs itself arrive through the engine's log-message event as " [SYS_<LEVEL>]: ".
//
//   LoggerHelper::Info("connected");            // caller text "Ns.Type.Method(): " from the call site
//   LoggerHelper::Error("bad frame", false);    // no stack
//   LoggerHelper::Except(ex, "while loading");  // written at the critical level

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/platform/Log.h"
#include "foundation/LogLevel.h"

namespace Zentho::util {

class LogWriter;

// Tag for the filtered Debug overload: LoggerHelper::Debug(LogFilter{"net"}, "text").
struct LogFilter {
    std::string_view text;
};

// The text form of a logged value.
template <class T>
std::string ToLogText(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        std::ostringstream os;
        os.imbue(std::locale::classic());
        os << +value;
        return os.str();
    } else {
        std::ostringstream os;
        os.imbue(std::locale::classic());
        os << value;
        return os.str();
    }
}

class LoggerHelper {
  public:
    using Loc = std::source_location;
    using LineCallback = std::function<void(const std::string& line, LogLevel level)>;
    // Where error reports go: (title, message, stack). The channel facade installs itself here.
    using Reporter =
        std::function<void(const std::string& title, const std::string& message, const std::string& stack)>;

    LoggerHelper() = delete;

    // Mask of enabled levels (all six at start).
    static inline std::atomic<LogLevel> CurrentLogLevels{static_cast<LogLevel>(63)};
    // Filter of the filtered Debug and of DebugStackFrame; set before logging starts.
    static inline std::string DebugFilterStr;
    // Running number of plain Debug lines.
    static inline std::atomic<std::uint64_t> index{0};
    static inline bool ShowLogLocal = false;
    static inline std::deque<std::string> localShowLog;
    static inline std::deque<std::string> localShowLog_normal;
    static inline std::deque<std::string> localShowLog_error;
    static inline std::string ContextInfo;
    static inline std::string userid;
    static inline std::string ptid;
    static inline std::string appver = "1.0.1";
    static inline std::string deviceModel;
    static inline std::string operatingSystem;
    static inline std::string graphicsDeviceName;
    static inline std::int32_t systemMemorySize = 0;
    // Error-report endpoint; a setting (ZENTHO_ERROR_REPORT_URL overrides the default).
    static std::string reportUrl;
    // Error reports leave the device only when this is switched on (ZENTHO_ERROR_REPORTS=1 or code);
    // otherwise StartPostError starts no sender.
    static bool errorReportsOn;
    // Called with every composed line, also lines the writer drops; set before logging starts.
    static inline LineCallback OnLog;
    static inline LineCallback testDebugLog;

    // Plain debug line with running number; the bare message is echoed to the console at once, always.
    template <class M>
    static void Debug(const M& message, bool isShowStack = false, std::int32_t user = 0,
                      Loc loc = Loc::current()) {
        (void)user;
        DebugText(TextOf(message), isShowStack, loc);
    }
    // Filtered debug line: skipped when DebugFilterStr is set and differs from the filter.
    template <class M>
    static void Debug(LogFilter filter, const M& message, bool isShowStack = true, Loc loc = Loc::current()) {
        DebugFilteredText(filter.text, ToLogText(message), isShowStack, loc);
    }
    // Debug line naming a chosen stack frame (2 = the caller).
    template <class M>
    static void DebugStackFrame(const M& message, std::int32_t stackframeIdx, Loc loc = Loc::current()) {
        DebugStackFrameText(ToLogText(message), stackframeIdx, loc);
    }
    template <class M>
    static void Info(const M& message, bool isShowStack = true, Loc loc = Loc::current()) {
        LeveledText(LogLevel::INFO, TextOf(message), isShowStack, loc);
    }
    template <class M>
    static void Warning(const M& message, bool isShowStack = true, Loc loc = Loc::current()) {
        LeveledText(LogLevel::WARNING, TextOf(message), isShowStack, loc);
    }
    // Error line with the stack below it; also reported and queued for error reports.
    template <class M>
    static void Error(const M& message, bool isShowStack = true, Loc loc = Loc::current()) {
        ErrorText(ToLogText(message), isShowStack, loc);
    }
    // Exception line at the critical level: the optional message, a line feed, then ex's own message.
    static void Except(const std::exception& ex) { ExceptText(ex, std::nullopt); }
    template <class M>
    static void Except(const std::exception& ex, const M& message) {
        ExceptText(ex, ToLogText(message));
    }
    template <class M>
    static void Critical(const M& message, bool isShowStack = false) {
        CriticalText(ToLogText(message), isShowStack, LogLevel::CRITICAL);
    }
    // The critical text written at the debug level.
    template <class M>
    static void Critical2(const M& message, bool isShowStack = false) {
        CriticalText(ToLogText(message), isShowStack, LogLevel::DEBUG);
    }

    // Records the calling thread as the main thread; only then are error reports forwarded.
    static void Start();
    static bool IsMainThread();
    static void ForgetMainThreadForTests();
    // Deletes "*.txt" files under <root>/log/ (sub-folders too) last written more than two days ago.
    static void DeleteOTLog();
    // Stops the writer: no file line and no writer echo until Reopen. Also stops the report-data thread.
    static void Release();
    // Creates the writer again after Release, so a game restarted in the same process logs again.
    static void Reopen();
    // Stops the error-report thread if it exists.
    static void Dispose();

    static void StartPostError();
    static std::string PostWebRequest(const std::string& postUrl, const std::string& paramData);
    static void StartPostReportData();
    static void reportData(const std::string& message);

    // The writer's LogPath + "," + its status text.
    static std::string GetInfo();
    // The current writer (null before set-up finished or after Release).
    static LogWriter* logWriter();
    static void UploadLogFile();
    static void log1(const std::string&) {}

    // Installs the error-report receiver (the channel facade); an empty function removes it.
    static void SetReporter(Reporter reporter);

    // Makes sure the class set-up ran (first use): writer created, engine hook subscribed.
    static void EnsureSetUp();

    // Stack texts. The caller text comes from the call site: "Ns.Type.Method(): ".
    static std::string CallerText(const Loc& loc);
    static std::string GetStacksInfo(int skipFrames = 0);

    // The engine log-message hook; public so tests can feed it directly.
    static void ProcessExceptionReport(const std::string& message, const std::string& stackTrace,
                                       Engine::LogType type);

  private:
    static void DebugText(std::string_view message, bool isShowStack, const Loc& loc);
    static void DebugFilteredText(std::string_view filter, const std::string& message, bool isShowStack,
                                  const Loc& loc);
    static void DebugStackFrameText(const std::string& message, std::int32_t idx, const Loc& loc);
    // Text messages are read where they are; other values go through ToLogText.
    template <class M>
    static decltype(auto) TextOf(const M& message) {
        if constexpr (std::is_convertible_v<const M&, std::string_view> && !std::is_same_v<M, bool>)
            return std::string_view(message);
        else
            return ToLogText(message);
    }
    static void LeveledText(LogLevel level, std::string_view message, bool isShowStack, const Loc& loc);
    // The caller text of CallerText, cached per thread and call site; valid until the next call.
    static std::string_view CallerTextView(const Loc& loc);
    // Writes one line already stamped and composed (the leveled lines' road: one string, moved).
    static void LogComposed(std::string&& line, LogLevel level, bool writeEditorLog);
    // The hooks and the on-screen lists that read a written line.
    static void OfferToReaders(const std::string& line, LogLevel level);
    static void ErrorText(const std::string& message, bool isShowStack, const Loc& loc);
    static void ExceptText(const std::exception& ex, const std::optional<std::string>& message);
    static void CriticalText(const std::string& message, bool isShowStack, LogLevel level);
    // Stamps and writes one composed text; returns the stamped line.
    static std::string Log(std::string_view text, LogLevel level, bool writeEditorLog);
    static void ReportError(const std::string& title, const std::string& message, const std::string& stack);
    static bool Enabled(LogLevel bit) {
        return HasLevel(CurrentLogLevels.load(std::memory_order_relaxed), bit);
    }
};

}  // namespace Zentho::util
