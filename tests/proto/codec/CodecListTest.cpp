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

TEST(CodecLists, ElementsKeptByADroppedListStartCleanInTheNextDecode) {
    // A dropped record's list keeps its elements for the next decode into the same storage: values, long
    // names and unknown fields of the earlier elements must not show through, whether the next body has
    // fewer elements, more, or elements of other shapes.
    auto full = [](uint32_t n) {
        std::string body;
        for (uint32_t i = 1; i <= n; ++i) {
            const std::string name(40, static_cast<char>('a' + i % 26));
            body += Hex("62") + static_cast<char>(2 + 2 + name.size() + 3) + Hex("08") +
                    static_cast<char>(i) + Hex("12") + static_cast<char>(name.size()) + name + Hex("f80101");
        }
        return body + Hex("2005");
    };
    for (int round = 0; round < 3; ++round) {
        {
            auto big = Decode(Fx("fxAllKinds"), full(50));
            ASSERT_TRUE(big);
            ASSERT_EQ(big->getRecords("items").size(), 50u);
            EXPECT_EQ(big->getRecords("items")[49].getString("name"), std::string(40, 'a' + 50 % 26));
            EXPECT_EQ(ToHex(big->getRecords("items")[0].unknownFields()), "f80101");
        }
        {
            // fewer elements, each with only an id or nothing at all
            auto small = Decode(Fx("fxAllKinds"), Hex("620208096200"));
            ASSERT_TRUE(small);
            ASSERT_EQ(small->getRecords("items").size(), 2u);
            EXPECT_EQ(small->getUInt32("u32"), 0u);
            for (const Record& e : small->getRecords("items")) {
                EXPECT_EQ(e.getString("name"), "");
                EXPECT_TRUE(e.unknownFields().empty());
            }
            EXPECT_EQ(small->getRecords("items")[0].getUInt32("id"), 9u);
            EXPECT_EQ(small->getRecords("items")[1].getUInt32("id"), 0u);
            EXPECT_EQ(Encode(*small), Hex("620208096200"));
        }
        {
            // more elements than were kept
            const std::string body = full(70);
            auto more = Decode(Fx("fxAllKinds"), body);
            ASSERT_TRUE(more);
            ASSERT_EQ(more->getRecords("items").size(), 70u);
            for (uint32_t i = 0; i < 70; ++i) EXPECT_EQ(more->getRecords("items")[i].getUInt32("id"), i + 1);
            EXPECT_EQ(more->getUInt32("u32"), 5u);
            // the encoder writes the declared fields first, so compare with a record built by hand
            Record want(Fx("fxAllKinds"));
            want.setUInt32("u32", 5);
            for (uint32_t i = 1; i <= 70; ++i) {
                Record& e = want.addRecord("items");
                e.setUInt32("id", i);
                e.setString("name", std::string(40, static_cast<char>('a' + i % 26)));
                e.mutableUnknownFields() = Hex("f80101");
            }
            EXPECT_TRUE(*more == want);
        }
        {
            // a record that keeps its list's elements can be copied, moved and decoded into again
            auto a = Decode(Fx("fxAllKinds"), full(10));
            ASSERT_TRUE(a);
            Record copy = *a;
            Record moved = std::move(*a);
            EXPECT_TRUE(copy == moved);
            ASSERT_EQ(DecodeInto(Hex("62020801"), moved), DecodeError::None);
            ASSERT_EQ(moved.getRecords("items").size(), 11u);
            EXPECT_EQ(moved.getRecords("items")[10].getUInt32("id"), 1u);
            EXPECT_EQ(moved.getRecords("items")[10].getString("name"), "");
        }
    }
}

}  // namespace
}  // namespace Zentho::proto
