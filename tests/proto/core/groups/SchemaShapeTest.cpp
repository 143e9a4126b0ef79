// Fields whose names repeat across records with other tags, kinds or spellings: each record keeps its own
// shape, which is easy to get wrong when one record is copied from its sister.
#include <gtest/gtest.h>

#include <string>

#include "tests/proto/CatalogueTestKit.h"

namespace Zentho::proto::test {
namespace {

using K = FieldKind;

// Neighbouring rows often share a field name and differ in another column: serverGroupId is tag 3
// in t_Friend but 7 in t_FrinedApply, while guildName is 6 in the first and 5 in the second. The
// kind can differ too, as thisIdList is a plain UInt64 in s_cDeleteUserObject and a t_QWORD
// message in the two c_s records. The closing record name is given in the K::Message rows and left
// out of the others. Names must match the schema letter for letter, odd spellings included.
const FieldShape kShapes[] = {
    {"t_Friend", "serverGroupId", 3, K::UInt32, false},
    {"t_FrinedApply", "serverGroupId", 7, K::UInt32, false},
    {"t_Friend", "guildName", 6, K::String, false},
    {"t_FrinedApply", "guildName", 5, K::String, false},
    {"t_MainUserDataEx", "seasonZhanGong", 1, K::UInt32, false},
    {"t_ObserveData", "seasonZhanGong", 19, K::UInt32, false},
    {"t_ObserveData", "seasonKillLiuKouCnt", 23, K::UInt32, false},
    {"t_MainUserData", "leagueId", 16, K::UInt64, false},
    {"t_UserDataExtraQuery", "leagueId", 7, K::UInt64, false},
    {"s_cSendOfficeData", "level", 4, K::UInt32, false},
    {"s_cSendOfficeCanUpdate", "level", 6, K::UInt32, true},
    {"s_cSendOfficeCaseTask", "data", 5, K::Message, true, "stOfficeCaseTask"},
    {"s_cSendOfficeCaseTaskUpdate", "data", 4, K::Message, false, "stOfficeCaseTask"},
    {"s_cUpdateOfficeCase", "data", 4, K::Message, false, "stOfficeCaseItem"},
    {"s_cDeleteUserObject", "thisIdList", 5, K::UInt64, true},
    {"c_sReqBatchSellUserObject", "thisIdList", 5, K::Message, true, "t_QWORD"},
    {"c_sReqEquipReslove", "thisIdList", 6, K::Message, true, "t_QWORD"},
    {"s_cReqStrengShiftEquip", "datas", 5, K::Message, true, "t_Object"},
    {"s_cSendRefreshEquipData", "datas", 5, K::Message, true, "t_Object"},
    {"stEquipUpgradeCostItem", "heroId", 1, K::UInt32, false},
    {"stEquipUpgradeCostItem", "heroThisId", 4, K::UInt64, false},
    {"stAttainmentItem", "userid", 4, K::UInt64, false},
    {"stLimitTimeGiftItem", "endTime", 3, K::UInt32, false},
    {"stLimitTimeGiftItem", "startTime", 4, K::UInt32, false},
    {"s_stRspServerOpenDay", "starTime", 8, K::UInt32, false},
    {"stAttackResultUserCmd", "tildIdx", 5, K::UInt32, false},
    {"stMobileChargeBeginUserCmd", "objid", 4, K::UInt32, false},
    {"stRtChangeSubscribeRole", "objId", 4, K::UInt32, false},
    {"c_sSendChatMsg", "regionName", 33, K::String, false},
    {"c_sSendChatMsg", "zoneForTransfer", 34, K::UInt32, false},
    {"t_OneChatMsg", "zoneForTransfer", 29, K::UInt32, false},
    {"t_OneChatMsg", "msgEquip", 26, K::Message, true, "msg_Equip"},
    {"msg_Crew", "SoldierLevel", 2, K::UInt32, false},
    {"msg_Crew", "msgTroop", 7, K::Message, true, "msg_General"},
    {"msg_General", "kits", 7, K::Message, true, "t_KeyValue"},
    {"stCombatReportUIHeroItem", "CurNum", 7, K::UInt32, false},
    {"stHeroPropItem", "propToal", 3, K::UInt32, false},
    {"useObjectParmas", "cParam1", 1, K::Int32, false},
    {"s_cGetBigFunInfo", "payReturnCnt", 10, K::Int32, false},
    {"s_cGetBigFunInfo", "score", 5, K::UInt64, false},
    {"stBnMobileLoginUserCmd", "str", 5, K::Bytes, false},
    {"stBnMobileLoginRetUserCmd", "str", 5, K::String, false},
    {"stTencentLoginUserCmd", "str", 5, K::Bytes, false},
    {"stUserInfoUserCmd", "charInfo", 5, K::Message, true, "SelectUserInfo"},
    {"SelectUserInfo", "interAccBindImei", 17, K::String, false},
    {"stNewsItem", "faceId", 20, K::UInt32, false},
    {"stChannelChatUserCmd", "realZoneName", 31, K::String, false},
    {"stBiItem", "extra", 23, K::String, false},
};

TEST(CoreGroupShapes, SisterFieldsKeepTheirOwnTagsAndKinds) {
    // Each row is checked on its own, so covering one more field takes a new row and no new code.
    for (const FieldShape& s : kShapes) ExpectFieldShape(s);
}

TEST(CoreGroupShapes, UnregisteredHeaderStructure) {
    const MessageDesc& nul = Desc("stNullUserCmd");
    EXPECT_FALSE(nul.registered());
    // The count is asserted before the loop, because a loop over an empty field list would pass
    // without checking anything.
    ASSERT_EQ(nul.fieldCount, 3u);
    // A record without a registration has no command key to put into its header, so the defaults
    // of all three fields have to be 0.
    for (const FieldDesc& f : nul.fieldList()) EXPECT_EQ(f.defaultNumber, 0u) << f.name;
    // A body of no bytes is valid input: decoding succeeds and each header field reads as its
    // default, here 0.
    auto r = DecodeHex("stNullUserCmd", "");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->getUInt32("byCmd"), 0u);
    EXPECT_EQ(r->getUInt32("byParam"), 0u);
    EXPECT_EQ(r->getUInt32("dwTimestamp"), 0u);
    EXPECT_FALSE(Desc("SelectUserExtInfo").registered());
}

TEST(CoreGroupShapes, NewStructuresHoldEmptyStringsAndLists) {
    Record troops = NewRecord("stCombatReportUITroopsItem");
    EXPECT_EQ(troops.getString("troopsName"), "");
    EXPECT_EQ(troops.getString("guildName"), "");
    EXPECT_TRUE(troops.getRecords("heros").empty());
    // Reading the unset strings and the unset list must not leave a trace in the record, and empty
    // values are not written, so the body is still empty after the reads above.
    EXPECT_EQ(EncodeHex(troops), "");

    Record news = NewRecord("stNewsItem");
    // The ten fields differ only in their number, so the names param1 to param10 are built in the
    // loop; the upper bound has to follow the schema if that run grows.
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(news.getString("param" + std::to_string(i)), "");
    EXPECT_EQ(EncodeHex(news), "");
}

}  // namespace
}  // namespace Zentho::proto::test
