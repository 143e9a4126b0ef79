// libprotobuf as the codec's oracle: a dynamic-message pool over a descriptor set, record <-> message
// comparison by reflection, and a deterministic filler that gives every field a non-default value.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "proto/codec/Codec.h"

namespace Zentho::proto::test {

// Messages handed out by New use the descriptors and factory held here, so they must be destroyed
// before the Oracle that made them.
class Oracle {
  public:
    // Loads protoc's descriptor set; ok() is false when it is missing or unreadable.
    explicit Oracle(const std::string& descPath) {
        std::ifstream in(descPath, std::ios::binary);
        google::protobuf::FileDescriptorSet set;
        if (!in || !set.ParseFromIstream(&in)) return;
        // BuildFile needs a file's imports to be in the pool already, so the set must list
        // dependencies before the files that import them. A failure stops the load with ok_ still
        // false.
        for (const auto& f : set.file())
            if (!pool_.BuildFile(f)) return;
        ok_ = true;
    }
    // Check this before calling New: after a load that stopped midway, the pool knows only the
    // files built before the failure.
    bool ok() const { return ok_; }

    // Takes the bare record name and adds the package itself, so "stUserVerifyVerCmd" is looked up
    // as "ProtoCmd.stUserVerifyVerCmd". An unknown name gives null.
    std::unique_ptr<google::protobuf::Message> New(std::string_view name) {
        const auto* d = pool_.FindMessageTypeByName("ProtoCmd." + std::string(name));
        if (!d) return nullptr;
        // The prototype belongs to the factory; only the fresh message that its New() creates
        // passes to the caller.
        return std::unique_ptr<google::protobuf::Message>(factory_.GetPrototype(d)->New());
    }

  private:
    google::protobuf::DescriptorPool pool_;
    // Declared after pool_ because it points into it: members are destroyed in reverse order, so
    // the factory goes first.
    google::protobuf::DynamicMessageFactory factory_{&pool_};
    bool ok_ = false;
};

// Field-by-field comparison; a proto2 field absent from the message compares as its default. Unknown
// fields are compared as raw bytes.
inline ::testing::AssertionResult SameValues(const Record& r, const google::protobuf::Message& m,
                                             const std::string& at = "") {
    namespace gp = google::protobuf;
    const gp::Reflection* refl = m.GetReflection();
    const gp::Descriptor* md = m.GetDescriptor();
    const std::string here = at.empty() ? std::string(r.name()) : at;
    for (const FieldDesc& f : r.desc().fieldList()) {
        // Looked up by tag and then checked by name, so a renamed field fails as surely as a
        // renumbered one.
        const gp::FieldDescriptor* fd = md->FindFieldByNumber(static_cast<int>(f.tag));
        const std::string where = here + "." + f.name;
        if (!fd || fd->name() != f.name)
            return ::testing::AssertionFailure() << where << ": no such field in libprotobuf";
        if (f.repeated) {
            const int n = refl->FieldSize(m, fd);
            if (f.kind == FieldKind::Message) {
                const auto& items = r.getRecords(f);
                // Sizes are compared before any element is read, which keeps index i valid on both
                // sides.
                if (static_cast<int>(items.size()) != n)
                    return ::testing::AssertionFailure()
                           << where << ": " << items.size() << " vs " << n << " items";
                for (int i = 0; i < n; ++i) {
                    // The path grows with each level, so a nested mismatch reads like
                    // "outer.items[2].id".
                    auto res = SameValues(items[static_cast<size_t>(i)], refl->GetRepeatedMessage(m, fd, i),
                                          where + "[" + std::to_string(i) + "]");
                    if (!res) return res;
                }
            } else {
                const auto& items = r.getNumbers(f);
                if (static_cast<int>(items.size()) != n)
                    return ::testing::AssertionFailure()
                           << where << ": " << items.size() << " vs " << n << " items";
                for (int i = 0; i < n; ++i) {
                    // Reflection getters abort when called for the wrong C++ type, so the width is
                    // chosen from libprotobuf's own descriptor.
                    const uint64_t theirs = fd->cpp_type() == gp::FieldDescriptor::CPPTYPE_UINT32
                                                ? refl->GetRepeatedUInt32(m, fd, i)
                                                : refl->GetRepeatedUInt64(m, fd, i);
                    if (items[static_cast<size_t>(i)] != theirs)
                        return ::testing::AssertionFailure() << where << "[" << i << "] differs";
                }
            }
            // The singular getters below are invalid on a repeated field.
            continue;
        }
        switch (f.kind) {
            case FieldKind::UInt32:
                if (r.getNumber(f) != refl->GetUInt32(m, fd))
                    return ::testing::AssertionFailure()
                           << where << ": " << r.getNumber(f) << " vs " << refl->GetUInt32(m, fd);
                break;
            case FieldKind::UInt64:
                if (r.getNumber(f) != refl->GetUInt64(m, fd))
                    return ::testing::AssertionFailure() << where << " differs";
                break;
            case FieldKind::Int32:
                // Numbers are held as uint64_t; narrowing brings back the sign, so a stored
                // 0xFFFFFFFFFFFFFFFA compares as -6.
                if (static_cast<int32_t>(r.getNumber(f)) != refl->GetInt32(m, fd))
                    return ::testing::AssertionFailure() << where << " differs";
                break;
            case FieldKind::String:
                if (r.getString(f) != refl->GetString(m, fd))
                    return ::testing::AssertionFailure() << where << " differs";
                break;
            case FieldKind::Bytes:
                // Presence counts as well as content: bytes set to an empty string do not equal
                // bytes that were never set.
                if ((r.getBytes(f) != nullptr) != refl->HasField(m, fd) ||
                    (r.getBytes(f) && *r.getBytes(f) != refl->GetString(m, fd)))
                    return ::testing::AssertionFailure() << where << " differs (presence or bytes)";
                break;
            case FieldKind::Message:
                if ((r.getRecord(f) != nullptr) != refl->HasField(m, fd))
                    return ::testing::AssertionFailure() << where << ": presence differs";
                if (r.getRecord(f)) {
                    auto res = SameValues(*r.getRecord(f), refl->GetMessage(m, fd), where);
                    if (!res) return res;
                }
                break;
        }
    }
    std::string unknown;
    // The order of unknown fields matters too, as the serialized bytes are compared whole. Each
    // sub-record's own unknown fields are checked by the recursive call.
    refl->GetUnknownFields(m).SerializeToString(&unknown);
    if (unknown != r.unknownFields())
        return ::testing::AssertionFailure() << here << ": unknown fields differ";
    return ::testing::AssertionSuccess();
}

// Gives every field a value different from its default, seeded by `seed`; sub-records down to `depth`.
// Lists get two elements (sub-records one per level below the top) and repeated negative/extreme values.
inline void Fill(Record& r, uint64_t seed, int depth) {
    uint64_t n = seed * 2654435761u + 1;
    for (const FieldDesc& f : r.desc().fieldList()) {
        n = n * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 31 bits and forces the lowest one, so v is odd and lies between 1 and 2^31
        // - 1.
        const uint64_t v = (n >> 33) | 1;
        auto number = [&](uint64_t x) -> uint64_t {
            switch (f.kind) {
                case FieldKind::UInt32:
                    return (x & 0xFFFFFFFFu) == f.defaultNumber ? x + 1 : x & 0xFFFFFFFFu;
                case FieldKind::Int32:
                    // Maps x to -x - 1, which is always negative and reaches INT32_MIN without
                    // overflow: 5 becomes -6, sign-extended to 64 bits.
                    return static_cast<uint64_t>(int64_t{-static_cast<int32_t>(x & 0x7FFFFFFF) - 1});
                default:
                    return x == f.defaultNumber ? ~x : x;
            }
        };
        if (f.repeated) {
            if (f.kind == FieldKind::Message) {
                // The depth limit also ends the recursion for a structure that contains itself; at
                // depth 0 the list stays empty.
                if (depth > 0) Fill(r.addRecord(f), v, depth - 1);
            } else {
                // The closing 0 checks that a list keeps an element equal to the type's default.
                // With v = 3 a UInt32 list holds 3, 3145728 and 0.
                r.mutableNumbers(f) = {number(v), number(v << 20), 0};
            }
            continue;
        }
        switch (f.kind) {
            case FieldKind::UInt32:
            case FieldKind::UInt64:
                if (f.tag <= 2 && r.desc().registered()) break;  // keep the key header at its default
                // The shift pushes nearly all UInt64 values past 32 bits, so a truncated varint
                // would show: v = 5 gives 5368709120.
                r.setNumber(f, number(f.kind == FieldKind::UInt64 ? v << 30 : v));
                break;
            case FieldKind::Int32:
                r.setNumber(f, number(v));
                break;
            case FieldKind::String:
                r.setString(f, "s" + std::to_string(v));
                break;
            case FieldKind::Bytes:
                // The explicit length keeps the leading NUL; built from the literal alone, the
                // string would be empty.
                r.setBytes(f, std::string("\0b", 2));
                break;
            case FieldKind::Message:
                if (depth > 0) Fill(r.mutableRecord(f), v, depth - 1);
                break;
        }
    }
}

}  // namespace Zentho::proto::test
