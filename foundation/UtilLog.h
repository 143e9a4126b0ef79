// Log calls of the utility classes, in one place so that every utility writes through LoggerHelper alike.
#pragma once

#include <string>

namespace Zentho::util::detail {

void UtilLogError(const std::string& message, bool isShowStack = true);
void UtilLogDebug(const std::string& message);

}  // namespace Zentho::util::detail
