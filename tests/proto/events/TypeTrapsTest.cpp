// Places in the guild, event and competition groups where a record breaks the pattern of its sisters:
// a member at another tag, of another kind, spelt otherwise, or one record's body read as another's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/proto/CatalogueTestKit.h"

namespace Zentho::proto::test {
namespace {

// Guards the spots where similar records differ, so that a layout copied from a sister record
// fails a test. It first checks single members against the schema, then looks up keys on both
// sides of gaps in the registry. After that it reads one crew record's body with the other's
// descriptor, in both directions, and finally pins a few bodies with large tags, nesting, negative
// numbers or multi-byte text. The cross-reading relies on the two crew layouts agreeing on their
// shared tags and on unknown fields being kept.
TEST(EventsTypeTraps, MembersSitAtTheirOwnTagsWithTheirOwnKinds) {
    // Members are looked up by their exact text, so odd spellings and capitals such as repotType
    // or Role are part of the contract. Look for contrasts between rows: rank is a string in two
    // records and a uint32 in a third, and shipStartMoveTime moves from tag 7 to tag 6 between the
    // send and update records.
    const FieldShape cases[] = {
        {"stBizPowerValueRankItem", "rank", 2, FieldKind::String, false},
        {"stBizCaptureRankAwardItem", "rank", 3, FieldKind::String, false},
        {"stBizCaptureRankItem", "rank", 1, FieldKind::UInt32, false},
        {"stAmassFortunesRecordItem", "recordTime", 1, FieldKind::UInt32, false},
        {"stLuckyWheelRecordItem", "recordTime", 2, FieldKind::UInt32, false},
        {"stLuckyWheelShopItem", "items", 6, FieldKind::Message, false},
        {"c_BizActRqHatchEggsGetTask", "task_id", 4, FieldKind::UInt32, false},
        {"stBeatyMeetPlotItem", "option4", 23, FieldKind::String, false},
        {"stBeatyMeetPlotItem", "Role", 9, FieldKind::UInt32, false},
        {"stBeatyMeetPlotItem", "OtherColor", 13, FieldKind::String, false},
        {"stNovicePrayItem", "award1", 5, FieldKind::Message, true},
        {"stNovicePrayItem", "award2", 6, FieldKind::Message, true},
        {"s_cDelGuildPrisoner", "data", 5, FieldKind::Message, true},
        {"s_cNotifyDelGuildSign", "data", 5, FieldKind::UInt32, true},
        {"s_cNotifyAddGuildSign", "sign", 4, FieldKind::Message, false},
        {"c_sAuctionGoodsList", "guildId", 4, FieldKind::UInt64, false},
        {"c_sAuctionBidPara", "type", 4, FieldKind::UInt32, false},
        {"s_cSendVoyageBattleSignInUIData", "shipStartMoveTime", 7, FieldKind::UInt32, false},
        {"s_cUpdateVoyageBattleSignInUIData", "shipStartMoveTime", 6, FieldKind::UInt32, false},
        {"s_cVoyageBattleSendReportUIDataByFoldId", "items", 5, FieldKind::Message, true},
        {"s_cVoyageBattleSendReportUIData", "items", 9, FieldKind::Message, true},
        {"stVBCrewItem", "secretList", 19, FieldKind::Message, true},
        {"stThroughCrewItem", "secretList", 10, FieldKind::Message, true},
        {"stVBCrewItem", "beautyThisId", 21, FieldKind::UInt64, false},
        {"stThroughCrewItem", "beautyThisId", 12, FieldKind::UInt64, false},
        {"s_cThroughSendMianUIData", "challenger", 7, FieldKind::String, false},
        {"s_cThroughUpdateMainUIData", "challenger", 4, FieldKind::String, false},
        {"s_cUpdateCPACurQuestData", "answerEndTime", 7, FieldKind::UInt32, false},
        {"s_cSendCPACurQuestData", "answerEndTime", 8, FieldKind::UInt32, false},
        {"c_sCrossPvpCommitMyBet", "userIdList", 6, FieldKind::Message, true},
        {"s_cUpdateCrossPvpCrewData", "crew", 5, FieldKind::Message, true},
        {"s_cSendCrossPvpCrewList", "crews", 5, FieldKind::Message, true},
        {"s_ActivityTimeAllNexttime", "nexttime", 4, FieldKind::UInt32, true},
        {"c_sReportIllegal", "repotType", 5, FieldKind::UInt32, false},
        {"c_sDoNestTeamApplyOp", "teamId", 4, FieldKind::UInt64, false},
        {"stCanJoinNestMember", "frameId", 3, FieldKind::UInt32, false},
        {"stCanJoinNestMember", "faceId", 4, FieldKind::UInt32, false},
        {"s_cSendHitSoilResultData", "hitScore", 6, FieldKind::Int32, false},
        {"stRetGuildOccupyCityListInfo", "byCmd", 1, FieldKind::UInt32, false},
    };
    for (const FieldShape& c : cases) ExpectFieldShape(c);
}

TEST(EventsTypeTraps, KeysOutsideTheListFindNothing) {
    // The two empty keys each sit right beside a registered one, 12/176 and 20/97, so a shift by
    // one in either group is caught.
    EXPECT_EQ(Cmd::CommandFactory::getType(12, 177), nullptr);
    EXPECT_EQ(Cmd::CommandFactory::getType(20, 96), nullptr);
    EXPECT_NE(Cmd::CommandFactory::getType(12, 176), nullptr);
    EXPECT_NE(Cmd::CommandFactory::getType(20, 97), nullptr);
    const MessageDesc* occupied = Cmd::CommandFactory::getType(12, 118);
    ASSERT_NE(occupied, nullptr);
    EXPECT_TRUE(occupied->registered());
}

TEST(EventsTypeTraps, MineWarCrewReadsATournamentCrewAndKeepsWhatItLacks) {
    Record tournament = NewRecord("stCrossPvpCrewItem");
    Fill(tournament, 11, 2);
    auto asMine = Decode(Desc("stCMWCrewItem"), Encode(tournament));
    ASSERT_TRUE(asMine);
    // Up to tag 12 the two crew records must give a tag the same member name. Without that, the
    // value checks below could pass for some members while others were read under the wrong name.
    for (uint32_t tag = 1; tag <= 12; ++tag) {
        const FieldDesc& theirs = tournament.fieldAt(tag);
        EXPECT_STREQ(asMine->fieldAt(tag).name, theirs.name);
    }
    EXPECT_EQ(asMine->getUInt32("crewScore"), tournament.getUInt32("crewScore"));
    EXPECT_EQ(asMine->getRecords("heros").size(), tournament.getRecords("heros").size());
    // The tournament body has no mineId, so the member reads as its default.
    EXPECT_EQ(asMine->getUInt32("mineId"), 0u);
    // Nothing is left over, because the mine-war record declares every tag this body uses.
    EXPECT_TRUE(asMine->unknownFields().empty());

    // The other direction: the mine-war record has members at tags 13 and 14 that the tournament
    // record does not declare.
    Record mine = NewRecord("stCMWCrewItem");
    mine.setUInt32("crewIdx", 2);
    mine.setUInt32("mineId", 9);
    mine.setUInt32("occupyStartTime", 300);
    auto asTournament = Decode(Desc("stCrossPvpCrewItem"), Encode(mine));
    ASSERT_TRUE(asTournament);
    EXPECT_EQ(asTournament->getUInt32("crewIdx"), 2u);
    // 68 09 is tag 13 with mineId 9, and 70 ac 02 is tag 14 with occupyStartTime 300. Both are
    // kept as raw bytes instead of being dropped.
    EXPECT_EQ(ToHex(asTournament->unknownFields()), "680970ac02");
    // The bytes match exactly only because the extra tags lie above the shared ones: unknown
    // fields are written last, so an extra member at a lower tag would change the order.
    EXPECT_EQ(Encode(*asTournament), Encode(mine));
}

TEST(EventsTypeTraps, DeepAndWideLayoutsWriteTheKeysTheyShould) {
    // Tag 16 is the largest of the business-activity records: its key takes two bytes.
    Record charge = NewRecord("s_BizActivityReChargeAward");
    // The key is 16 * 8 + 2 = 130, which as a varint is 82 01; tag 15 is the last one whose key
    // fits in one byte. The closing 00 is the length of the empty entry.
    charge.addRecord("data");
    EXPECT_EQ(EncodeHex(charge), "820100");

    // One crew of two heroes: one tag-10 entry holding two tag-2 entries.
    Record side = NewRecord("stThroughMainUIUserItem");
    // Held by reference so that the heroes go into the entry stored in side; with a copy, side
    // would keep a crew without heroes. Each empty hero is 12 00, so the crew's length is 4.
    Record& crew = side.addRecord("crew");
    crew.addRecord("heros");
    crew.addRecord("heros");
    EXPECT_EQ(EncodeHex(side), "520412001200");

    Record hit = NewRecord("s_cSendHitSoilResultData");
    // Negative int32 values are widened to 64 bits with their sign, so -1 takes ten bytes after
    // the key.
    hit.setInt32("hitScore", -1);
    EXPECT_EQ(EncodeHex(hit), "30ffffffffffffffffff01");

    Record script = NewRecord("s_cBackgroundScriptInfo");
    // One character in UTF-8, spelt as its three bytes. The length in the body counts bytes, so it
    // is 03.
    script.setString("msg", "\xe5\x90\x8d");
    EXPECT_EQ(EncodeHex(script), "2203e5908d");
}

}  // namespace
}  // namespace Zentho::proto::test
