#include "proto/codec/Record.h"

#include "proto/codec/RecordReset.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace Zentho::proto {

namespace {

using SlotType = FieldOp;

SlotType TypeOf(const FieldDesc& f) {
    return f.op == FieldOp::PackedNumbers ? FieldOp::Numbers : f.op;
}

// Decoding makes and drops many small records. Each thread keeps freed slot blocks per field count, so the
// common sizes skip the allocator, and keeps records of a type built and reset to their fresh state (strings
// and lists keep their room), so a loop of decodes neither builds nor allocates the same sub-records again.
// Caps on the bytes held keep a burst of large messages from pinning memory.
using Block = SlotBlock;

struct SlotCache {
    static constexpr uint32_t kMaxFields = 48;
    static constexpr size_t kMaxBytes = size_t{2} << 20;
    // Kept records, direct-mapped by type; a type whose entry another type holds is not kept.
    static constexpr size_t kKeptTypes = 256;
    static constexpr size_t kMaxKeptBytes = size_t{4} << 20;
    static constexpr size_t kMaxRecordBytes = size_t{64} << 10;
    struct Kept {
        const MessageDesc* desc = nullptr;
        Block* head = nullptr;
    };
    Block* heads[kMaxFields + 1] = {};
    size_t bytes = 0;
    Kept kept[kKeptTypes];
    size_t keptBytes = 0;
    bool armed = false;  // the reaper below is registered for this thread
    bool gone = false;   // the reaper ran: records dropped later (statics at exit) free directly
    void FreeAll() noexcept;
};
// Trivially destructible, so the hot paths read it as plain thread-local data; what it holds is freed by
// the reaper, registered with the first block kept.
thread_local SlotCache cache;
struct CacheReaper {
    bool used = false;
    ~CacheReaper() { cache.FreeAll(); }
};
thread_local CacheReaper reaper;

inline void Arm() {
    if (cache.armed) return;
    reaper.used = true;
    cache.armed = true;
}

void DestroyFields(const MessageDesc& d, Slot* slots) noexcept;

void SlotCache::FreeAll() noexcept {
    gone = true;
    for (Kept& k : kept)
        while (Block* b = k.head) {
            k.head = b->next;
            DestroyFields(*k.desc, b->slots());
            ::operator delete(b);
        }
    for (Block*& head : heads)
        while (Block* b = head) {
            head = b->next;
            ::operator delete(b);
        }
}

Slot* Allocate(uint32_t n) {
    if (n == 0) return nullptr;
    if (n <= SlotCache::kMaxFields && !cache.gone) {
        if (Block* b = cache.heads[n]) {
            cache.heads[n] = b->next;
            cache.bytes -= sizeof(Slot) * n;
            return b->slots();
        }
    }
    return static_cast<Block*>(::operator new(sizeof(Block) + sizeof(Slot) * n))->slots();
}

void Release(Slot* slots, uint32_t n) {
    Block* b = Block::Of(slots);
    if (n <= SlotCache::kMaxFields && !cache.gone && cache.bytes + sizeof(Slot) * n <= SlotCache::kMaxBytes) {
        Arm();
        b->next = cache.heads[n];
        cache.heads[n] = b;
        cache.bytes += sizeof(Slot) * n;
        return;
    }
    ::operator delete(b);
}

SlotCache::Kept& KeptOf(const MessageDesc& d) {
    const auto at = reinterpret_cast<uintptr_t>(&d);
    return cache.kept[(at >> 4 ^ at >> 12) % SlotCache::kKeptTypes];
}

// A kept record of `d` in its fresh state, or null.
Slot* TakeKept(const MessageDesc& d) {
    if (cache.gone || d.fieldCount == 0) return nullptr;
    SlotCache::Kept& k = KeptOf(d);
    Block* b = k.head;
    if (!b || k.desc != &d) return nullptr;
    k.head = b->next;
    cache.keptBytes -= b->bytes;
    return b->slots();
}

void DestroyFields(const MessageDesc& d, Slot* slots) noexcept;

// The kept elements of a list of `d` records: each destroyed and its slots freed.
void FreeSpare(const MessageDesc& d, Slot* spare) noexcept {
    while (spare) {
        Block* const next = Block::Of(spare)->next;
        DestroyFields(d, spare);
        Release(spare, d.fieldCount);
        spare = next ? next->slots() : nullptr;
    }
}

void DestroyFields(const MessageDesc& d, Slot* slots) noexcept {
    for (uint32_t i = 0; i < d.fieldCount; ++i) {
        Slot* s = slots + i;
        switch (TypeOf(d.fields[i])) {
            case SlotType::Number:
                break;
            case SlotType::String:
                s->str.~basic_string();
                break;
            case SlotType::Bytes:
                s->bytes.~unique_ptr();
                break;
            case SlotType::Record:
                s->rec.~unique_ptr();
                break;
            case SlotType::PackedNumbers:
            case SlotType::Numbers:
                s->nums.~vector();
                break;
            case SlotType::Records:
                FreeSpare(*d.fields[i].message, s->recs.spare);
                s->recs.~RecordList();
                break;
        }
    }
}

}  // namespace

// Empties a list, keeping its elements of the list's type, reset, while the record's share allows.
void RecordPool::KeepElements(RecordList& l, const MessageDesc& ed, size_t& bytes) noexcept {
    // Each kept element's block records what it and those chained after it hold.
    size_t spareBytes = SpareBytes(l);
    const size_t held = bytes + l.capacity() * sizeof(Record);
    for (Record& r : l) {
        if (!r.slots_ || r.desc_ != &ed) continue;
        size_t eb = 0;
        if (!Reset(ed, r.slots_, eb)) continue;
        if (held + spareBytes + eb > SlotCache::kMaxRecordBytes) break;
        Block* const b = Block::Of(r.slots_);
        b->next = l.spare ? Block::Of(l.spare) : nullptr;
        b->bytes = spareBytes += eb;
        l.spare = r.slots_;
        r.slots_ = nullptr;
    }
    l.clear();
    bytes += l.capacity() * sizeof(Record) + spareBytes;
}

// Puts every field of a dropped record back to a new record's state, keeping the room of its strings and
// lists. A list keeps its elements, reset, for the next decode into it while they fit in one kept record's
// share; the others go as any dropped record. The catalogue generates each type's reset; its plan of slot
// runs is the fallback.
bool RecordPool::Reset(const MessageDesc& d, Slot* slots, size_t& bytes) noexcept {
    if (d.reset) return d.reset(slots, bytes);
    bytes += sizeof(Slot) * d.fieldCount;
    // The type's reset plan: runs of adjacent slots with one clean-up, so numbers with zero defaults (nearly
    // all fields) are cleared without reading their field descriptors.
    const ResetStep* const stepsEnd = d.resetPlan + d.resetSteps;
    for (const ResetStep* st = d.resetPlan; st != stepsEnd; ++st) {
        Slot* s = slots + st->first;
        Slot* const e = s + st->count;
        if (st->zero) {
#pragma GCC unroll 4
            for (; s != e; ++s) s->num = 0;
            continue;
        }
        // The kinds a catalogue record mostly holds get plain branches: they predict better than a jump.
        if (st->op == SlotType::Records) {
            for (const FieldDesc* f = d.fields + st->first; s != e; ++s, ++f) {
                RecordList& l = s->recs;
                if (!l.empty())
                    KeepElements(l, *f->message, bytes);
                else
                    bytes += l.capacity() * sizeof(Record) + SpareBytes(l);
            }
            continue;
        }
        if (st->op == SlotType::Numbers) {
            for (; s != e; ++s) {
                s->nums.clear();
                bytes += s->nums.capacity() * sizeof(uint64_t);
            }
            continue;
        }
        const FieldDesc* f = d.fields + st->first;
        switch (st->op) {
            case SlotType::Number:
                for (; s != e; ++s, ++f) s->num = f->defaultNumber;
                break;
            case SlotType::String:
                for (; s != e; ++s, ++f) {
                    // Only a default that fits the room already held: resetting never allocates.
                    if (s->str.capacity() < f->defaultStringLength) return false;
                    s->str.assign(f->defaultString, f->defaultStringLength);
                    if (s->str.capacity() > 15) bytes += s->str.capacity();
                }
                break;
            case SlotType::Bytes:
                for (; s != e; ++s) s->bytes.reset();
                break;
            case SlotType::Record:
                for (; s != e; ++s) s->rec.reset();
                break;
            case SlotType::PackedNumbers:  // the plan files packed lists under Numbers
            case SlotType::Numbers:
            case SlotType::Records:
                break;
        }
    }
    return true;
}

namespace {

// Resets a dropped record and keeps it for the next record of its type. False when it cannot be kept: its
// fields are then still whole and the caller destroys them.
bool Keep(const MessageDesc& d, Slot* slots) noexcept {
    if (cache.gone) return false;
    size_t bytes = 0;
    if (!RecordPool::Reset(d, slots, bytes)) return false;
    if (bytes > SlotCache::kMaxRecordBytes || cache.keptBytes + bytes > SlotCache::kMaxKeptBytes)
        return false;
    SlotCache::Kept& k = KeptOf(d);
    if (k.head && k.desc != &d) return false;
    Arm();
    k.desc = &d;
    Block* b = Block::Of(slots);
    b->bytes = bytes;
    b->next = k.head;
    k.head = b;
    cache.keptBytes += bytes;
    return true;
}

}  // namespace

Record::Record(const MessageDesc& desc) : desc_(&desc) {
    if (!desc.plainNumbers && (slots_ = TakeKept(desc))) return;
    slots_ = Allocate(desc.fieldCount);
    construct();
}

Record::Record(const Record& other) : desc_(other.desc_), unknown_(other.unknown_) {
    if (desc_->plainNumbers || !(slots_ = TakeKept(*desc_))) {
        slots_ = Allocate(desc_->fieldCount);
        construct();
    }
    copyFrom(other);
}

Record::Record(Record&& other) noexcept
    : desc_(other.desc_), slots_(other.slots_), unknown_(std::move(other.unknown_)) {
    other.slots_ = nullptr;
}

Record& Record::operator=(const Record& other) {
    if (this != &other) {
        Record copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Record& Record::operator=(Record&& other) noexcept {
    if (this != &other) {
        destroy();
        desc_ = other.desc_;
        slots_ = other.slots_;
        other.slots_ = nullptr;
        unknown_ = std::move(other.unknown_);
    }
    return *this;
}

Record::~Record() {
    destroy();
}

void Record::construct() {
    if (desc_->plainNumbers) {
        for (uint32_t i = 0; i < desc_->fieldCount; ++i)
            new (&slots_[i].num) uint64_t(desc_->fields[i].defaultNumber);
        return;
    }
    for (uint32_t i = 0; i < desc_->fieldCount; ++i) {
        const FieldDesc& f = desc_->fields[i];
        Slot* s = slots_ + i;
        switch (TypeOf(f)) {
            case SlotType::Number:
                new (&s->num) uint64_t(f.defaultNumber);
                break;
            case SlotType::String:
                new (&s->str) std::string(f.defaultText());
                break;
            case SlotType::Bytes:
                new (&s->bytes) std::unique_ptr<std::string>();
                break;
            case SlotType::Record:
                new (&s->rec) std::unique_ptr<Record>();
                break;
            case SlotType::PackedNumbers:
            case SlotType::Numbers:
                new (&s->nums) std::vector<uint64_t>();
                break;
            case SlotType::Records:
                new (&s->recs) RecordList();
                break;
        }
    }
}

void Record::destroy() noexcept {
    if (!slots_) return;
    if (!desc_->plainNumbers) {
        if (!Keep(*desc_, slots_)) {
            DestroyFields(*desc_, slots_);
            Release(slots_, desc_->fieldCount);
        }
    } else {
        Release(slots_, desc_->fieldCount);
    }
    slots_ = nullptr;
}

void Record::copyFrom(const Record& other) {
    for (uint32_t i = 0; i < desc_->fieldCount; ++i) {
        Slot* s = slots_ + i;
        const Slot* o = other.slots_ + i;
        switch (TypeOf(desc_->fields[i])) {
            case SlotType::Number:
                s->num = o->num;
                break;
            case SlotType::String:
                s->str = o->str;
                break;
            case SlotType::Bytes:
                if (o->bytes) s->bytes = std::make_unique<std::string>(*o->bytes);
                break;
            case SlotType::Record:
                if (o->rec) s->rec = std::make_unique<Record>(*o->rec);
                break;
            case SlotType::PackedNumbers:
            case SlotType::Numbers:
                s->nums = o->nums;
                break;
            case SlotType::Records:
                s->recs = o->recs;
                break;
        }
    }
}

const FieldDesc& Record::field(std::string_view fieldName) const {
    const FieldDesc* f = desc_->findField(fieldName);
    if (!f) throw std::out_of_range(std::string(desc_->name) + " has no field " + std::string(fieldName));
    return *f;
}

const FieldDesc& Record::fieldAt(uint32_t tag) const {
    const FieldDesc* f = desc_->findTag(tag);
    if (!f) throw std::out_of_range(std::string(desc_->name) + " has no tag " + std::to_string(tag));
    return *f;
}

const Slot& Record::slotFor(const FieldDesc& f, FieldKind kind, bool repeated) const {
    const bool kindOk =
        kind == FieldKind::UInt64
            ? (f.kind == FieldKind::UInt32 || f.kind == FieldKind::UInt64 || f.kind == FieldKind::Int32)
            : f.kind == kind;
    if (&f < desc_->fields || &f >= desc_->fields + desc_->fieldCount)
        throw std::logic_error(std::string("field ") + f.name + " is not a field of " + desc_->name);
    if (!kindOk || f.repeated != repeated)
        throw std::logic_error(std::string(desc_->name) + "." + f.name + " is not of the kind asked for");
    return slots_[&f - desc_->fields];
}

Slot& Record::slotFor(const FieldDesc& f, FieldKind kind, bool repeated) {
    return const_cast<Slot&>(static_cast<const Record*>(this)->slotFor(f, kind, repeated));
}

uint64_t Record::getNumber(const FieldDesc& f) const {
    return slotFor(f, FieldKind::UInt64, false).num;
}

void Record::setNumber(const FieldDesc& f, uint64_t value) {
    Slot& s = slotFor(f, FieldKind::UInt64, false);
    if (f.kind == FieldKind::UInt32) value &= 0xFFFFFFFFu;
    if (f.kind == FieldKind::Int32) value = static_cast<uint64_t>(int64_t{static_cast<int32_t>(value)});
    s.num = value;
}

const std::string& Record::getString(const FieldDesc& f) const {
    return slotFor(f, FieldKind::String, false).str;
}
void Record::setString(const FieldDesc& f, std::string_view value) {
    slotFor(f, FieldKind::String, false).str.assign(value);
}

const std::string* Record::getBytes(const FieldDesc& f) const {
    return slotFor(f, FieldKind::Bytes, false).bytes.get();
}
void Record::setBytes(const FieldDesc& f, std::string_view value) {
    auto& b = slotFor(f, FieldKind::Bytes, false).bytes;
    if (b)
        b->assign(value);
    else
        b = std::make_unique<std::string>(value);
}
void Record::clearBytes(const FieldDesc& f) {
    slotFor(f, FieldKind::Bytes, false).bytes.reset();
}

const Record* Record::getRecord(const FieldDesc& f) const {
    return slotFor(f, FieldKind::Message, false).rec.get();
}
Record& Record::mutableRecord(const FieldDesc& f) {
    auto& r = slotFor(f, FieldKind::Message, false).rec;
    if (!r) r = std::make_unique<Record>(*f.message);
    return *r;
}
void Record::clearRecord(const FieldDesc& f) {
    slotFor(f, FieldKind::Message, false).rec.reset();
}

const std::vector<uint64_t>& Record::getNumbers(const FieldDesc& f) const {
    return slotFor(f, FieldKind::UInt64, true).nums;
}
std::vector<uint64_t>& Record::mutableNumbers(const FieldDesc& f) {
    return slotFor(f, FieldKind::UInt64, true).nums;
}

const std::vector<Record>& Record::getRecords(const FieldDesc& f) const {
    return slotFor(f, FieldKind::Message, true).recs;
}
std::vector<Record>& Record::mutableRecords(const FieldDesc& f) {
    return slotFor(f, FieldKind::Message, true).recs;
}
Record& Record::addRecord(const FieldDesc& f) {
    auto& v = slotFor(f, FieldKind::Message, true).recs;
    return v.emplace_back(*f.message);
}

bool Record::operator==(const Record& other) const {
    if (desc_ != other.desc_ || unknown_ != other.unknown_) return false;
    for (uint32_t i = 0; i < desc_->fieldCount; ++i) {
        const Slot& a = slots_[i];
        const Slot& b = other.slots_[i];
        switch (TypeOf(desc_->fields[i])) {
            case SlotType::Number:
                if (a.num != b.num) return false;
                break;
            case SlotType::String:
                if (a.str != b.str) return false;
                break;
            case SlotType::Bytes:
                if (bool(a.bytes) != bool(b.bytes) || (a.bytes && *a.bytes != *b.bytes)) return false;
                break;
            case SlotType::Record:
                if (bool(a.rec) != bool(b.rec) || (a.rec && !(*a.rec == *b.rec))) return false;
                break;
            case SlotType::PackedNumbers:
            case SlotType::Numbers:
                if (a.nums != b.nums) return false;
                break;
            case SlotType::Records:
                if (a.recs != b.recs) return false;
                break;
        }
    }
    return true;
}

const MessageDesc* CatalogueView::find(std::string_view name) const {
    auto it = std::lower_bound(byName.begin(), byName.end(), name,
                               [this](uint16_t i, std::string_view n) { return messages[i].name < n; });
    if (it == byName.end() || messages[*it].name != name) return nullptr;
    return &messages[*it];
}

}  // namespace Zentho::proto
