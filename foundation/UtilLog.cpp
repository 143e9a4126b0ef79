/*
 * Writes error messages to std::cerr and debug messages to std::clog, appending a newline to each.
 */
#include "foundation/UtilLog.h"

#include <iostream>

namespace Zentho::util::detail {

void UtilLogError(const std::string& message, bool /*isShowStack*/) {
    std::cerr << message << '\n';
}
void UtilLogDebug(const std::string& message) {
    std::clog << message << '\n';
}

}  // namespace Zentho::util::detail
