#pragma once
// The engine's own console log. Every message also raises the log-message event (Application::
// OnLogMessage) so that a client logger can pick up what the engine reports. Tests install a capture sink.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogType { Error, Assert, Warning, Log, Exception };

class Log {
  public:
    static void Info(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    static void Assert(std::string_view message) { Write(LogType::Assert, message); }
    static void Exception(std::string_view message, std::string_view stack = {}) {
        Write(LogType::Exception, message, stack);
    }
    static void Write(LogType type, std::string_view message, std::string_view stack = {});

    // Where console lines go: stderr by default. Replacing the sink returns the previous one.
    using Sink = std::function<void(LogType, std::string_view message, std::string_view stack)>;
    static Sink SetSink(Sink sink);
    static void ResetSink();

    // A logger above the engine that echoes its lines here from a thread of its own registers how to wait
    // for that thread; a capture calls it before it reads, so it sees every line logged before the read.
    static void SetDrain(std::function<void()> drain);
    static void Drain();
};

// Records every console message while alive (and hides it from stderr). Thread-safe.
class LogCapture {
  public:
    struct Entry {
        LogType type;
        std::string message;
        std::string stack;
    };
    LogCapture();
    ~LogCapture();
    std::vector<Entry> entries() const;
    std::size_t Count(LogType type) const;
    bool Contains(std::string_view text) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    Log::Sink previous_;
};

}  // namespace Engine
