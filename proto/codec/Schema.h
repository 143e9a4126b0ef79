// The catalogue's record tables: one `MessageDesc` per message or structure with its fields in ascending tag
// order. They are generated at build time from the .proto files and drive the one codec (Codec.h); nothing
// here is written by hand except the shapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Zentho::proto {

// The only field kinds the catalogue uses.
enum class FieldKind : uint8_t { UInt32, UInt64, Int32, String, Bytes, Message };

// How the codec stores and writes a field: its kind and repetition folded into one switch value.
enum class FieldOp : uint8_t { Number, String, Bytes, Record, PackedNumbers, Numbers, Records };

struct MessageDesc;
union Slot;

struct FieldDesc {
    const char* name;
    uint32_t tag;
    FieldKind kind;
    bool repeated;
    bool packed;
    // Declared default of a number field (int32 sign-extended to 64 bits); 0 for the other kinds.
    uint64_t defaultNumber;
    // Declared default of a string field ("" unless the schema says otherwise).
    const char* defaultString;
    uint32_t defaultStringLength;
    // Record type of a Message field (element type when repeated), else null.
    const MessageDesc* message;
    FieldOp op;
    // The field's key (tag and wire type) as varint bytes, little-endian in `keyBytes`, and their count.
    uint8_t keySize;
    uint32_t keyBytes;

    std::string_view defaultText() const { return {defaultString, defaultStringLength}; }
};

// One step of putting a dropped record back to a new record's state: `count` adjacent slots from `first`
// that share one kind of clean-up. `zero` marks a run of numbers whose declared defaults are all 0.
struct ResetStep {
    uint16_t first;
    uint16_t count;
    FieldOp op;
    bool zero;
};

struct MessageDesc {
    const char* name;
    const FieldDesc* fields;  // ascending tag order
    uint32_t fieldCount;
    uint32_t maxTag;
    const int16_t* fieldByTag;  // maxTag + 1 entries: index into `fields`, -1 when the tag is not declared
    // byCmd * 256 + byParam for a registered message, 0 for a structure.
    uint32_t key;
    const char* file;  // the .proto file relative to proto/
    // Every field is a single number: records of this type need no per-field construction or clean-up.
    bool plainNumbers;
    // The reset of a dropped record, in slot order; it covers every field.
    const ResetStep* resetPlan;
    uint32_t resetSteps;
    // The same reset as straight-line code (RecordReset.h); it adds the room the record keeps to `bytes` and
    // is false when the record cannot be reset. Null: the plan is walked instead.
    bool (*reset)(Slot* slots, size_t& bytes) noexcept = nullptr;

    std::span<const FieldDesc> fieldList() const { return {fields, fieldCount}; }
    bool registered() const { return key != 0; }
    uint32_t type() const { return key >> 8; }
    uint32_t subtype() const { return key & 0xFFu; }
    const FieldDesc* findTag(uint32_t tag) const {
        if (tag > maxTag) return nullptr;
        const int16_t i = fieldByTag[tag];
        return i < 0 ? nullptr : fields + i;
    }
    const FieldDesc* findField(std::string_view fieldName) const {
        for (uint32_t i = 0; i < fieldCount; ++i)
            if (fieldName == fields[i].name) return fields + i;
        return nullptr;
    }
};

// One constant of a value set (`ChatChannelType.CCT_WORLD` = 2).
struct ValueConst {
    const char* set;
    const char* name;
    int32_t value;
};

// A whole generated catalogue: every record, a name index and the value-set constants.
struct CatalogueView {
    std::span<const MessageDesc> messages;
    std::span<const uint16_t> byName;  // indexes into `messages`, sorted by name
    std::span<const ValueConst> values;

    const MessageDesc* find(std::string_view name) const;
};

}  // namespace Zentho::proto
