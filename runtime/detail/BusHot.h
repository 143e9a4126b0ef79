#pragma once
// The state the bus's inline send reads (see `CSEventTool::Send`), and its name test. Nothing else uses it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/Callback.h"
#include "runtime/ObjectArray.h"

namespace Zentho::detail {

using BusListener = Engine::Callback<void(const ObjectArray&)>;

// What every send reads, at a fixed address (no first-use test, no pointer to follow): the dispatch state,
// and the last name sent that the table holds, with its walk. Owned by CSEventTool.cpp; main thread only.
struct alignas(64) BusHot {
    static constexpr std::size_t kNoName = ~std::size_t{0};
    static constexpr std::size_t kNameRoom = 48;
    struct Walk {
        const BusListener* const* fns;
        const double* ids;
        std::size_t count;
    };
    // The last name's length (kNoName when none is kept) and its letters; its walk stays valid until the
    // table or any listener list changes, when the entry is dropped. Never kept while something is held back,
    // so a send that finds it need not look at the held-back flag first.
    std::size_t lastSize = kNoName;
    // The walk's listener when it has exactly one, else none.
    const BusListener* lastOne = nullptr;
    // The nesting depth; a dispatch is running exactly while it is above 0 (the depth is raised as a dispatch
    // begins and the outermost one ends at 0).
    int dispatchCount = 0;
    // Set whenever something is held back, cleared once it is all applied: a send reads one flag instead of
    // three lists. It may stay set over lists that were emptied otherwise; every reader then looks at them.
    bool heldBack = false;
    char lastName[kNameRoom] = {};
    Walk lastWalk{nullptr, nullptr, 0};
};
extern constinit BusHot g_busHot;
extern const ObjectArray g_busNoArgs;

// Equality of two names of `n` letters without a library call: event names are short, so a few word loads
// decide it.
[[gnu::always_inline]] inline bool BusSameLetters(const char* p, const char* q, std::size_t n) {
    auto word = [](const char* at) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    if (n >= 8) {
        // The last word, overlapping what comes before, then the whole words; one test at the end.
        std::uint64_t diff = word(p + n - 8) ^ word(q + n - 8);
        for (std::size_t i = 0; i + 8 < n; i += 8) diff |= word(p + i) ^ word(q + i);
        return diff == 0;
    }
    if (n >= 4) {
        std::uint32_t x, y, u, v;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, q, 4);
        std::memcpy(&u, p + n - 4, 4);
        std::memcpy(&v, q + n - 4, 4);
        return ((x ^ y) | (u ^ v)) == 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

}  // namespace Zentho::detail
