// The value sets of the account, player, economy and social share: every set with its size and its first
// and last constant in declaration order, and the gaps and repeated values the protocol relies on.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "proto/ValueSets.h"
#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {
namespace {

// Holds one constant without its set name, which serves as the map key in SetsByName.
struct Constant {
    std::string name;
    int32_t value;
};

// Constants of each set in the catalogue's order.
std::map<std::string, std::vector<Constant>> SetsByName() {
    std::map<std::string, std::vector<Constant>> sets;
    // The first constant of a set creates its list through operator[], and push_back keeps
    // catalogue order inside the list. The checks on the first and last constant depend on that
    // order; the map sorts only the set names.
    for (const ValueConst& v : Catalogue().values) sets[v.set].push_back({v.name, v.value});
    return sets;
}

// Searches by exact name from the front, so the first match wins. The list is expected to hold the
// name; a miss counts as a test failure and is not a normal answer.
int32_t ValueOf(const std::vector<Constant>& set, const std::string& name) {
    for (const Constant& c : set)
        if (c.name == name) return c.value;
    // ADD_FAILURE records the miss and lets the function carry on, which is needed here because
    // gtest's ASSERT macros return without a value and so do not compile in a function returning
    // int32_t. The -1 equals none of the values expected in this file, so the caller's comparison
    // fails as well.
    ADD_FAILURE() << "no constant " << name;
    return -1;
}

// An empty list gives false. Callers that expect false must therefore spell the set name exactly
// as the catalogue does, since sets[name] creates an empty list for a name it does not hold.
bool HasValue(const std::vector<Constant>& set, int32_t value) {
    for (const Constant& c : set)
        if (c.value == value) return true;
    return false;
}

// The count is the number of constants and need not equal the width of the value range. A run
// without holes or repeats gives last - first + 1, as 26 - 8 + 1 = 19 for enumUserSetting. A hole
// lowers the count and a repeated value raises it: eQuantityType has 7 constants between 0 and 5.
struct SetShape {
    const char* set;
    size_t count;
    const char* firstName;
    int32_t firstValue;
    const char* lastName;
    int32_t lastValue;
};

// Rows are looked up by set name, so their order in this table is free, while the first and last
// constant follow the order inside the set. A set with a single constant names it twice, as
// enumMoneyChangeReason does. Appending a constant to a set changes both the count and the last
// name and value of its row.
const SetShape kSets[] = {
    {"ATTAINMENT_SCORE_TYPE", 79, "AST_ACCUMULETE_KILL", 1, "AST_TOWERDEFENSE_LEVEL", 1037},
    {"ArmyType", 9, "AT_None", 0, "AT_END", 8},
    {"AwardType", 16, "atResource", 0, "atMinBing", 15},
    {"BiEventType", 2, "BET_UNKNOWN", 0, "BET_RECHARGE_SUC", 1},
    {"BinaryArchiveType", 10, "BINARY_OBJECT", 0, "BINARY_MAX", 9},
    {"BroadcastType", 43, "BT_RECRUIT_HERO", 1, "BT_ACTIVITY_PICK_PEACH", 44},
    {"CarBuildingOpType", 4, "CBOT_BEGIN", 1, "CBOT_GET", 4},
    {"ChangeNameNotify", 2, "NOT_NEED_TO_NOTIFY", 0, "NEED_TO_NOTIFY", 1},
    {"ChangeNameResult", 10, "CNR_Succ", 0, "CNR_Had_Changed", 9},
    {"ChatChannelType", 14, "CCT_DEFAULT", 0, "CCT_SEASON_NEW", 13},
    {"ChatMsgType", 10, "CMT_TEXT", 1, "CMT_NEWS", 10},
    {"chargeMoneyType", 2, "E_CHARGE_MONEY_TYPE_COMMON", 0, "E_CHARGE_MONEY_TYPE_ASSIGN_MONEY", 1},
    {"CommonStatusType", 4, "CST_CANNOTDO", 0, "CST_DONE", 3},
    {"ConnectState", 2, "state_none", 0, "state_maintain", 1},
    {"_COUNTRY_", 4, "COUNTRY_NONE", 0, "COUNTRY_3", 3},
    {"CreateChannelType", 3, "cctDefault", 0, "cctIOS", 2},
    {"CurrencyType", 28, "CT_CHARGE", 1, "CT_END", 28},
    {"DAILY_TASK_TYPE", 27, "DTT_DRAFT_CNT", 1, "DTT_BEAUTY_MUTUAL_TIME", 27},
    {"DAILY_TASK_UNLOCK_TYPE", 5, "DTUT_NO_NEED", 0, "DTUT_FIN_SUPREMACY", 4},
    {"eAdditionKvType", 7, "AKT_None", 0, "AKT_ArmyRule", 6},
    {"eBuldingType", 34, "EBT_None", 0, "EBT_Max", 33},
    {"eCrewProp", 13, "CrewProp_None", 0, "CrewProp_Max", 14},
    {"eCrewState", 34, "CrewState_None", 0, "CrewState_Max", 33},
    {"eLimitTimeGiftTriggerType", 3, "LTGTT_FIN_NEW_GOLD_PACK", 1, "LTGTT_AWARD_HERO", 3},
    {"eMobileBuySourceType", 24, "E_MOBILE_BUY_NONE", 0, "E_MOBILE_BUY_ANIMALPLAN_GIFT", 23},
    {"eMobileChargePdtType", 3, "MCPT_None", 0, "MCPT_Give", 2},
    {"eNewbieProtectType", 20, "NPT_None", 0, "NPT_End", 19},
    {"enumCrossActType", 2, "CAT_NONE", 0, "CAT_MAX", 1},
    {"enumKickOutReason", 3, "KICK_REPEATLOGIN", 0, "KICK_HACK", 2},
    {"enumMailState", 5, "MAILSTATE_NONE", 0, "MAILSTATE_MAX", 4},
    {"enumMailType", 5, "MAILTYPE_NONE", 0, "MAILTYPE_MAX", 4},
    {"enumMoneyChangeReason", 1, "MONEYCHANGE_GM_REDUCE", 0, "MONEYCHANGE_GM_REDUCE", 0},
    {"enumUserSetting", 19, "USER_SETTING_TEAM", 8, "USER_SETTING_EFFECT", 26},
    {"eOfficeCaseStage", 3, "EOCS_CASE_STAGE1", 1, "EOCS_CASE_STAGE3", 3},
    {"eQQDwkPropType", 10, "QQDWKPT_Unknow", 0, "QQDWKPT_Max", 9},
    {"eQuantityType", 7, "QT_NONE", 0, "QT_MAX", 5},
    {"eResType", 10, "ResType_None", 0, "ResType_Max", 9},
    {"eRoleEventTriggerType", 3, "ERETT_UNKNOWN", 0, "ERETT_MAX", 2},
    {"eUserInfoQueryType", 3, "EUIQT_NONE", 0, "EUIQT_EXTRA", 2},
    {"eUserIntPropId", 4, "UIPI_None", 0, "UIPI_Max", 3},
    {"EventTipsType", 7, "ETT_CITY_UPGRADE_DONE", 1, "ETT_VOYAGE_BATTLE_FAILED", 7},
    {"ForgeEquipType", 2, "FET_WEAPON", 1, "FET_ARMOR", 2},
    {"FriendOpType", 5, "FOT_APPLY_FRIEND", 1, "FOT_GET_DETAIL", 5},
    {"FriendType", 3, "FT_FRIEND", 1, "FT_RECENTLY", 4},
    {"GenderType", 2, "GT_Male", 1, "GT_Female", 2},
    {"GroupOpType", 5, "GOT_DISBAND", 1, "GOT_EDIT_MEM", 5},
    {"GUILD_TASK_SCORE_TYPE", 2, "GTST_OCCUPY_LV_CITY", 1, "GTST_MAIN_MOVE_RESLAND", 2},
    {"HyperLinkParamType", 3, "HLPT_NONE", 0, "HLPT_MAX", 2},
    {"LanguageType", 9, "LT_Simplified_Chinese", 1, "LT_MAX", 128},
    {"LOGINRESULT", 38, "LOGIN_RETURN_UNKNOWN", 0, "LOGIN_RETURN_WEAPON_NAM_INCLUDE_NUM", 41},
    {"NpcQuestStatus", 3, "NPC_NONE", 0, "NPC_DOING", 2},
    {"ObjEquipCat", 4, "EC_WEAPON", 1, "EC_TREASURE", 4},
    {"ObjMaterialCat", 2, "MC_MATERIAL", 1, "MC_BLUEPRINT", 2},
    {"ObjNormalCat", 1, "NC_NORMAL", 1, "NC_NORMAL", 1},
    {"OpenActivityMailType", 3, "OPEN_ACTIVITY_MAIL_ZONE", 1, "OPEN_ACTIVITY_MAIL_NATURAL", 3},
    {"PackType", 4, "PT_EQUIP", 1, "PT_SKILL", 4},
    {"SCENETYPE", 5, "SCENE_TYPE_UNKOWN", 0, "SCENE_LOCAL_DUP", 4},
    {"SendObjectDataReason", 7, "SODR_INIT", 1, "SODR_NOQUICK_UPDATE", 7},
    {"SUPREMACY_SCORE_TYPE", 13, "SST_OCCUPY_LAND", 1, "SST_KILL_PIRATE", 13},
    {"TroopsKind", 19, "tkWanJiaBuDui", 1, "tkBetrayCampStayCrew", 19},
    {"USTATE", 2, "USTATE_DEATH", 0, "MAX_STATE", 1},
    {"UTF8StrType", 14, "UTF8_USER_NAME", 0, "UTF8_MINE_MSG", 13},
    {"VisitResultType", 9, "VRT_Succ", 1, "VRT_AddHeroFailed", 9},
    {"VisitRewardType", 3, "VRT_HERO", 1, "VRT_EQUIP", 3},
    {"TASK_SCORE_TYPE", 65, "TST_MAIN_CHAPTER", 0, "TST_ANIMAL_GET_EGG", 64},
    {"NEWS_EVENT_TYPE", 43, "NET_LAND_FIRST_OCCUPY_5", 1, "NET_WIPE_OUT_VAGRANT_ARMY", 43},
    {"enumShenTongType", 45, "ST_BASIC_LEVEL", 0, "ST_NUM", 44},
    {"ObjNoramlSubCat", 41, "NSC_CURRENCY", 1, "NSC_DRAFT_GIFT", 41},
    {"eAfEventType", 80, "EAET_UNKNOWN", 0, "EAET_MAX", 142},
    {"eNotifyMoneyChange", 287, "ENMC_DEFAULT", 0, "ENMC_BARRACK_REMOULD_COST", 296},
};

TEST(CoreValueSets, EverySetHasItsConstantsInDeclarationOrder) {
    const auto sets = SetsByName();
    for (const SetShape& s : kSets) {
        SCOPED_TRACE(s.set);
        auto it = sets.find(s.set);
        // Stops the test before the iterator is dereferenced, as find returns end() for a set the
        // catalogue lacks.
        ASSERT_NE(it, sets.end());
        const auto& cs = it->second;
        // No row has a count of 0, so once this holds the list has at least one element and
        // front() and back() are valid.
        ASSERT_EQ(cs.size(), s.count);
        EXPECT_EQ(cs.front().name, s.firstName);
        EXPECT_EQ(cs.front().value, s.firstValue);
        EXPECT_EQ(cs.back().name, s.lastName);
        EXPECT_EQ(cs.back().value, s.lastValue);
        // The comparison allows equal neighbours because a set may give one value two names, such
        // as QT_ORANGE and QT_MAX, both 5. A constant that drops below its predecessor fails and
        // is named in the message.
        for (size_t i = 1; i < cs.size(); ++i) EXPECT_LE(cs[i - 1].value, cs[i].value) << cs[i].name;
    }
}

TEST(CoreValueSets, RepeatedValuesAndGapsAreKept) {
    // Not const, because the lookups below use operator[], which may insert.
    auto sets = SetsByName();
    EXPECT_EQ(ValueOf(sets["eQuantityType"], "QT_MAX"), 5);
    EXPECT_EQ(ValueOf(sets["eQuantityType"], "QT_ORANGE"), 5);
    EXPECT_EQ(ValueOf(sets["LanguageType"], "LT_MAX"), 128);
    EXPECT_EQ(ValueOf(sets["LanguageType"], "LT_English1"), 128);
    EXPECT_EQ(ValueOf(sets["eAfEventType"], "EAET_MAX"), 142);
    EXPECT_EQ(ValueOf(sets["eAfEventType"], "EAET_DAILY_DUNGEON3"), 142);
    EXPECT_EQ(ValueOf(sets["eAfEventType"], "EAET_LEVEL_INVEST1"), 111);
    EXPECT_EQ(ValueOf(sets["eAfEventType"], "EAET_INGOTS_END"), 44);
    EXPECT_EQ(ValueOf(sets["eNotifyMoneyChange"], "ENMC_HERO_FORGET_SKILL_GET"), 22);
    EXPECT_EQ(ValueOf(sets["eNotifyMoneyChange"], "ENMC_THREE_RETAIN_GET_AWARD"), 178);
    EXPECT_EQ(ValueOf(sets["eNotifyMoneyChange"], "ENMC_CAMP_BUY_CAMPITEM_COST"), 267);
    EXPECT_EQ(ValueOf(sets["ChatChannelType"], "CCT_WORLD"), 2);
    EXPECT_EQ(ValueOf(sets["_COUNTRY_"], "COUNTRY_3"), 3);

    // LOGINRESULT runs from 0 to 41, which is 42 values; without these four that leaves the 38
    // constants of its row in kSets.
    for (int32_t v = 29; v <= 32; ++v) EXPECT_FALSE(HasValue(sets["LOGINRESULT"], v)) << v;
    // From 0 to 14 there are 15 values, and leaving out 1 and 2 gives the 13 constants listed for
    // eCrewProp.
    EXPECT_FALSE(HasValue(sets["eCrewProp"], 1));
    EXPECT_FALSE(HasValue(sets["eCrewProp"], 2));
    EXPECT_FALSE(HasValue(sets["FriendType"], 3));
    EXPECT_FALSE(HasValue(sets["BroadcastType"], 32));
    // The set falls into two blocks with nothing between 42 and 1001. With 1 as first and 1037 as
    // last value, the blocks offer 42 + 37 = 79 values, which is the count in kSets.
    for (const Constant& c : sets["ATTAINMENT_SCORE_TYPE"])
        EXPECT_TRUE(c.value <= 42 || c.value >= 1001) << c.name;
    // value & (value - 1) clears the lowest set bit, so it is 0 for a power of two: 128 & 127 is
    // 0, while 3 & 2 is 2 and would fail. These constants can thus be combined as bits.
    for (const Constant& c : sets["LanguageType"]) EXPECT_EQ(c.value & (c.value - 1), 0) << c.name;
}

// Some sets have no constant for 0, CurrencyType for one, which starts at 1. For the sets listed
// here 0 is a real choice, and an unset field reads the same as one set to it.
TEST(CoreValueSets, ZeroValuedConstantsExist) {
    auto sets = SetsByName();
    const std::pair<const char*, const char*> zeros[] = {
        {"ArmyType", "AT_None"},
        {"AwardType", "atResource"},
        {"BiEventType", "BET_UNKNOWN"},
        {"BinaryArchiveType", "BINARY_OBJECT"},
        {"ChangeNameNotify", "NOT_NEED_TO_NOTIFY"},
        {"ChangeNameResult", "CNR_Succ"},
        {"ChatChannelType", "CCT_DEFAULT"},
    };
    for (const auto& [set, name] : zeros) EXPECT_EQ(ValueOf(sets[set], name), 0) << set;
    // A field carrying such a value is at its default and so not on the wire.
    Record chat = NewRecord("s_cSendOneChannelChatMsg");
    chat.setUInt32("channelType", 0);
    EXPECT_EQ(EncodeHex(chat), "");
}

// The ProtoCmd constants are fixed when the test is compiled, while the other tests read the
// catalogue at run time. Repeating values from kSets here, such as 44, 1037 and 296, ties the two
// together.
TEST(CoreValueSets, GeneratedConstantsCarryTheSameValues) {
    EXPECT_EQ(ProtoCmd::ChatChannelType::CCT_WORLD, 2);
    EXPECT_EQ(ProtoCmd::ChatMsgType::CMT_NEWS, 10);
    EXPECT_EQ(ProtoCmd::BroadcastType::BT_ACTIVITY_PICK_PEACH, 44);
    EXPECT_EQ(ProtoCmd::ATTAINMENT_SCORE_TYPE::AST_TOWERDEFENSE_LEVEL, 1037);
    EXPECT_EQ(ProtoCmd::eNotifyMoneyChange::ENMC_BARRACK_REMOULD_COST, 296);
    EXPECT_EQ(ProtoCmd::eQuantityType::QT_MAX, ProtoCmd::eQuantityType::QT_ORANGE);
    EXPECT_EQ(ProtoCmd::LOGINRESULT::LOGIN_RETURN_WEAPON_NAM_INCLUDE_NUM, 41);
    // A set whose name C++ reserves gets a prefix on the C++ side only.
    EXPECT_EQ(ProtoCmd::k_COUNTRY_::COUNTRY_3, 3);
    // The catalogue is searched by the schema's own spelling, without the k that the C++ name
    // carries.
    EXPECT_EQ(SetsByName().count("_COUNTRY_"), 1u);
}

}  // namespace
}  // namespace Zentho::proto::test
