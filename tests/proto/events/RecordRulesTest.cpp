// The record rules every message and structure of the guild, event and competition groups follows, shown
// on the group-9 records the rules are stated with. Bytes are the protocol's own examples, with the
// catalogue-wide rule that an empty packed list writes nothing (decoders still accept key + length 0).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "proto/core/Message.h"
#include "tests/proto/GoldenCase.h"

namespace Zentho::proto::test {
namespace {

// Pins the encoding and decoding rules on a few small records. The table covers encoding, from
// setters to a fixed body; the tests after it mostly go the other way, from handwritten hex to
// member values, unknown fields or an error. Several of them encode the decoded record again to
// show which differences in the input are kept and which are normalised. Two tests go through
// Cmd::Message, where the command key chooses the record and the header accessors must agree with
// its members.
const GoldenCase kEncodeCases[] = {
    {"one own member", "s_BizActRqFirstOccpyRank", [](Record& r) { r.setUInt32("level", 3); }, "2003"},
    {"count and packed ids", "c_sBizWillingHeartRewardChoseRwd",
     [](Record& r) {
         r.setUInt32("size", 2);
         r.mutableNumbers("data") = {1, 300};
     },
     "20022a0301ac02"},
    {"empty packed list writes nothing", "c_sBizWillingHeartRewardChoseRwd", [](Record&) {}, ""},
    {"one-letter string at tag 12", "s_BizActRqFirstOccpyRank",
     [](Record& r) { r.setString("descImg", "a"); }, "620161"},
    {"no own members", "c_BizActivitySignInOpt", [](Record&) {}, ""},
    {"byCmd away from TYPE", "c_BizActivitySignInOpt", [](Record& r) { r.setUInt32("byCmd", 10); }, "080a"},
    {"byCmd back at TYPE", "c_BizActivitySignInOpt",
     [](Record& r) {
         // Omission depends on the value at encoding time, not on whether a setter ran. The
         // default compared against is the record's own key, 9 here, and not zero.
         r.setUInt32("byCmd", 10);
         r.setUInt32("byCmd", 9);
     },
     ""},
    {"byParam set to SUBTYPE explicitly", "c_BizActivitySignInOpt",
     [](Record& r) { r.setUInt32("byParam", 6); }, ""},
    {"timestamp", "c_BizActivitySignInOpt", [](Record& r) { r.setUInt32("dwTimestamp", 300); }, "18ac02"},
    {"two default structures in a list", "s_BizActRqFirstOccpyRank",
     [](Record& r) {
         // List entries are written even when they are empty, as key 7a (tag 15) with length 0.
         // Dropping them as defaults would lose the number of entries.
         r.addRecord("data");
         r.addRecord("data");
     },
     "7a007a00"},
    {"present empty sub-message", "s_BizActivityOpen", [](Record& r) { r.mutableRecord("data"); }, "2200"},
    {"int32 minus one", "c_sStopHitSoil", [](Record& r) { r.setInt32("hitScore", -1); },
     "30ffffffffffffffffff01"},
    {"int32 maximum", "c_sStopHitSoil", [](Record& r) { r.setInt32("hitScore", 2147483647); },
     "30ffffffff07"},
    {"uint64 top bit", "s_BizActRqFirstOccpyRank",
     [](Record& r) { r.setUInt64("time", 9223372036854775808ull); }, "6880808080808080808001"},
    {"uint32 maximum", "s_BizActRqFirstOccpyRank", [](Record& r) { r.setUInt32("level", 4294967295u); },
     "20ffffffff0f"},
    {"empty string left out", "s_BizActRqFirstOccpyRank", [](Record& r) { r.setString("descImg", ""); }, ""},
    {"fields go out in tag order", "s_BizActRqFirstOccpyRank",
     [](Record& r) {
         // Set in the reverse of tag order on purpose: level (tag 4), descImg (tag 12) and time
         // (tag 13) must still go out ascending.
         r.setUInt64("time", 1);
         r.setString("descImg", "a");
         r.setUInt32("level", 3);
     },
     "20036201616801"},
};

TEST(EventsRecordRules, EncodesTheProtocolsExamples) {
    for (const GoldenCase& c : kEncodeCases) ExpectGolden(c);
}

TEST(EventsRecordRules, EmptyBodyDecodesToTheKeyAndTheBaseCmdAccessorsAgree) {
    auto msg = Cmd::Message::Create("c_BizActivitySignInOpt");
    ASSERT_TRUE(msg);
    ASSERT_TRUE(msg->record().unknownFields().empty());
    EXPECT_EQ(msg->Encode(), "");
    // The key 9/6 is passed beside the body, since an empty body says nothing about which record
    // it is. The header members then come from that record's defaults.
    auto back = Cmd::Message::Decode(9, 6, {});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), "c_BizActivitySignInOpt");
    EXPECT_EQ(back->record().getUInt32("byCmd"), 9u);
    EXPECT_EQ(back->record().getUInt32("byParam"), 6u);
    EXPECT_EQ(back->record().getUInt32("dwTimestamp"), 0u);
    EXPECT_EQ(back->getCmdVal(), 9u);
    EXPECT_EQ(back->getParamVal(), 6u);
    EXPECT_EQ(back->getTimestampVal(), 0u);
}

TEST(EventsRecordRules, CmdValWritesTheByCmdStorage) {
    auto msg = Cmd::Message::Create(9, 6);
    ASSERT_TRUE(msg);
    // The accessor and the byCmd member share one value, so the change shows in the record and in
    // the encoded body as 08 0a.
    msg->setCmdVal(10);
    EXPECT_EQ(msg->record().getUInt32("byCmd"), 10u);
    EXPECT_EQ(ToHex(msg->Encode()), "080a");
    // The record is chosen by name here, so a byCmd of 10 in the body is plain data and does not
    // select another class.
    auto back = DecodeHex("c_BizActivitySignInOpt", "080a");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getUInt32("byCmd"), 10u);
    msg->setCmdVal(9);
    EXPECT_EQ(msg->Encode(), "");
}

TEST(EventsRecordRules, PackedListsAcceptThePackedEmptyAndUnpackedForms) {
    struct Case {
        const char* hex;
        std::vector<uint64_t> data;
    };
    // In order: a packed block of length 0, one key per element (28 is tag 5 as a varint), one
    // packed block, and a packed block followed by a single element. The last shows that both
    // forms append to one list in arrival order.
    const Case cases[] = {
        {"2a00", {}},
        {"28012802", {1, 2}},
        {"2a0301ac02", {1, 300}},
        {"2a01012802", {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        auto r = DecodeHex("c_sBizWillingHeartRewardChoseRwd", c.hex);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->getNumbers("data"), c.data);
        // An element in the unpacked form must land in the list and not be set aside as an unknown
        // field because of its other wire type.
        EXPECT_TRUE(r->unknownFields().empty());
    }
}

// Presence is part of a sub-message's value: a null pointer means absent, while a record full of
// defaults means present. Encoding again must keep the two apart, as 22 00 and as nothing.
TEST(EventsRecordRules, AbsentAndPresentEmptySubMessagesStayApart) {
    auto absent = DecodeHex("s_BizActivityOpen", "");
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->getRecord("data"), nullptr);
    auto present = DecodeHex("s_BizActivityOpen", "2200");
    ASSERT_TRUE(present);
    ASSERT_NE(present->getRecord("data"), nullptr);
    EXPECT_EQ(present->getRecord("data")->getString("name"), "");
    EXPECT_EQ(EncodeHex(*present), "2200");
    EXPECT_EQ(EncodeHex(*absent), "");
}

TEST(EventsRecordRules, ASecondSubMessageMergesIntoTheFirst) {
    // bizActivityCommon: 1 name, 2 activityType, 3 openSec.
    auto r = DecodeHex("s_BizActivityOpen", "2205 0a01611001 2204 10021803");
    // The first block gives name a and activityType 1, the second activityType 2 and openSec 3.
    // Members merge one by one: the later activityType wins, and the name stays because the second
    // block does not carry it.
    ASSERT_TRUE(r);
    const Record* d = r->getRecord("data");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getString("name"), "a");
    EXPECT_EQ(d->getUInt32("activityType"), 2u);
    EXPECT_EQ(d->getUInt32("openSec"), 3u);
}

TEST(EventsRecordRules, UndeclaredTagsAreKeptAndWrittenBackAfterTheDeclaredOnes) {
    auto r = DecodeHex("c_BizActivitySignInOpt", "2807");
    ASSERT_TRUE(r);
    EXPECT_EQ(ToHex(r->unknownFields()), "2807");
    EXPECT_EQ(EncodeHex(*r), "2807");

    // Unknown fields of several wire types in between declared ones: declared first, then the rest as they
    // came.
    auto m = DecodeHex("s_BizActRqFirstOccpyRank", "a80601 2003 b2060278799d0601020304 6801");
    // The undeclared fields are tag 101 as a varint, tag 102 with two bytes and tag 99 as a
    // fixed32. They come back as 101, 102, 99, so they keep arrival order and are not sorted by
    // tag.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getUInt32("level"), 3u);
    EXPECT_EQ(EncodeHex(*m), "20036801a80601b2060278799d0601020304");
}

TEST(EventsRecordRules, OutOfOrderFieldsAndRepeatsDecodeLikeTheOrderedBody) {
    auto r = DecodeHex("s_BizActRqFirstOccpyRank", "6801 620161 2001 2003");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getUInt32("level"), 3u);  // the later value wins
    // Encoding normalises the body: ascending tags, and one level instead of two.
    EXPECT_EQ(EncodeHex(*r), "20036201616801");
}

// Key 25 is tag 4 as a fixed32 and 69 is tag 13 as a fixed64, both little-endian, so 05 00 00 00
// reads as 5.
TEST(EventsRecordRules, FixedWidthIntegersAreAccepted) {
    auto r = DecodeHex("s_BizActRqFirstOccpyRank", "2505000000 69ffffffffffffffff");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getUInt32("level"), 5u);
    EXPECT_EQ(r->getUInt64("time"), 18446744073709551615ull);
}

TEST(EventsRecordRules, BadBodiesYieldNoRecord) {
    struct Case {
        const char* label;
        const char* record;
        const char* hex;
    };
    // The fixed64 row holds 2^32, one more than a uint32 can carry. The overlong varint runs to
    // eleven bytes where ten is the limit. In the last row the outer length is right, but the
    // entry inside ends in the middle of a varint, so a fault in a nested record fails the whole
    // body.
    const Case cases[] = {
        {"uint32 varint of 2^32", "s_BizActRqFirstOccpyRank", "208080808010"},
        {"uint32 fixed64 too wide", "s_BizActRqFirstOccpyRank", "210000000001000000"},
        {"string as a varint", "s_BizActRqFirstOccpyRank", "6001"},
        {"truncated varint", "s_BizActRqFirstOccpyRank", "2080"},
        {"length past the end", "s_BizActRqFirstOccpyRank", "7a05 0801"},
        {"tag zero", "c_BizActivitySignInOpt", "0001"},
        {"group wire type", "c_BizActivitySignInOpt", "2b2c"},
        {"overlong varint", "s_BizActRqFirstOccpyRank", "68ffffffffffffffffffff01"},
        {"bad list element", "s_BizActRqFirstOccpyRank", "7a02 6080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts at None so that the check below proves the failed decode set it. Which error is
        // reported is not pinned.
        DecodeError err = DecodeError::None;
        EXPECT_FALSE(DecodeHex(c.record, c.hex, &err).has_value());
        EXPECT_NE(err, DecodeError::None);
    }
}

}  // namespace
}  // namespace Zentho::proto::test
