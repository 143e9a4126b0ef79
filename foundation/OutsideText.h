#pragma once
// Text that came from outside (a server reply, a record of a downloaded list, a picture body) goes into a
// log line only as a quote: its first bytes and its full byte count, so a hostile peer cannot fill the log.

#include <cstddef>
#include <string>
#include <string_view>

namespace Zentho::util {

inline constexpr std::size_t kOutsideQuoteBytes = 512;

// At most `maxBytes` bytes of `text` (cut back to a whole UTF-8 character), then " (<n> bytes)"; a cut
// quote ends in "..." before the count.
std::string QuoteOutside(std::string_view text, std::size_t maxBytes = kOutsideQuoteBytes);

}  // namespace Zentho::util
