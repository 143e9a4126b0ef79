#include "engine/platform/Log.h"

#include <cstdio>
#include <shared_mutex>

#include "engine/platform/Application.h"

namespace Engine {

namespace {
// Worker threads (the log writer) may log while the process exits: what they touch is never destroyed.
// Sinks run under the shared lock, so replacing a sink waits until no thread is still inside the old one
// (a test's capture sink may be gone right after).
std::shared_mutex& SinkMutex() {
    static auto* m = new std::shared_mutex;
    return *m;
}

void ConsoleSink(LogType type, std::string_view message, std::string_view stack) {
    const char* tag = "";
    switch (type) {
        case LogType::Error:
            tag = "Error: ";
            break;
        case LogType::Assert:
            tag = "Assert: ";
            break;
        case LogType::Warning:
            tag = "Warning: ";
            break;
        case LogType::Log:
            tag = "";
            break;
        case LogType::Exception:
            tag = "Exception: ";
            break;
    }
    std::string line;
    line.reserve(message.size() + stack.size() + 16);
    line.append(tag).append(message).push_back('\n');
    if (!stack.empty()) line.append(stack).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

Log::Sink& SinkRef() {
    static auto* sink = new Log::Sink(ConsoleSink);
    return *sink;
}
}  // namespace

void Log::Write(LogType type, std::string_view message, std::string_view stack) {
    {
        std::shared_lock lock(SinkMutex());
        if (SinkRef()) SinkRef()(type, message, stack);
    }
    Application::RaiseLogMessage(std::string(message), std::string(stack), type);
}

Log::Sink Log::SetSink(Sink sink) {
    std::unique_lock lock(SinkMutex());
    Sink old = std::move(SinkRef());
    SinkRef() = std::move(sink);
    return old;
}

void Log::ResetSink() {
    SetSink(ConsoleSink);
}

namespace {
std::mutex& DrainMutex() {
    static std::mutex m;
    return m;
}
std::function<void()>& DrainRef() {
    static std::function<void()> drain;
    return drain;
}
}  // namespace

void Log::SetDrain(std::function<void()> drain) {
    std::lock_guard lock(DrainMutex());
    DrainRef() = std::move(drain);
}

void Log::Drain() {
    std::function<void()> drain;
    {
        std::lock_guard lock(DrainMutex());
        drain = DrainRef();
    }
    if (drain) drain();
}

LogCapture::LogCapture() {
    previous_ = Log::SetSink([this](LogType type, std::string_view message, std::string_view stack) {
        std::lock_guard lock(mutex_);
        entries_.push_back({type, std::string(message), std::string(stack)});
    });
}

LogCapture::~LogCapture() {
    Log::SetSink(std::move(previous_));
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
    Log::Drain();  // before the lock: the echoing thread takes it to record its line
    std::lock_guard lock(mutex_);
    return entries_;
}

std::size_t LogCapture::Count(LogType type) const {
    Log::Drain();
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& e : entries_)
        if (e.type == type) ++n;
    return n;
}

bool LogCapture::Contains(std::string_view text) const {
    Log::Drain();
    std::lock_guard lock(mutex_);
    for (auto& e : entries_)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace Engine
