#pragma once
// Log calls of the runtime core in one place, so the bus, the timers and the clock write through the
// client's logger alike and tests can watch the lines they must produce.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Zentho::detail {

enum class RuntimeLogLevel { Debug, Error, Except };

void RuntimeLogError(const std::string& message, bool withStack = true);
void RuntimeLogDebug(const std::string& message);
// A debug line naming the caller's caller, as the relays log their registrations.
void RuntimeLogDebugStackFrame(const std::string& message);
// An exception report: the optional message, then the exception's own text.
void RuntimeLogExcept(const std::string& message, const std::string& exceptionText);

// The text of the exception in flight ("unknown exception" for non-standard throws).
std::string CurrentExceptionText(std::exception_ptr e);

// Called inside a catch block: the exception's kind and message ("std::runtime_error: boom").
std::string DescribeCurrentException();

// Sees every line the runtime core logs (level, text as passed); tests install one. Main thread only.
using RuntimeLogObserver = std::function<void(RuntimeLogLevel, const std::string&)>;
void SetRuntimeLogObserver(RuntimeLogObserver observer);

}  // namespace Zentho::detail
