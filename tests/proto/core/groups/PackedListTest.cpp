// Packed integer lists of these groups: one length-delimited field holding the varints, nothing at all for
// an empty list; decoders also take the unpacked form and a present-but-empty packed field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/proto/GoldenCase.h"

namespace Zentho::proto::test {
namespace {

// Covers how lists are written and read back, from packed integers to repeated sub-records. The
// golden table fixes the packed bytes the encoder produces, and the next test feeds the decoder
// other accepted forms and checks that they are re-encoded packed. The last two tests turn to
// lists of records: their order, their independence from a count field, and repeated decoding of
// large nested bodies. As a worked case, 1 and 2^40 pack into 7 bytes: 01, then five 80 bytes for
// 35 zero bits, then 20 for bit 40.
const GoldenCase kPacked[] = {
    {"currencies 0, 5: a zero inside a list is written", "t_MainUserData",
     [](Record& r) {
         r.mutableNumbers("moneys") = {0, 5};
     },
     "52 02 00 05"},
    {"upgradable office levels", "s_cSendOfficeCanUpdate",
     [](Record& r) {
         r.mutableNumbers("level") = {1, 2, 3};
     },
     "32 03 01 02 03"},
    {"one item skill", "t_Object", [](Record& r) { r.mutableNumbers("skills") = {7}; }, "4a 01 07"},
    {"users per state 1, 300, 0", "stRetCreateRoleRecoStateSelectUserCmd",
     [](Record& r) {
         r.mutableNumbers("stateUserCnts") = {1, 300, 0};
     },
     "32 04 01 ac 02 00"},
    {"finished achievements 1, 2, 300", "s_cAttainmentFinish",
     [](Record& r) {
         r.mutableNumbers("data") = {1, 2, 300};
     },
     "2a 04 01 02 ac 02"},
    {"deleted item ids as packed uint64", "s_cDeleteUserObject",
     [](Record& r) {
         r.mutableNumbers("thisIdList") = {1, uint64_t{1} << 40};
     },
     "2a 07 01 80 80 80 80 80 20"},
    {"packed uint64 maximum", "s_cDeleteUserObject",
     [](Record& r) { r.mutableNumbers("thisIdList") = {UINT64_MAX}; }, "2a 0a ff ff ff ff ff ff ff ff ff 01"},
    {"empty currencies", "t_MainUserData", [](Record&) {}, ""},
    {"empty chat emojis beside a count", "stRtBatchUnlockChatEmoji",
     [](Record& r) { r.setUInt32("size", 2); }, "20 02"},
    {"empty reward list", "s_cPushRewardGetInfo", [](Record&) {}, ""},
};

TEST(CoreGroupPackedLists, GoldenBodies) {
    for (const GoldenCase& c : kPacked) ExpectGolden(c);
}

TEST(CoreGroupPackedLists, DecoderAcceptsUnpackedAndEmptyForms) {
    struct Case {
        const char* record;
        const char* field;
        const char* hex;
        std::vector<uint64_t> values;
        // Kept apart from hex because the input form is not preserved: unpacked values come back
        // packed, and a present-but-empty field disappears.
        const char* reencoded;
    };
    // Key 28 is tag 5 as a single varint and 2a is tag 5 with a length. The msg_Equip case mixes
    // them: 28 07 adds 7, then 2a 02 08 09 appends 8 and 9 to the same list.
    const Case cases[] = {
        {"stRtBatchUnlockChatEmoji", "data", "28 01 28 02", {1, 2}, "2a 02 01 02"},
        {"stRtBatchUnlockChatEmoji", "data", "2a 00", {}, ""},
        {"msg_Equip", "skills", "28 07 2a 02 08 09", {7, 8, 9}, "2a 03 07 08 09"},
        {"s_cDeleteUserObject",
         "thisIdList",
         "28 ff ff ff ff ff ff ff ff ff 01",
         {UINT64_MAX},
         "2a 0a ff ff ff ff ff ff ff ff ff 01"},
        {"stAdditionKvItem", "param", "12 00", {}, ""},
        {"rtNormalChargeAlreadyChargedPdtIdBatch", "data", "30 65 30 66", {101, 102}, "32 02 65 66"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + " " + c.hex);
        // Filled by the decoder so that a failed case reports the reason along with its record and
        // hex.
        DecodeError err = DecodeError::None;
        auto r = DecodeHex(c.record, c.hex, &err);
        ASSERT_TRUE(r.has_value()) << ToString(err);
        EXPECT_EQ(r->getNumbers(c.field), c.values);
        // Passing the expected text through Hex and ToHex removes its spaces, giving the same
        // compact form as EncodeHex.
        EXPECT_EQ(EncodeHex(*r), ToHex(Hex(c.reencoded)));
    }
}

TEST(CoreGroupPackedLists, StructureListsKeepOrderWhateverTheCountSays) {
    // The body claims a size of 7 but holds three entries with ids 3, 1 and 2. The count is an
    // ordinary number that neither limits nor pads the list, and the unsorted ids show that wire
    // order is kept.
    auto users = DecodeHex("stUserInfoUserCmd", "20 07 2a 02 08 03 2a 02 08 01 2a 02 08 02");
    ASSERT_TRUE(users.has_value());
    EXPECT_EQ(users->getUInt32("size"), 7u);
    const auto& chars = users->getRecords("charInfo");
    // Stops the test before the indexing below can run past a shorter list.
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].getUInt64("id"), 3u);
    EXPECT_EQ(chars[1].getUInt64("id"), 1u);
    EXPECT_EQ(chars[2].getUInt64("id"), 2u);

    Record item = NewRecord("t_Object");
    Record& a = item.addRecord("prop");
    a.setUInt32("key", 1);
    a.setUInt32("val", 2);
    Record& b = item.addRecord("prop");
    b.setUInt32("key", 3);
    b.setUInt32("val", 4);
    // Records are not packed: each element repeats key 52 (tag 10 with a length) and its own
    // length, 4 bytes for two small fields.
    EXPECT_EQ(EncodeHex(item), ToHex(Hex("52 04 08 01 10 02 52 04 08 03 10 04")));

    Record chat = NewRecord("t_OneChatMsg");
    chat.addRecord("msgEquip").setUInt32("id", 1);
    chat.addRecord("msgEquip").setUInt32("id", 2);
    // Tag 26 gives the key 26 * 8 + 2 = 210, which takes two bytes, d2 01, and is repeated for
    // each element.
    EXPECT_EQ(EncodeHex(chat), ToHex(Hex("d2 01 02 08 01 d2 01 02 08 02")));
}

TEST(CoreGroupPackedLists, ItemListsDecodedAgainHoldOnlyTheNewBody) {
    // Items with skills and key-value lists, dropped, then bodies whose items carry fewer fields: nothing
    // of the earlier items (kept for the next decode) may show through, at either level of nesting.
    auto items = [](uint32_t n, bool rich) {
        Record r = NewRecord("s_cSendUserObjectData");
        r.setUInt32("size", n);
        for (uint32_t i = 1; i <= n; ++i) {
            Record& o = r.addRecord("data");
            o.setUInt32("id", i);
            // A plain item carries only its id, so any other value found after decoding it must be
            // left over from an earlier item.
            if (!rich) continue;
            o.setUInt64("thisId", 1000 + i);
            o.setUInt32("strengLimit", 9);
            o.mutableNumbers("skills") = {i, i + 1};
            for (uint32_t k = 0; k < 3; ++k) {
                Record& kv = o.addRecord("prop");
                kv.setUInt32("key", k + 1);
                // Values differ between items and entries, so mixed-up storage shows: item 2 gets
                // 20, 21 and 22.
                kv.setUInt32("val", i * 10 + k);
            }
            o.addRecord("heros").setUInt32("heroId", i);
        }
        return r;
    };
    for (int round = 0; round < 3; ++round) {
        // The sizes shrink and grow, and rich bodies are followed by plain ones. The step from 60
        // rich to 60 plain items is the strictest, since each new item has a rich predecessor at
        // the same position. Further rounds repeat this after the 5-item body.
        for (const auto& [n, rich] : {std::pair{40u, true}, std::pair{10u, false}, std::pair{60u, true},
                                      std::pair{60u, false}, std::pair{5u, true}}) {
            SCOPED_TRACE(std::to_string(n) + (rich ? " rich" : " plain"));
            const Record want = items(n, rich);
            // got is destroyed at the end of each pass, so its items are already dropped when the
            // next body is decoded.
            auto got = DecodeHex("s_cSendUserObjectData", EncodeHex(want));
            ASSERT_TRUE(got.has_value());
            EXPECT_TRUE(*got == want);
            const Record& last = got->getRecords("data").back();
            // The whole-record comparison above relies on operator==; these checks read the last
            // item directly. With n = 40 a rich one has thisId 1040, and a plain one has 0 and
            // empty lists.
            EXPECT_EQ(last.getUInt64("thisId"), rich ? 1000u + n : 0u);
            EXPECT_EQ(last.getNumbers("skills").size(), rich ? 2u : 0u);
            EXPECT_EQ(last.getRecords("prop").size(), rich ? 3u : 0u);
            EXPECT_EQ(last.getRecords("heros").size(), rich ? 1u : 0u);
        }
    }
}

}  // namespace
}  // namespace Zentho::proto::test
