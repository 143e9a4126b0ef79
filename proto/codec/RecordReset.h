// Putting a dropped record back to a new record's state, for Record.cpp and the generated catalogue, whose
// per-type reset functions are made of these steps. Not for other callers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proto/codec/Record.h"

namespace Zentho::proto {

// The block a record's slots live in: a header, then the slots.
struct SlotBlock {
    SlotBlock* next;
    size_t bytes;  // a kept record: its slots plus the room its strings and lists hold
    Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }
    static SlotBlock* Of(Slot* s) { return reinterpret_cast<SlotBlock*>(s) - 1; }
};
static_assert(sizeof(SlotBlock) % alignof(Slot) == 0);

// Each step adds the room the field keeps to `bytes`.
struct RecordPool {
    // The record's type's reset; false when it cannot be reset (its fields are then still whole).
    static bool Reset(const MessageDesc& d, Slot* slots, size_t& bytes) noexcept;
    // What the elements a list keeps hold: the first one's block counts itself and those chained after it.
    static size_t SpareBytes(const RecordList& l) { return l.spare ? SlotBlock::Of(l.spare)->bytes : 0; }
    [[gnu::noinline]] static void KeepElements(RecordList& l, const MessageDesc& ed, size_t& bytes) noexcept;

    static void Numbers(Slot& s, size_t& bytes) noexcept {
        s.nums.clear();
        bytes += s.nums.capacity() * sizeof(uint64_t);
    }
    static void Records(Slot& s, const MessageDesc& ed, size_t& bytes) noexcept {
        if (!s.recs.empty())
            KeepElements(s.recs, ed, bytes);
        else
            bytes += s.recs.capacity() * sizeof(Record) + SpareBytes(s.recs);
    }
    // Only a default that fits the room already held: resetting never allocates.
    static bool String(Slot& s, const char* text, uint32_t length, size_t& bytes) noexcept {
        if (s.str.capacity() < length) return false;
        s.str.assign(text, length);
        if (s.str.capacity() > 15) bytes += s.str.capacity();
        return true;
    }
};

// Appends a new element of `desc` to `list`, on the slots of one the list keeps when it has one.
inline Record& AddReused(RecordList& list, const MessageDesc& desc) {
    Slot* const slots = list.spare;
    if (!slots) return list.emplace_back(desc);
    SlotBlock* const next = SlotBlock::Of(slots)->next;
    Record& r = list.emplace_back(desc, Record::Adopted{slots});
    list.spare = next ? next->slots() : nullptr;
    return r;
}

}  // namespace Zentho::proto
