#include "engine/platform/Log.h"

#include <cstdio>

#include "engine/platform/Application.h"

namespace Engine {

namespace {
std::mutex g_sinkMutex;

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
    static Log::Sink sink = ConsoleSink;
    return sink;
}
}  // namespace

void Log::Write(LogType type, std::string_view message, std::string_view stack) {
    Sink sink;
    {
        std::lock_guard lock(g_sinkMutex);
        sink = SinkRef();
    }
    if (sink) sink(type, message, stack);
    Application::RaiseLogMessage(std::string(message), std::string(stack), type);
}

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard lock(g_sinkMutex);
    Sink old = std::move(SinkRef());
    SinkRef() = std::move(sink);
    return old;
}

void Log::ResetSink() {
    SetSink(ConsoleSink);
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
    std::lock_guard lock(mutex_);
    return entries_;
}

std::size_t LogCapture::Count(LogType type) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& e : entries_)
        if (e.type == type) ++n;
    return n;
}

bool LogCapture::Contains(std::string_view text) const {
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
