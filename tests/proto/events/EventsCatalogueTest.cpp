// Schema-driven checks over every record of the guild, event and competition groups: registration under
// the listed key, the header and tag rules, the constructor state, the empty body, a full round trip of
// every record, and libprotobuf as the oracle over the catalogue's descriptor set.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/proto/CatalogueTestKit.h"

namespace Zentho::proto::test {
namespace {

// Every count comes from tests/proto/catalogue_keys.txt: adding a record is a .proto edit and a list line.
TEST(EventsCatalogue, EachGroupRegistersItsMessagesFromItsOwnFile) {
    const auto listed = ListedGroups("events");
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(TallyGroups("events"), listed);
    EXPECT_EQ(RecordsIn("events").size(), DeclaredRecords("events"));
}

TEST(EventsCatalogue, EveryListedKeyOfTheseGroupsResolvesToItsClass) {
    const auto listed = ListedGroups("events");
    EXPECT_EQ(ExpectListedKeysResolve("events", listed), ListedCount(listed));
}

TEST(EventsCatalogue, RecordsNumberTheirFieldsWithoutGapsAfterTheHeader) {
    for (const MessageDesc* d : RecordsIn("events")) ExpectSchemaRules(*d);
}

TEST(EventsCatalogue, NewRecordEncodesToAnEmptyBodyAndAnEmptyBodyDecodesToIt) {
    for (const MessageDesc* d : RecordsIn("events")) ExpectFreshRecord(*d);
}

TEST(EventsCatalogue, EveryRecordSurvivesARoundTripWithEveryFieldSet) {
    uint64_t seed = 7;
    for (const MessageDesc* d : RecordsIn("events")) {
        Record r(*d);
        Fill(r, seed++, 3);
        ExpectRoundTrip(r);
    }
}

// Both directions: libprotobuf parses our bodies to the same values, and we read its bodies back.
TEST(EventsOracle, LibprotobufAndOurCodecAgreeOnEveryRecordOfEveryGroup) {
    // the group files and the shared one
    EXPECT_EQ(ExpectOracleAgreesOnFolder("events", 1), ListedGroups("events").size() + 1);
}

TEST(EventsOracle, BothSidesReadUnpackedListsEmptyPackedListsAndUnknownFields) {
    Oracle& oracle = SharedOracle();
    ASSERT_TRUE(oracle.ok());
    // s_cSendOwnedCentrayCityList: 4 size, 5 data packed. Unpacked 1, empty packed, unpacked 2, tag 100.
    auto ours = ExpectBothSidesRead(oracle, "s_cSendOwnedCentrayCityList", Hex("2801 2a00 2802 a00605"));
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->getNumbers("data"), (std::vector<uint64_t>{1, 2}));
}

TEST(EventsValueSets, ConstantsKeepTheirSpellingAndValues) {
    ExpectConstants({
        {"enBizActivityType", "batNull", 0},
        {"enBizActivityType", "batSpectacle", 9},
        {"enBizActivityType", "batSoldierTokenAnnounce", 11},
        {"enBizActivityType", "valuePack", 48},
        {"enBizActivityType", "batValuePack", 56},
        {"enBizActivityType", "batPichPeach", 71},
        {"enBizActivityType", "batAttackFudi", 72},
        {"enBizActivityStatus", "basClose", 2},
        {"GuildRedEnvelopeMoneyShareType", "GERMST_Random", 2},
        {"GUILD_OFFICIAL", "GO_CAIREN", 20},
        {"eCross12SelectTyte", "ECST_BEAUTY", 4},
        {"activityTimeStatus", "ATS_CLOSS", 0},
        {"eSendTroopDataReason", "STDR_TakeOffBeauty", 11},
        {"GetVBCrewListReason", "GVBCLR_EDIT", 2},
        {"PairGameModeType", "PGMT_PAIR_MASTER", 2},
        {"CULTIVATION_PLAN_TYPE", "CPT_HERO_UPDATE", 1},
    });
    // 70 activity kinds; 10, 32 and 33 carry no name.
    std::set<int32_t> kinds;
    for (const ValueConst& v : Catalogue().values)
        if (std::string_view(v.set) == "enBizActivityType") kinds.insert(v.value);
    EXPECT_EQ(kinds.size(), 70u);
    for (int32_t hole : {10, 32, 33}) EXPECT_FALSE(kinds.contains(hole)) << hole;
}

}  // namespace
}  // namespace Zentho::proto::test
