// Absent versus present-but-empty: sub-records and byte strings are left out while absent, written with
// length 0 when present and empty, and decode back to the same state. Strings and numbers have no presence.
#include <gtest/gtest.h>

#include <string>

#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {
namespace {

// Checks that optional parts of a message keep two states apart, absent and present but empty, in
// memory and on the wire. A table drives the sub-record test through both states in both
// directions, and a list of login messages does the same for byte strings. The last two tests show
// the contrast: a string field that loses its empty value when encoded, and chat messages that
// write only the content that was set.
struct SubRecordCase {
    const char* record;
    const char* field;
    const char* presentEmptyHex;  // the body with a new, empty sub-record in `field`
};

// Each hex entry is the field's key followed by length 0. Tags up to 15 need one key byte, such as
// 22 for tag 4; higher ones need two, such as aa 01 for tag 21 (21 * 8 + 2 = 170).
const SubRecordCase kSubRecords[] = {
    {"s_cSendObserveData", "data", "22 00"},
    {"stMainUserDataUserCmd", "data", "22 00"},
    {"stRtUserMainDataEx", "data", "22 00"},
    {"stRetUserBaseInfoDataUserCmd", "data", "22 00"},
    {"stRetUserExtraInfoDataUserCmd", "data", "22 00"},
    {"stTradeObj", "obj", "0a 00"},
    {"s_cSendOfficeCaseTaskUpdate", "data", "22 00"},
    {"s_cUpdateOfficeCase", "data", "22 00"},
    {"stCliReqSaveCliStrData", "data", "22 00"},
    {"stBiItemLogUserCmd", "data", "22 00"},
    {"c_sUseObject", "paramList", "32 00"},
    {"s_cRetForgeEquipResult", "obj", "22 00"},
    {"s_cSendCarBuildingResult", "obj", "22 00"},
    {"s_cSendCarBuildingMasterOpResult", "obj", "22 00"},
    {"s_cRetStrengEquip", "data", "32 00"},
    {"s_cNotifyActiveUserFrame", "item", "22 00"},
    {"s_cNotifyActiveUserBubble", "item", "22 00"},
    {"s_cNotifyActiveUserTitle", "item", "22 00"},
    {"stRtSingleUnlockBigEmoji", "emojiData", "22 00"},
    {"s_cAddFriendApplyData", "data", "22 00"},
    {"s_cUpdateFriendData", "data", "2a 00"},
    {"c_sUpdateFriendUnreadData", "data", "22 00"},
    {"s_cAddFriendGroupInviteData", "data", "22 00"},
    {"s_cUpdateMyTradeItem", "item", "22 00"},
    {"s_cAddMyTradeItem", "item", "22 00"},
    {"rtSigLimitTimeGift", "data", "22 00"},
    {"s_cTaskUpdateCmd", "item", "22 00"},
    {"s_cGuildTaskUpdateCmd", "item", "22 00"},
    {"s_cDailyTaskUpdateCmd", "item", "22 00"},
    {"s_cAttainmentUpdate", "item", "2a 00"},
    {"s_cSupremacyUpdate", "item", "22 00"},
    {"s_cGetBigFunInfo", "giftPackGetData", "62 00"},
    {"s_cPushGiftPackGetInfo", "giftPackGetData", "22 00"},
    {"stVisitResult", "logitem", "0a 00"},
    {"msg_BatReport", "mine", "1a 00"},
    {"msg_BatReport", "enemy", "22 00"},
    {"t_OneChatMsg", "msgCrew", "aa 01 00"},
    {"t_OneChatMsg", "msgTeamApply", "e2 01 00"},
    {"c_sSendChatMsg", "msgCrew", "ca 01 00"},
    {"c_sSendChatMsg", "msgBatReport", "d2 01 00"},
    {"c_sSendChatMsg", "msgLianSheng", "fa 01 00"},
    {"c_sSendChatMsg", "msgTeamApply", "82 02 00"},
};

TEST(CoreGroupPresence, AbsentSubRecordsAreLeftOutAndEmptyOnesWritten) {
    for (const SubRecordCase& c : kSubRecords) {
        SCOPED_TRACE(std::string(c.record) + "." + c.field);
        Record r = NewRecord(c.record);
        // A null pointer means absent. Reading must not create the sub-record, which the empty
        // encoding on the next line confirms.
        EXPECT_EQ(r.getRecord(c.field), nullptr);
        EXPECT_EQ(EncodeHex(r), "");

        // The call alone makes the sub-record present; its result is not needed and no field is
        // set.
        r.mutableRecord(c.field);
        EXPECT_EQ(EncodeHex(r), ToHex(Hex(c.presentEmptyHex)));

        auto present = DecodeHex(c.record, c.presentEmptyHex);
        ASSERT_TRUE(present.has_value());
        const Record* sub = present->getRecord(c.field);
        ASSERT_NE(sub, nullptr);
        // The reference record is built from the sub-record's own descriptor, so the table does
        // not have to name its type.
        EXPECT_TRUE(*sub == Record(sub->desc())) << "an empty sub-record decodes to its defaults";

        // An empty body must leave the field null and not turn it into an empty sub-record.
        auto absent = DecodeHex(c.record, "");
        ASSERT_TRUE(absent.has_value());
        EXPECT_EQ(absent->getRecord(c.field), nullptr);
    }
}

TEST(CoreGroupPresence, ByteStringsKeepAbsentApartFromEmpty) {
    const char* blobs[] = {
        "stTencentLoginUserCmd",      "stMobileLoginUserCmd",        "stQzMobileLoginUserCmd",
        "stQzjhMobileLoginUserCmd",   "stBnMobileLoginUserCmd",      "stQzjhex1MobileLoginUserCmd",
        "stCs9377MobileLoginUserCmd", "stLnMobileLoginUserCmd",      "stQzjhAndrMobileLoginUserCmd",
        "stQzjhQQMobileLoginUserCmd", "stQzjh360MobileLoginUserCmd", "stQzjhVxMobileLoginUserCmd",
    };
    for (const char* name : blobs) {
        SCOPED_TRACE(name);
        Record r = NewRecord(name);
        // size is independent of str: it is written as 20 03 while the bytes are absent, and stays
        // 3 when they are present and empty.
        r.setUInt32("size", 3);
        EXPECT_EQ(r.getBytes("str"), nullptr);
        EXPECT_EQ(EncodeHex(r), "2003");
        // Setting an empty value still marks the field present, which adds 2a 00: tag 5 with
        // length 0.
        r.setBytes("str", "");
        EXPECT_EQ(EncodeHex(r), "20032a00");

        auto absent = DecodeHex(name, "2003");
        ASSERT_TRUE(absent.has_value());
        EXPECT_EQ(absent->getBytes("str"), nullptr);
        EXPECT_EQ(absent->getUInt32("size"), 3u);
        auto empty = DecodeHex(name, "2a00");
        ASSERT_TRUE(empty.has_value());
        // Both the null check and its ASSERT form matter, as the next line dereferences the
        // pointer.
        ASSERT_NE(empty->getBytes("str"), nullptr);
        EXPECT_EQ(*empty->getBytes("str"), "");
    }
}

TEST(CoreGroupPresence, TheOneStringBlobHasNoPresence) {
    // Tag 5 of this reply is a string, unlike the byte strings of its neighbours.
    const FieldDesc* str = Desc("stBnMobileLoginRetUserCmd").findField("str");
    ASSERT_NE(str, nullptr);
    // The kind decides the behaviour. If this field became a byte string, the empty value set
    // below would be written as 2a 00.
    EXPECT_EQ(str->kind, FieldKind::String);
    Record r = NewRecord("stBnMobileLoginRetUserCmd");
    r.setString("str", "");
    EXPECT_EQ(EncodeHex(r), "");
    r.setString("str", "x");
    // Tag 5 with a length, one byte, then 78 for the letter x. The key matches that of the byte
    // strings above, so the two kinds differ only in how an empty value is treated.
    EXPECT_EQ(EncodeHex(r), "2a0178");
}

TEST(CoreGroupPresence, NewChatMessageCarriesNoContent) {
    Record chat = NewRecord("c_sSendChatMsg");
    EXPECT_EQ(EncodeHex(chat), "");
    auto back = DecodeHex("c_sSendChatMsg", "");
    ASSERT_TRUE(back.has_value());
    // Single sub-records report absence as null, while the repeated msgEquip and the string
    // msgText have no such state and read as empty.
    for (const char* f : {"msgCrew", "msgBatReport", "msgLianSheng", "msgTeamApply"})
        EXPECT_EQ(back->getRecord(f), nullptr) << f;
    EXPECT_TRUE(back->getRecords("msgEquip").empty());
    EXPECT_EQ(back->getString("msgText"), "");

    Record text = NewRecord("t_OneChatMsg");
    text.setUInt32("msgType", 1);
    text.setString("msgText", "hi");
    // 98 01 is the key of tag 19 with value 01; a2 01 is the key of tag 20, followed by length 02
    // and the letters 68 69.
    EXPECT_EQ(EncodeHex(text), "980101a201026869");  // tags 19 and 20 only
}

}  // namespace
}  // namespace Zentho::proto::test
