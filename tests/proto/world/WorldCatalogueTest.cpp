// Schema-driven checks over every record of the world, troop, hero and war groups: registration under
// its key, the header and tag rules, the constructor state and the empty body.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "proto/ValueSets.h"
#include "tests/proto/CatalogueTestKit.h"

namespace Zentho::proto::test {
namespace {

// Every count comes from tests/proto/catalogue_keys.txt: adding a record is a .proto edit and a list line.
TEST(WorldCatalogue, EachGroupRegistersItsMessagesFromItsOwnFile) {
    const auto listed = ListedGroups("world");
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(TallyGroups("world"), listed);
    EXPECT_EQ(RecordsIn("world").size(), DeclaredRecords("world"));
}

TEST(WorldCatalogue, EveryListedKeyOfTheWorldGroupsResolvesToItsClass) {
    const auto listed = ListedGroups("world");
    EXPECT_EQ(ExpectListedKeysResolve("world", listed), ListedCount(listed));
}

TEST(WorldCatalogue, MessagesOpenWithTheHeaderAndNumberTheirFieldsWithoutGaps) {
    for (const MessageDesc* d : RecordsIn("world")) ExpectSchemaRules(*d);
}

TEST(WorldCatalogue, NewMessageHoldsItsKeyAndEncodesToAnEmptyBody) {
    for (const MessageDesc* d : MessagesIn("world")) ExpectFreshRecord(*d);
}

TEST(WorldCatalogue, NewStructureIsEmptyAndStartsWithoutSubRecords) {
    for (const MessageDesc* d : RecordsIn("world"))
        if (!d->registered()) ExpectFreshRecord(*d);
}

TEST(WorldCatalogue, ChangedHeaderIsWrittenAndItsDefaultLeftOutAgain) {
    Record r = NewRecord("stMapLineInfoUserCmd");
    r.setUInt32("byCmd", 7);
    EXPECT_EQ(EncodeHex(r), "0807");
    r.setUInt32("byCmd", 5);
    r.setUInt32("byParam", 1);
    EXPECT_EQ(EncodeHex(r), "1001");
    r.setUInt32("byParam", 101);
    EXPECT_EQ(EncodeHex(r), "");
}

TEST(WorldCatalogue, RegistryAnswersNothingForTheHolesOfTheWorldGroups) {
    struct Hole {
        uint32_t byCmd, byParam;
    };
    // Group 5 leaves 32 to 69 and 71 to 100 unused; 36/6, 49/25 and 52/20 are holes; 64 skips 20.
    for (Hole h : {Hole{5, 32}, Hole{5, 69}, Hole{5, 71}, Hole{5, 100}, Hole{5, 102}, Hole{36, 6},
                   Hole{49, 25}, Hole{52, 20}, Hole{64, 20}, Hole{64, 23}, Hole{6, 0}, Hole{27, 1}})
        EXPECT_EQ(Cmd::CommandFactory::getType(h.byCmd, h.byParam), nullptr) << h.byCmd << "/" << h.byParam;
}

// C++ reserves a leading underscore before a capital, so only the C++ constant takes a prefix.
static_assert(ProtoCmd::MoveDirType::k_DIR_UP == 0);
static_assert(ProtoCmd::MoveDirType::k_DIR_RIGHTUP == ProtoCmd::MoveDirType::k_DIR_UPRIGHT);
static_assert(ProtoCmd::MoveDirType::k_DIR_WRONG == 8);
static_assert(ProtoCmd::HeroStatusType::HST_MAX == ProtoCmd::HeroStatusType::HST_DISPATCH);
static_assert(ProtoCmd::eCrewFindPathOpType::CFPOT_Gather == 24);

TEST(WorldValueSets, ConstantsKeepTheirSpellingAndSharedValues) {
    ExpectConstants({
        {"MoveDirType", "_DIR_UP", 0},
        {"MoveDirType", "_DIR_UPRIGHT", 1},
        {"MoveDirType", "_DIR_RIGHTUP", 1},
        {"MoveDirType", "_DIR_DOWNLEFT", 5},
        {"MoveDirType", "_DIR_LEFTDOWN", 5},
        {"MoveDirType", "_DIR_UPLEFT", 7},
        {"MoveDirType", "_DIR_WRONG", 8},
        {"eCrewMoveState", "CrewMOve_Max", 4},
        {"HeroStatusType", "HST_DISPATCH", 4},
        {"HeroStatusType", "HST_MAX", 4},
        {"eManorSearchResType", "EMSRT_MAX", 8},
        {"eManorSearchResType", "EMSRT_Food", 8},
        {"KaiHuangReportItemType", "KHRTT_LeastSoliderDied", 3},
        {"enumMapSetting", "MAP_SETTING_CROSSSERVER", 32768},
        {"enumMapSetting", "MAP_SETTING_UNIONSERVER", 65536},
        {"eHeroReduceStaminaReason", "HRSR_APPOINT", 51},
        {"SpecialReportType", "srtBurnBuildOrRes", 19},
        {"ReportAdditionType", "ratArmyRule", 0},
        {"ARMY_RULE_PK_TYPE", "ARPT_SUMMON_SOLDIER_CNT", 11},
        {"eCrewFindPathOpType", "CFPOT_Max", 25},
    });
}

}  // namespace
}  // namespace Zentho::proto::test
