#include "proto/codec/Record.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace Zentho::proto {

namespace {

using SlotType = FieldOp;

SlotType TypeOf(const FieldDesc& f) {
    return f.op == FieldOp::PackedNumbers ? FieldOp::Numbers : f.op;
}

// Decoding makes and drops many small records; each thread keeps freed slot blocks per field count, linked
// through their first slot, so the common sizes skip the allocator. A cap on the bytes held keeps a burst
// of large messages from pinning memory.
struct SlotCache {
    static constexpr uint32_t kMaxFields = 48;
    static constexpr size_t kMaxBytes = size_t{2} << 20;
    struct Free {
        Free* next;
    };
    Free* heads[kMaxFields + 1] = {};
    size_t bytes = 0;
    ~SlotCache();
};
thread_local bool cacheGone = false;  // records destroyed after the cache (statics at exit) free directly
thread_local SlotCache cache;
SlotCache::~SlotCache() {
    for (Free*& head : heads)
        while (head) {
            Free* f = head;
            head = f->next;
            ::operator delete(f);
        }
    cacheGone = true;
}

Slot* Allocate(uint32_t n) {
    if (n == 0) return nullptr;
    if (n <= SlotCache::kMaxFields && !cacheGone) {
        if (SlotCache::Free* f = cache.heads[n]) {
            cache.heads[n] = f->next;
            cache.bytes -= sizeof(Slot) * n;
            return reinterpret_cast<Slot*>(f);
        }
    }
    return static_cast<Slot*>(::operator new(sizeof(Slot) * n));
}

void Release(Slot* slots, uint32_t n) {
    if (n <= SlotCache::kMaxFields && !cacheGone && cache.bytes + sizeof(Slot) * n <= SlotCache::kMaxBytes) {
        auto* f = new (slots) SlotCache::Free{cache.heads[n]};
        cache.heads[n] = f;
        cache.bytes += sizeof(Slot) * n;
        return;
    }
    ::operator delete(slots);
}

}  // namespace

Record::Record(const MessageDesc& desc) : desc_(&desc) {
    slots_ = Allocate(desc.fieldCount);
    construct();
}

Record::Record(const Record& other) : desc_(other.desc_), unknown_(other.unknown_) {
    slots_ = Allocate(desc_->fieldCount);
    construct();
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
                new (&s->recs) std::vector<Record>();
                break;
        }
    }
}

void Record::destroy() noexcept {
    if (!slots_) return;
    if (desc_->plainNumbers) {
        Release(slots_, desc_->fieldCount);
        slots_ = nullptr;
        return;
    }
    for (uint32_t i = 0; i < desc_->fieldCount; ++i) {
        Slot* s = slots_ + i;
        switch (TypeOf(desc_->fields[i])) {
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
                s->recs.~vector();
                break;
        }
    }
    Release(slots_, desc_->fieldCount);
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
