// The generic record: one message or structure of the catalogue, its fields reached by name, by tag or by
// their `FieldDesc`. A new record holds the declared defaults, empty strings and lists, and no sub-records
// or byte strings. Fields the schema does not declare are kept as raw bytes (`unknownFields`).
// Accessors throw std::out_of_range for a missing field name and std::logic_error for a kind mismatch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "proto/codec/Schema.h"

namespace Zentho::proto {

union Slot;

class Record {
  public:
    explicit Record(const MessageDesc& desc);
    // For the codec: a record of `desc` over slots already in a new record's state, which it takes over.
    struct Adopted {
        Slot* slots;
    };
    Record(const MessageDesc& desc, Adopted adopted) noexcept : desc_(&desc), slots_(adopted.slots) {}
    Record(const Record& other);
    Record(Record&& other) noexcept;
    Record& operator=(const Record& other);
    Record& operator=(Record&& other) noexcept;
    ~Record();

    const MessageDesc& desc() const { return *desc_; }
    std::string_view name() const { return desc_->name; }

    const FieldDesc& field(std::string_view name) const;  // throws std::out_of_range
    const FieldDesc& fieldAt(uint32_t tag) const;         // throws std::out_of_range

    // Single number fields. int32 values travel sign-extended; uint32 setters keep the low 32 bits.
    uint64_t getNumber(const FieldDesc& f) const;
    void setNumber(const FieldDesc& f, uint64_t value);
    uint32_t getUInt32(std::string_view name) const { return static_cast<uint32_t>(getNumber(field(name))); }
    uint64_t getUInt64(std::string_view name) const { return getNumber(field(name)); }
    int32_t getInt32(std::string_view name) const { return static_cast<int32_t>(getNumber(field(name))); }
    void setUInt32(std::string_view name, uint32_t v) { setNumber(field(name), v); }
    void setUInt64(std::string_view name, uint64_t v) { setNumber(field(name), v); }
    void setInt32(std::string_view name, int32_t v) {
        setNumber(field(name), static_cast<uint64_t>(int64_t{v}));
    }

    // String fields.
    const std::string& getString(const FieldDesc& f) const;
    void setString(const FieldDesc& f, std::string_view value);
    const std::string& getString(std::string_view name) const { return getString(field(name)); }
    void setString(std::string_view name, std::string_view v) { setString(field(name), v); }

    // Byte-string fields: null while absent; present-and-empty is written.
    const std::string* getBytes(const FieldDesc& f) const;
    void setBytes(const FieldDesc& f, std::string_view value);
    void clearBytes(const FieldDesc& f);
    const std::string* getBytes(std::string_view name) const { return getBytes(field(name)); }
    void setBytes(std::string_view name, std::string_view v) { setBytes(field(name), v); }

    // Single sub-records: null while absent; `mutableRecord` creates an empty one.
    const Record* getRecord(const FieldDesc& f) const;
    Record& mutableRecord(const FieldDesc& f);
    void clearRecord(const FieldDesc& f);
    const Record* getRecord(std::string_view name) const { return getRecord(field(name)); }
    Record& mutableRecord(std::string_view name) { return mutableRecord(field(name)); }

    // Repeated number fields (uint32 elements hold values below 2^32).
    const std::vector<uint64_t>& getNumbers(const FieldDesc& f) const;
    std::vector<uint64_t>& mutableNumbers(const FieldDesc& f);
    const std::vector<uint64_t>& getNumbers(std::string_view name) const { return getNumbers(field(name)); }
    std::vector<uint64_t>& mutableNumbers(std::string_view name) { return mutableNumbers(field(name)); }

    // Repeated sub-records.
    const std::vector<Record>& getRecords(const FieldDesc& f) const;
    std::vector<Record>& mutableRecords(const FieldDesc& f);
    Record& addRecord(const FieldDesc& f);
    const std::vector<Record>& getRecords(std::string_view name) const { return getRecords(field(name)); }
    Record& addRecord(std::string_view name) { return addRecord(field(name)); }

    // Fields the schema does not declare, byte-exact in arrival order (keys included).
    const std::string& unknownFields() const { return unknown_; }
    std::string& mutableUnknownFields() { return unknown_; }

    // Field-by-field equality (unknown bytes included).
    bool operator==(const Record& other) const;

  private:
    friend class CodecAccess;
    friend struct RecordPool;
    const Slot& slotFor(const FieldDesc& f, FieldKind kind, bool repeated) const;
    Slot& slotFor(const FieldDesc& f, FieldKind kind, bool repeated);
    void construct();
    void destroy() noexcept;
    void copyFrom(const Record& other);

    const MessageDesc* desc_;
    Slot* slots_ = nullptr;
    std::string unknown_;
};

// A list of sub-records, and the dropped elements it keeps reset for the next decode into it (their slots
// chained through the blocks they live in; see Record.cpp). Copies take the elements only.
struct RecordList : std::vector<Record> {
    Slot* spare = nullptr;
    RecordList() = default;
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList& other) {
        std::vector<Record>::operator=(other);
        return *this;
    }
};

// Storage of one field; which member is alive follows from the field's kind.
union Slot {
    uint64_t num;
    std::string str;
    std::unique_ptr<std::string> bytes;
    std::unique_ptr<Record> rec;
    std::vector<uint64_t> nums;
    RecordList recs;
    Slot() : num(0) {}
    ~Slot() {}
};
static_assert(sizeof(RecordList) <= sizeof(std::string), "a list slot is no larger than a string slot");

}  // namespace Zentho::proto
