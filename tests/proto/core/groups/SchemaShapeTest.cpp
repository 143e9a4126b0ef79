// Fields whose names repeat across records with other tags, kinds or spellings: each record keeps its own
// shape, which is easy to get wrong when one record is copied from its sister.
#include <gtest/gtest.h>

#include <string>

#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {
namespace {

using K = FieldKind;

struct Shape {
    const char* record;
    const char* field;
    uint32_t tag;
    FieldKind kind;
    bool repeated;
    bool packed;
    const char* element;  // record type of a Message field
};

const Shape kShapes[] = {
    {"t_Friend", "serverGroupId", 3, K::UInt32, false, false, nullptr},
    {"t_FrinedApply", "serverGroupId", 7, K::UInt32, false, false, nullptr},
    {"t_Friend", "guildName", 6, K::String, false, false, nullptr},
    {"t_FrinedApply", "guildName", 5, K::String, false, false, nullptr},
    {"t_MainUserDataEx", "seasonZhanGong", 1, K::UInt32, false, false, nullptr},
    {"t_ObserveData", "seasonZhanGong", 19, K::UInt32, false, false, nullptr},
    {"t_ObserveData", "seasonKillLiuKouCnt", 23, K::UInt32, false, false, nullptr},
    {"t_MainUserData", "leagueId", 16, K::UInt64, false, false, nullptr},
    {"t_UserDataExtraQuery", "leagueId", 7, K::UInt64, false, false, nullptr},
    {"s_cSendOfficeData", "level", 4, K::UInt32, false, false, nullptr},
    {"s_cSendOfficeCanUpdate", "level", 6, K::UInt32, true, true, nullptr},
    {"s_cSendOfficeCaseTask", "data", 5, K::Message, true, false, "stOfficeCaseTask"},
    {"s_cSendOfficeCaseTaskUpdate", "data", 4, K::Message, false, false, "stOfficeCaseTask"},
    {"s_cUpdateOfficeCase", "data", 4, K::Message, false, false, "stOfficeCaseItem"},
    {"s_cDeleteUserObject", "thisIdList", 5, K::UInt64, true, true, nullptr},
    {"c_sReqBatchSellUserObject", "thisIdList", 5, K::Message, true, false, "t_QWORD"},
    {"c_sReqEquipReslove", "thisIdList", 6, K::Message, true, false, "t_QWORD"},
    {"s_cReqStrengShiftEquip", "datas", 5, K::Message, true, false, "t_Object"},
    {"s_cSendRefreshEquipData", "datas", 5, K::Message, true, false, "t_Object"},
    {"stEquipUpgradeCostItem", "heroId", 1, K::UInt32, false, false, nullptr},
    {"stEquipUpgradeCostItem", "heroThisId", 4, K::UInt64, false, false, nullptr},
    {"stAttainmentItem", "userid", 4, K::UInt64, false, false, nullptr},
    {"stLimitTimeGiftItem", "endTime", 3, K::UInt32, false, false, nullptr},
    {"stLimitTimeGiftItem", "startTime", 4, K::UInt32, false, false, nullptr},
    {"s_stRspServerOpenDay", "starTime", 8, K::UInt32, false, false, nullptr},
    {"stAttackResultUserCmd", "tildIdx", 5, K::UInt32, false, false, nullptr},
    {"stMobileChargeBeginUserCmd", "objid", 4, K::UInt32, false, false, nullptr},
    {"stRtChangeSubscribeRole", "objId", 4, K::UInt32, false, false, nullptr},
    {"c_sSendChatMsg", "regionName", 33, K::String, false, false, nullptr},
    {"c_sSendChatMsg", "zoneForTransfer", 34, K::UInt32, false, false, nullptr},
    {"t_OneChatMsg", "zoneForTransfer", 29, K::UInt32, false, false, nullptr},
    {"t_OneChatMsg", "msgEquip", 26, K::Message, true, false, "msg_Equip"},
    {"msg_Crew", "SoldierLevel", 2, K::UInt32, false, false, nullptr},
    {"msg_Crew", "msgTroop", 7, K::Message, true, false, "msg_General"},
    {"msg_General", "kits", 7, K::Message, true, false, "t_KeyValue"},
    {"stCombatReportUIHeroItem", "CurNum", 7, K::UInt32, false, false, nullptr},
    {"stHeroPropItem", "propToal", 3, K::UInt32, false, false, nullptr},
    {"useObjectParmas", "cParam1", 1, K::Int32, false, false, nullptr},
    {"s_cGetBigFunInfo", "payReturnCnt", 10, K::Int32, false, false, nullptr},
    {"s_cGetBigFunInfo", "score", 5, K::UInt64, false, false, nullptr},
    {"stBnMobileLoginUserCmd", "str", 5, K::Bytes, false, false, nullptr},
    {"stBnMobileLoginRetUserCmd", "str", 5, K::String, false, false, nullptr},
    {"stTencentLoginUserCmd", "str", 5, K::Bytes, false, false, nullptr},
    {"stUserInfoUserCmd", "charInfo", 5, K::Message, true, false, "SelectUserInfo"},
    {"SelectUserInfo", "interAccBindImei", 17, K::String, false, false, nullptr},
    {"stNewsItem", "faceId", 20, K::UInt32, false, false, nullptr},
    {"stChannelChatUserCmd", "realZoneName", 31, K::String, false, false, nullptr},
    {"stBiItem", "extra", 23, K::String, false, false, nullptr},
};

TEST(CoreGroupShapes, SisterFieldsKeepTheirOwnTagsAndKinds) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(std::string(s.record) + "." + s.field);
        const FieldDesc* found = Desc(s.record).findField(s.field);
        ASSERT_NE(found, nullptr);
        const FieldDesc& f = *found;
        EXPECT_EQ(f.tag, s.tag);
        EXPECT_EQ(f.kind, s.kind);
        EXPECT_EQ(f.repeated, s.repeated);
        EXPECT_EQ(f.packed, s.packed);
        if (s.element) {
            ASSERT_NE(f.message, nullptr);
            EXPECT_STREQ(f.message->name, s.element);
        } else {
            EXPECT_EQ(f.message, nullptr);
        }
    }
}

TEST(CoreGroupShapes, UnregisteredHeaderStructure) {
    const MessageDesc& nul = Desc("stNullUserCmd");
    EXPECT_FALSE(nul.registered());
    ASSERT_EQ(nul.fieldCount, 3u);
    for (const FieldDesc& f : nul.fieldList()) EXPECT_EQ(f.defaultNumber, 0u) << f.name;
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
    EXPECT_EQ(EncodeHex(troops), "");

    Record news = NewRecord("stNewsItem");
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(news.getString("param" + std::to_string(i)), "");
    EXPECT_EQ(EncodeHex(news), "");
}

}  // namespace
}  // namespace Zentho::proto::test
