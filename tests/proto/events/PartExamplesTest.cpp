// Bodies the protocol gives for single records of the guild, event and competition groups: flags and
// ids at their defaults are left out, 64-bit ids travel whole, sister records keep their own tag layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/proto/GoldenCase.h"

namespace Zentho::proto::test {
namespace {

// Builds single records through setters, compares their encoded hex bodies with fixed ones, and
// round-trips values that are easily damaged. The table drives the first test: a row holds a
// label, a record name, a lambda that fills the fresh record, and the body expected from it. Later
// tests build their own records, encode them and decode the bytes with the same descriptor, so
// they check values and not bytes. In a body, a key is tag * 8 + wire type, so 20 opens tag 4 as a
// varint.
const GoldenCase kCases[] = {
    {"soldier store fetch without a city", "c_BizActRqFetchSoldierStore",
     [](Record& r) {
         // Key 20 is tag 4 and 05 is the count. The zero cityId adds no bytes, so a reader cannot
         // tell an explicit 0 from a member that was never set.
         r.setUInt32("count", 5);
         r.setUInt32("cityId", 0);
     },
     "2005"},
    {"activity description of the sign-in kind", "bizActivityCommon",
     [](Record& r) {
         // An empty string is dropped like a zero number, which leaves only activityType at tag 2:
         // key 10, value 01.
         r.setString("name", "");
         r.setUInt32("activityType", 1);
     },
     "1001"},
    {"power-value claim of step 0", "c_BizActivityPowerValueGetAward",
     [](Record& r) { r.setUInt32("idx", 0); }, ""},
    {"first-charge claim of day 0", "c_BizActivityFirstChargeGetAward",
     [](Record& r) { r.setUInt32("day", 0); }, ""},
    {"recharge claim", "c_BizActivityReChargeGetAward", [](Record&) {}, ""},
    {"kings-army ranking request", "c_sBizActRqKingsArmyRankData", [](Record&) {}, ""},
    {"auction item without its item", "stAcutionItem", [](Record& r) { r.setUInt32("floorPrice", 1); },
     "0801"},
    {"auction item with an all-zero item", "stAcutionItem", [](Record& r) { r.mutableRecord("item"); },
     "2200"},
    {"ranking answer without places", "s_BizActRqFirstOccpyRank", [](Record& r) { r.setUInt32("size", 0); },
     ""},
    {"power-growth claim without a power value", "c_sBizActRqPowerGrowthPlanRwd",
     [](Record& r) {
         // Only idx reaches the wire, as 20 02; the explicit zero in powerVal vanishes.
         r.setUInt32("idx", 2);
         r.setUInt32("powerVal", 0);
     },
     "2002"},
    {"willing-heart choice", "c_sBizWillingHeartRewardChoseRwd",
     [](Record& r) {
         // The builder sets size by hand next to the list. The list goes out packed under key 2a
         // (tag 5, length-delimited) with a length in bytes, not elements: 1 is 01 and 300 is ac
         // 02, so the length is 3.
         r.setUInt32("size", 2);
         r.mutableNumbers("data") = {1, 300};
     },
     "20022a0301ac02"},
    {"willing-heart season choice", "c_sBizWillingHeartSeasonRewardChoseRwd",
     [](Record& r) {
         // Same values and same body as the row above, so a tag moved in just one of the two
         // records shows up here.
         r.setUInt32("size", 2);
         r.mutableNumbers("data") = {1, 300};
     },
     "20022a0301ac02"},
    {"willing-heart choice of nothing", "c_sBizWillingHeartRewardChoseRwd",
     [](Record& r) { r.setUInt32("size", 0); }, ""},
    {"exchange of entry 0", "c_sBizExchangeAward",
     [](Record& r) {
         // 22 is hex 16, giving 20 16, and num follows at tag 6 as 30 01. Index 0 is a real choice
         // here, yet it is left out like an unset member.
         r.setUInt32("activityType", 22);
         r.setUInt32("index", 0);
         r.setUInt32("num", 1);
     },
     "20163001"},
    {"lucky-wheel draw of gear 0", "c_sBizLuckyWheelDrawGet",
     [](Record& r) {
         r.setUInt32("activityType", 27);
         r.setUInt32("gear", 0);
     },
     "201b"},
    {"invite code of a 33-bit user", "c_BizActRqInviteReturnInputCode",
     [](Record& r) { r.setUInt64("inviteUserId", 4294967296ull); }, "208080808010"},
    {"value-pack one-click claim", "c_sBizActValuePackGetAwardOneClick",
     [](Record& r) { r.setUInt32("activityType", 56); }, "2038"},
    {"novice-pray request", "c_sReqGetNovicePrayData", [](Record& r) { r.setUInt32("activityType", 64); },
     "2040"},
    {"tower-defense reward ids", "s_cSendTowerDefenseRewardsData",
     [](Record& r) {
         r.setUInt32("size", 2);
         r.mutableNumbers("idList") = {1, 300};
     },
     "20022a0301ac02"},
    {"tower-defense rank item", "stTowerDefenseRankItem",
     [](Record& r) {
         // userId sits at tag 1 and rank at tag 3, hence 08 07 18 01.
         r.setUInt64("userId", 7);
         r.setUInt32("rank", 1);
     },
     "08071801"},
    {"idiom rank item, same values", "IdiomRankItem",
     [](Record& r) {
         // Here rank has tag 1 and userId tag 2, so rank goes out first although it is set last.
         r.setUInt64("userId", 7);
         r.setUInt32("rank", 1);
     },
     "08011007"},
    {"enemy attack removal", "stVBEnemyAtkDelItem",
     [](Record& r) {
         // The three members take tags 1, 2 and 3.
         r.setUInt64("guildId", 5);
         r.setUInt64("userId", 6);
         r.setUInt32("crewIdx", 2);
     },
     "080510061802"},
    {"enemy attack, same values", "stVBEnemyAtkItem",
     [](Record& r) {
         // The same three members sit at tags 1, 3 and 8, so this body cannot stand in for the one
         // above.
         r.setUInt64("guildId", 5);
         r.setUInt64("userId", 6);
         r.setUInt32("crewIdx", 2);
     },
     "080518064002"},
    {"auction goods answer", "s_cAuctionGoodsList",
     [](Record& r) {
         r.setUInt32("type", 2);
         r.setUInt64("guildId", 9);
     },
     "20022809"},
    {"auction goods request, same values", "c_sAuctionGoodsList",
     [](Record& r) {
         // Tags 4 and 5 are swapped against the answer above. Both members are varints, so reading
         // one record as the other would exchange type and guildId without a decode error.
         r.setUInt32("type", 2);
         r.setUInt64("guildId", 9);
     },
     "20092802"},
    {"negative hit-soil score", "HitSoilRankItem", [](Record& r) { r.setInt32("score", -5); },
     "38fbffffffffffffffff01"},
    {"hit-soil stop with a negative score", "c_sStopHitSoil",
     [](Record& r) {
         // Bit 40 lies in the sixth group of seven bits, so the id takes five 80 bytes and a final
         // 20.
         r.setUInt64("beautyThisId", 1ull << 40);
         r.setUInt32("costTime", 30);
         // Written as a subtraction because 2147483648 does not fit a 32-bit int. The value is
         // sign-extended to 64 bits before encoding, so it fills ten bytes.
         r.setInt32("hitScore", -2147483647 - 1);
     },
     "20808080808020281e3080808080f8ffffffff01"},
};

TEST(EventsPartExamples, EncodeToTheGivenBodiesAndBack) {
    for (const GoldenCase& c : kCases) ExpectGolden(c);
}

// Activity codes travel as bare uint32 values, so decoding must not reject or alter a code for
// lacking a name.
TEST(EventsPartExamples, ActivityCodesWithoutANameDecodeAsPlainNumbers) {
    for (uint32_t code : {10u, 32u, 33u, 1000u}) {
        SCOPED_TRACE(code);
        Record r = NewRecord("s_BizActivityClose");
        r.setUInt32("activityType", code);
        auto back = Decode(r.desc(), Encode(r));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getUInt32("activityType"), code);
    }
}

TEST(EventsPartExamples, SixtyFourBitMembersKeepTheirHighBits) {
    // Bits 63, 32 and 1 are set. Cutting the value to 32 bits would leave 2, and passing it
    // through a double would lose the lowest set bit.
    const uint64_t wide = 0x8000000100000002ull;
    struct Case {
        const char* record;
        const char* field;
    };
    const Case cases[] = {
        {"s_BizActRqFirstOccpyRank", "time"}, {"stBizFirstOccpyRankItem", "time"},
        {"stKingsArmyRankItem", "guildId"},   {"stAttCityRankItem", "guildId"},
        {"c_sAuctionGoodsList", "guildId"},   {"stCrossPvpSecretInfo", "secretThisId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Record r = NewRecord(c.record);
        r.setUInt64(c.field, wide);
        auto back = Decode(r.desc(), Encode(r));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getUInt64(c.field), wide);
    }
}

// Checks the sign one level down, where the score is encoded inside a sub-message of another
// record.
TEST(EventsPartExamples, NegativeScoresSurviveInSignedMembers) {
    Record item = NewRecord("HitSoilRankItem");
    item.setInt32("score", -1);
    Record result = NewRecord("s_cSendHitSoilResultData");
    // mutableRecord makes the sub-message present, and the assignment then replaces its content
    // with the item.
    result.mutableRecord("lastData") = item;
    auto back = Decode(result.desc(), Encode(result));
    ASSERT_TRUE(back);
    // getRecord gives null for an absent sub-message, so this must hold before the pointer is used
    // below.
    ASSERT_NE(back->getRecord("lastData"), nullptr);
    EXPECT_EQ(back->getRecord("lastData")->getInt32("score"), -1);
}

}  // namespace
}  // namespace Zentho::proto::test
