// The devserver's preamble and frame parser, fed in reads whose lengths come from the input: the preamble
// never passes its cap, frames never pass theirs, and a broken stream stays broken.
#include <cstdint>
#include <cstdlib>

#include "app/devserver/DevServer.h"

using Zentho::devserver::ClientStream;

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ClientStream s;
    size_t at = 0, taken = 0;
    bool broken = false;
    while (at < size) {
        size_t n = data[at++] % 97 + 1;
        if (n > size - at) n = size - at;
        const bool ok = s.Feed(data + at, n);
        Check(!(broken && ok));
        broken = !ok;
        at += n;
        if (auto pre = s.TakePreamble()) {
            Check(pre->size() <= ClientStream::kMaxPreamble);
            taken += pre->size();
        }
        for (const auto& f : s.TakeFrames()) {
            Check(f.body.size() + 2 <= ClientStream::kMaxFrame);
            taken += f.body.size() + 6;
        }
    }
    Check(taken <= size);
    return 0;
}
