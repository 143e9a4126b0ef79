#pragma once
// Text that came from outside (a server reply, a record of a downloaded list, a picture body) goes into a
// log line only as a quote: its first bytes, control bytes escaped, and its full byte count, so a hostile
// peer can neither fill the log nor forge a line of it.

#include <cstddef>
#include <string>
#include <string_view>

namespace Zentho::util {

inline constexpr std::size_t kOutsideQuoteBytes = 512;

// At most `maxBytes` bytes of `text` (cut back to a whole UTF-8 character), then " (<n> bytes)"; a cut
// quote ends in "..." before the count. Control bytes (below 0x20, and 0x7F) are written as "\n", "\r",
// "\t" or "\xHH", so a NUL or a line break from outside never reaches the log raw.
std::string QuoteOutside(std::string_view text, std::size_t maxBytes = kOutsideQuoteBytes);

// One pass of a reader that can refuse many records: the first `shown` refusals are logged in full, the
// rest are only counted, and the pass ends with one line giving the count. Callers log with their own
// logger:
//   RefusalLog refused("malformed record");
//   if (refused.Note()) LoggerHelper::Warning(...);
//   if (auto s = refused.Summary(); !s.empty()) LoggerHelper::Warning(s);
class RefusalLog {
  public:
    explicit RefusalLog(std::string kind, std::size_t shown = 3) : kind_(std::move(kind)), shown_(shown) {}

    // Counts one refusal; true when this one is to be logged.
    bool Note() { return ++count_ <= shown_; }
    std::size_t Count() const { return count_; }
    // "<n> more <kind> not shown (<count> in all)", or empty when every refusal was logged.
    std::string Summary() const;

  private:
    std::string kind_;
    std::size_t shown_;
    std::size_t count_ = 0;
};

}  // namespace Zentho::util
