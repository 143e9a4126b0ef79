// The crew-editing commands the six competition modes each carry in their own group: one operation keeps
// its member names, tags and types in every mode, apart from the few spellings and types that differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {
namespace {

// Bit 40 lies above the range of a uint32, and the low part is not zero. An id cut to 32 bits
// would come back as 3, so a lost upper half shows up as a wrong value.
const uint64_t kWideId = (1ull << 40) + 3;

TEST(CrewEditing, InstanceIdsAtTag6KeepTheirHighBitsExceptCross12sHeroId) {
    const char* takeOnHero[] = {"c_sVoyageBattleTakeOnHero", "c_sThroughTakeOnHero", "c_sCrossPvpTakeOnHero",
                                "c_sCrossMineWarTakeOnHero"};
    for (const char* name : takeOnHero) {
        SCOPED_TRACE(name);
        Record r = NewRecord(name);
        r.setUInt32("crewIdx", 1);
        r.setUInt32("pos", 2);
        r.setUInt64("thisId", kWideId);
        // The body reads as 20 01 for tag 4, 28 02 for tag 5 and 30 for tag 6, followed by the id
        // in six bytes. 83 carries the low 3, the four 80 bytes are empty groups of seven bits,
        // and 20 in the sixth group is bit 5 * 7 + 5 = 40.
        EXPECT_EQ(EncodeHex(r), "2001280230838080808020");
        auto back = DecodeHex(name, "2001280230838080808020");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getUInt64("thisId"), kWideId);
    }
    // The Cross12 mode names its hero by a uint32 id: the same tag 6 holds no instance id there.
    const MessageDesc& cross12 = Desc("c_sCross12PvpTakeOnHero");
    // findTag may return null, and the next two lines dereference its result.
    ASSERT_NE(cross12.findTag(6), nullptr);
    EXPECT_STREQ(cross12.findTag(6)->name, "heroId");
    EXPECT_EQ(cross12.findTag(6)->kind, FieldKind::UInt32);
    auto small = DecodeHex("c_sCross12PvpTakeOnHero", "3007");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->getUInt32("heroId"), 7u);
    DecodeError err = DecodeError::None;
    // These are the same six id bytes as above, now sent to a uint32 field. The decoder has to
    // refuse them with UInt32Overflow; cutting the value would silently yield hero 3.
    EXPECT_FALSE(DecodeHex("c_sCross12PvpTakeOnHero", "30838080808020", &err));
    EXPECT_EQ(err, DecodeError::UInt32Overflow);
}

TEST(CrewEditing, BeautyAndSecretInstanceIdsAreSixtyFourBitsInEveryMode) {
    struct Case {
        const char* record;
        const char* field;
        uint32_t tag;
    };
    // The candidacy row has its id at tag 4 and the other beauty rows at tag 5, since that command
    // has no crew index ahead of it. The secret commands carry one more field before the id, which
    // moves it to tag 6.
    const Case cases[] = {
        {"c_sCandidacyMatchBeautyFollowCrew", "thisId", 4},
        {"c_sVoyageBattleBeautyFollowCrew", "thisId", 5},
        {"c_sThroughBeautyFollowCrew", "thisId", 5},
        {"c_sCrossPvpBeautyFollowCrew", "thisId", 5},
        {"c_sCrossMineWarBeautyFollowCrew", "thisId", 5},
        {"c_sCross12PvpBeautyFollowCrew", "thisId", 5},
        {"c_sVoyageCrewPutOnSecret", "secretThisId", 6},
        {"c_sThroughCrewPutOnSecret", "secretThisId", 6},
        {"c_sCrossPvpCrewPutOnSecret", "secretThisId", 6},
        {"c_sCrossMineWarCrewPutOnSecret", "secretThisId", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const FieldDesc* f = Desc(c.record).findTag(c.tag);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->name, c.field);
        Record r = NewRecord(c.record);
        r.setUInt64(c.field, kWideId);
        // Decoding goes through the record's own descriptor, so both directions use the same field
        // table; the kind is tested by the wide value, which a uint32 field could not hold.
        auto back = Decode(r.desc(), Encode(r));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getUInt64(c.field), kWideId);
    }
}

TEST(CrewEditing, CrewExchangesUseCrewInxWhileSwapsUseCrewIdx) {
    struct Case {
        const char* record;
        const char* first;
        const char* second;
        const char* other;  // the spelling this command does not have
    };
    const Case cases[] = {
        {"c_sThroughExchangeCrew", "crewInx1", "crewInx2", "crewIdx1"},
        {"c_sCrossPvpExchangeCrew", "crewInx1", "crewInx2", "crewIdx1"},
        {"c_sCrossMineWarExchangeCrew", "crewInx1", "crewInx2", "crewIdx1"},
        {"c_sCross12PvpExchangeCrew", "crewInx1", "crewInx2", "crewIdx1"},
        {"c_sVoyageBattleBeautyExchangeCrew", "crewInx1", "crewInx2", "crewIdx1"},
        {"c_sCross12PvpBeautyExchangeCrew", "crewInx1", "crewInx2", "crewIdx1"},
        {"c_sVbCrewSecretSwapWholeCrew", "crewIdx1", "crewIdx2", "crewInx1"},
        {"c_sCrossMineWarCrewSecretSwapWholeCrew", "crewIdx1", "crewIdx2", "crewInx1"},
        {"c_sThroughExchangeHero", "crewIdx1", "crewIdx2", "crewInx1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Record r = NewRecord(c.record);
        r.setUInt32(c.first, 1);
        r.setUInt32(c.second, 2);
        EXPECT_EQ(r.field(c.first).tag, 4u);
        // field() throws for a name the record does not have, which proves that the other spelling
        // is absent and not merely unused.
        EXPECT_THROW(r.field(c.other), std::out_of_range);
        const std::string hex = EncodeHex(r);
        // 20 01 is the first index at tag 4 in both forms. The second index follows as 28 02 at
        // tag 5 or as 30 02 at tag 6.
        EXPECT_TRUE(hex == "20012802" || hex == "20013002") << hex;  // hero exchange puts crewIdx2 at tag 6
    }
}

TEST(CrewEditing, BracketAndCandidacyCommandsWithoutACrewCarryOnlyTheirHeader) {
    const char* headerOnly[] = {
        "c_sCrossPvpBeginEditCrews",          "c_sCrossMineWarBeginEditCrews",
        "c_sCross12PvpBeginEditCrews",        "c_sCrossPvpConfirmCrews",
        "c_sCrossMineWarConfirmCrew",         "c_sCross12PvpConfirmCrews",
        "c_sConfirmTroopInCandidacyMatch",    "c_sReqCandidacyMatchTakeOffSoldierToken",
        "c_sCandidacyMatchBeautyDisboardCrew"};
    for (const char* name : headerOnly) {
        SCOPED_TRACE(name);
        // Three is the size of the common header, so any member added to one of these commands
        // breaks the check.
        EXPECT_EQ(Desc(name).fieldCount, 3u);
        EXPECT_EQ(EncodeHex(NewRecord(name)), "");
    }
    // The candidacy match edits its one troop: tag 4 is what follows the crew index in the other modes.
    Record token = NewRecord("c_sReqCandidacyMatchPutOnSoldierToken");
    token.setUInt32("soldierTokenId", 9);
    // The value is 9 in both bodies and only the key differs: 20 is tag 4 here, and 28 below is
    // tag 5, behind crewIdx.
    EXPECT_EQ(EncodeHex(token), "2009");
    EXPECT_THROW(token.field("crewIdx"), std::out_of_range);
    Record other = NewRecord("c_sCrossPvpPutOnSoldierToken");
    other.setUInt32("soldierTokenId", 9);
    EXPECT_EQ(EncodeHex(other), "2809");
}

}  // namespace
}  // namespace Zentho::proto::test
