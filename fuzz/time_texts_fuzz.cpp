// Time texts from Lua (server stamps, deadlines in seconds and milliseconds): each either parses or throws
// the parse error, and a refused text registers nothing.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "runtime/TimeCtrl.h"

namespace {
void OnComplete(double) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Zentho::util::TimeCtrl;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TimeCtrl& tc = TimeCtrl::Instance();
    try {
        if (tc.GetAddTime(text).size() < 10) std::abort();  // MM/dd/yyyy at least
    } catch (const std::invalid_argument&) {
    }
    for (bool ms : {false, true}) {
        const double before = tc.LastId();
        double id = -1;
        try {
            id = ms ? tc.SetDeadLineMsStr(text, OnComplete) : tc.SetDeadLineStr(text, OnComplete);
        } catch (const std::invalid_argument&) {
            if (tc.LastId() != before) std::abort();
            continue;
        }
        if (id != -1 && !tc.IsPending(id)) std::abort();
    }
    tc.Clear();
    return 0;
}
