// Log calls of the utility classes, in one place so that every utility writes through LoggerHelper alike;
// the call site is passed on so that the caller text names the utility, not this header.
#pragma once

#include <source_location>
#include <string>

#include "foundation/LoggerHelper.h"

namespace Zentho::util::detail {

inline void UtilLogError(const std::string& message, bool isShowStack = true,
                         std::source_location loc = std::source_location::current()) {
    LoggerHelper::Error(message, isShowStack, loc);
}
inline void UtilLogDebug(const std::string& message,
                         std::source_location loc = std::source_location::current()) {
    LoggerHelper::Debug(message, false, 0, loc);
}

}  // namespace Zentho::util::detail
