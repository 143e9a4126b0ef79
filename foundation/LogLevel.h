/*
 * Gives each level its own bit, so that several can be joined into one mask with | and tested with
 * HasLevel.
 */
#pragma once
// Bit values of the log levels. The name of a level appears in engine-message lines (" [SYS_ERROR]: ").

#include <cstdint>
#include <string_view>

namespace Zentho::util {

enum class LogLevel : std::int32_t {
    NONE = 0,
    DEBUG = 1,
    INFO = 2,
    WARNING = 4,
    ERROR = 8,
    EXCEPT = 16,
    CRITICAL = 32,
};

constexpr LogLevel operator|(LogLevel a, LogLevel b) {
    return static_cast<LogLevel>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr LogLevel operator&(LogLevel a, LogLevel b) {
    return static_cast<LogLevel>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
// One shared bit is enough: mask 12 (WARNING | ERROR) has WARNING, since 12 & 4 = 4. Asking for
// NONE gives false whatever the mask.
constexpr bool HasLevel(LogLevel mask, LogLevel bit) {
    return (mask & bit) != LogLevel::NONE;
}

// Expects a single level; a joined value such as 12 matches no case and falls through to "NONE".
constexpr std::string_view LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::NONE:
            return "NONE";
        case LogLevel::DEBUG:
            return "DEBUG";
        case LogLevel::INFO:
            return "INFO";
        case LogLevel::WARNING:
            return "WARNING";
        case LogLevel::ERROR:
            return "ERROR";
        case LogLevel::EXCEPT:
            return "EXCEPT";
        case LogLevel::CRITICAL:
            return "CRITICAL";
    }
    return "NONE";
}

}  // namespace Zentho::util
