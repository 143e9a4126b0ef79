// Repeated sub-records, short varints and reused record storage: the decoder's fast paths must give the
// same records as the plain wire rules, and bad input must still fail cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proto/codec/Codec.h"
#include "tests/proto/ProtoTestUtil.h"
#include "tests/proto/codec/FixtureCatalogue.h"

namespace Zentho::proto {
namespace {

using test::Hex;
using test::ToHex;

using fixture::Fx;

std::vector<uint32_t> ItemIds(const Record& r) {
    std::vector<uint32_t> ids;
    for (const Record& e : r.getRecords("items")) ids.push_back(e.getUInt32("id"));
    return ids;
}

struct ListCase {
    const char* what;
    const char* hex;
    std::vector<uint32_t> ids;
    const char* reencoded;  // declared fields in tag order, unknown ones last
};

TEST(CodecLists, RepeatedSubRecordsKeepEveryElementInArrivalOrder) {
    const std::vector<ListCase> cases = {
        {"one element", "62020801", {1}, "62020801"},
        {"back to back", "620208016202080262020803", {1, 2, 3}, "620208016202080262020803"},
        {"split by another field",
         "62020801620208022005620208036200",
         {1, 2, 3, 0},
         "20056202080162020802620208036200"},
        {"split by the single sub-record of the same type",
         "620208014a020809620208026202080a",
         {1, 2, 10},
         "4a02080962020801620208026202080a"},
        {"split by an unknown field", "62020801f8010162020802", {1, 2}, "6202080162020802f80101"},
    };
    for (const auto& c : cases) {
        DecodeError err = DecodeError::None;
        auto r = Decode(Fx("fxAllKinds"), Hex(c.hex), &err);
        ASSERT_TRUE(r.has_value()) << c.what << ": " << ToString(err);
        EXPECT_EQ(ItemIds(*r), c.ids) << c.what;
        EXPECT_EQ(ToHex(Encode(*r)), c.reencoded) << c.what;
    }
    // an element of 131 bytes (three-byte name length inside, two-byte length outside), then a short one
    const std::string name(128, 'A');
    auto big = Decode(Fx("fxAllKinds"), Hex("628301") + Hex("128001") + name + Hex("62020807"));
    ASSERT_TRUE(big);
    EXPECT_EQ(ItemIds(*big), (std::vector<uint32_t>{0, 7}));
    EXPECT_EQ(big->getRecords("items")[0].getString("name"), name);
}

struct ListFailCase {
    const char* what;
    const char* hex;
    DecodeError error;
};

TEST(CodecLists, ABadElementLaterInTheRunFailsCleanly) {
    const std::vector<ListFailCase> cases = {
        {"last element past the end", "62020801620508", DecodeError::LengthPastEnd},
        {"last element claims a huge length", "6202080162ffffffffffffffffff01", DecodeError::LengthPastEnd},
        {"last element's length cut short", "6202080162ff", DecodeError::Truncated},
        {"last element overlong length", "6202080162ffffffffffffffffffffff01", DecodeError::OverlongVarint},
        {"bad byte inside a later element", "62020801620208ff", DecodeError::Truncated},
    };
    for (const auto& c : cases) {
        DecodeError err = DecodeError::None;
        auto r = Decode(Fx("fxAllKinds"), Hex(c.hex), &err);
        EXPECT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(err, c.error) << c.what << ": got " << ToString(err);
    }
}

struct VarintCase {
    const char* what;
    const char* hex;
    const char* field;
    uint64_t value;
};

TEST(CodecLists, ShortVarintsDecodeLikeLongOnes) {
    const std::vector<VarintCase> cases = {
        {"one byte", "207f", "u32", 127},
        {"two bytes, smallest", "208001", "u32", 128},
        {"two bytes, largest", "20ff7f", "u32", 16383},
        {"two-byte value with a redundant third byte", "20ff8000", "u32", 127},
        {"three bytes", "20808001", "u32", 16384},
        {"two-byte int32", "30ff7f", "i32", 16383},
        {"two-byte uint64", "288101", "u64", 129},
        {"highest declared tag", "7009", "seven", 9},
    };
    for (const auto& c : cases) {
        DecodeError err = DecodeError::None;
        auto r = Decode(Fx("fxAllKinds"), Hex(c.hex), &err);
        ASSERT_TRUE(r.has_value()) << c.what << ": " << ToString(err);
        EXPECT_EQ(r->getNumber(r->field(c.field)), c.value) << c.what;
    }
    // A two-byte key of an undeclared tag stays unknown, byte-exact.
    auto u = Decode(Fx("fxAllKinds"), Hex("f80181012001"));
    ASSERT_TRUE(u);
    EXPECT_EQ(ToHex(u->unknownFields()), "f8018101");
}

TEST(CodecLists, RecordsMadeFromReusedStorageStartClean) {
    // Many records are made and dropped; later ones must not see values of earlier ones, and records still
    // alive must keep theirs.
    std::string body;
    for (uint32_t i = 1; i <= 300; ++i)
        body += Hex("6205") + Hex("08") + static_cast<char>(0x80 | (i & 0x7F)) + static_cast<char>(i >> 7) +
                Hex("1200");
    auto first = Decode(Fx("fxAllKinds"), body);
    ASSERT_TRUE(first);
    for (int round = 0; round < 3; ++round) {
        auto again = Decode(Fx("fxAllKinds"), body);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *first);
    }
    for (int round = 0; round < 3; ++round) {
        Record fresh(Fx("fxAllKinds"));
        Record& item = fresh.addRecord("items");
        EXPECT_EQ(item.getUInt32("id"), 0u);
        EXPECT_EQ(item.getString("name"), "");
        EXPECT_EQ(fresh.getUInt32("byCmd"), 7u);
        EXPECT_EQ(fresh.getString("named"), "abc");
        EXPECT_EQ(fresh.getRecord("item"), nullptr);
    }
    ASSERT_EQ(first->getRecords("items").size(), 300u);
    EXPECT_EQ(first->getRecords("items")[299].getUInt32("id"), 300u);
}

}  // namespace
}  // namespace Zentho::proto
