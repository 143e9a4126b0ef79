/*
 * Writes the runtime's log lines through LoggerHelper and then hands the message to an optional
 * observer. Each log call finishes with the logger before Notify runs, and one mutex guards the
 * observer for both Notify and the setter. Two further functions turn an exception into text, the
 * second adding the thrown type's name.
 */
#include "runtime/detail/RuntimeLog.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "engine/core/Demangle.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::detail {

namespace {
std::mutex g_observerMutex;
RuntimeLogObserver g_observer;

void Notify(RuntimeLogLevel level, const std::string& text) {
    RuntimeLogObserver obs;
    {
        // The observer is copied under the lock and called after its release, so one that logs or
        // installs another observer does not lock this non-recursive mutex twice.
        std::lock_guard lock(g_observerMutex);
        obs = g_observer;
    }
    if (obs) obs(level, text);
}
}  // namespace

void RuntimeLogError(const std::string& message, bool withStack) {
    Zentho::util::LoggerHelper::Error(message, withStack);
    Notify(RuntimeLogLevel::Error, message);
}

void RuntimeLogDebug(const std::string& message) {
    Zentho::util::LoggerHelper::Debug(message);
    Notify(RuntimeLogLevel::Debug, message);
}

void RuntimeLogDebugStackFrame(const std::string& message) {
    Zentho::util::LoggerHelper::DebugStackFrame(message, 2);
    Notify(RuntimeLogLevel::Debug, message);
}

void RuntimeLogExcept(const std::string& message, const std::string& exceptionText) {
    Zentho::util::LoggerHelper::Except(std::runtime_error(exceptionText), message);
    Notify(RuntimeLogLevel::Except, message);
}

std::string CurrentExceptionText(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
    return {};
}

std::string DescribeCurrentException() {
    std::string kind = "unknown exception";
    // The type is null when no exception is being handled; a thrown int gives its type name, then
    // "unknown exception".
    if (const std::type_info* t = abi::__cxa_current_exception_type()) kind = Engine::Demangle(*t);
    return kind + ": " + CurrentExceptionText(std::current_exception());
}

void SetRuntimeLogObserver(RuntimeLogObserver observer) {
    std::lock_guard lock(g_observerMutex);
    g_observer = std::move(observer);
}

}  // namespace Zentho::detail
