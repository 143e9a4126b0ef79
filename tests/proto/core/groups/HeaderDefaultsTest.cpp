// The header rule of every message of the account, player, economy and social groups: tags 1 to 3 are
// byCmd, byParam and dwTimestamp, the first two defaulting to the message's key, so a new message has an
// empty body and an empty body decodes back to the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {
namespace {

// Checks the registered catalogue messages whose descriptor file path starts with core/ against a
// shared header rule. Three tests walk the whole catalogue through that same filter: one compares
// group sizes and byParam ranges with a table, one inspects the first three field descriptors, and
// one encodes and decodes a fresh record. The remaining tests pick messages by name and cover
// header-only messages, fields set to their defaults, and header values changed and then restored.
bool IsCoreFile(const MessageDesc& d) {
    return std::string_view(d.file).starts_with("core/");
}

// messages is a count and not the width of the range, because a group may have gaps: group 1 has
// 26 messages spread over byParam 1 to 43.
struct GroupShape {
    uint32_t byCmd;
    uint32_t messages;
    // Both bounds are inclusive. The lower one is stored because a group need not start at 1;
    // group 65 runs from 3 to 5.
    uint32_t firstParam;
    uint32_t lastParam;
};

// The groups this share defines, with their sizes and byParam ranges.
const GroupShape kGroups[] = {
    {1, 26, 1, 43},  {2, 9, 1, 9},    {3, 25, 1, 63},  {4, 65, 1, 65}, {10, 6, 1, 6},
    {13, 27, 1, 27}, {14, 7, 1, 93},  {17, 35, 1, 56}, {18, 3, 1, 25}, {23, 7, 1, 7},
    {24, 12, 1, 13}, {35, 12, 1, 12}, {42, 18, 1, 18}, {43, 8, 1, 8},  {44, 10, 1, 10},
    {50, 15, 1, 15}, {53, 7, 1, 7},   {59, 8, 1, 8},   {65, 3, 3, 5},  {101, 5, 1, 254},
};

TEST(CoreGroupHeaders, EveryGroupHasItsMessagesAndRange) {
    struct Seen {
        // first starts above the highest byParam in the table, 254, so the first message seen
        // replaces it. A group with no messages keeps 0, 256 and 0 and fails all three comparisons
        // below.
        uint32_t count = 0, first = 256, last = 0;
    };
    std::map<uint32_t, Seen> seen;
    for (const MessageDesc& d : Catalogue().messages) {
        // The registration check comes first, so type() and subtype() are read only from
        // descriptors that have a key.
        if (!d.registered() || !IsCoreFile(d)) continue;
        Seen& s = seen[d.type()];
        ++s.count;
        s.first = std::min(s.first, d.subtype());
        s.last = std::max(s.last, d.subtype());
    }
    // This has to run before the loop below, since seen[g.byCmd] inserts an entry for a missing
    // group and would raise the size. It also catches a group that exists in the catalogue but not
    // in the table.
    EXPECT_EQ(seen.size(), std::size(kGroups));
    for (const GroupShape& g : kGroups) {
        SCOPED_TRACE(g.byCmd);
        EXPECT_EQ(seen[g.byCmd].count, g.messages);
        EXPECT_EQ(seen[g.byCmd].first, g.firstParam);
        EXPECT_EQ(seen[g.byCmd].last, g.lastParam);
    }
}

TEST(CoreGroupHeaders, EveryMessageStartsWithTheHeaderAndIsRegisteredUnderItsKey) {
    for (const MessageDesc& d : Catalogue().messages) {
        if (!d.registered() || !IsCoreFile(d)) continue;
        SCOPED_TRACE(d.name);
        // An ASSERT, because the loop below indexes fields 0 to 2 and must not run on a shorter
        // array.
        ASSERT_GE(d.fieldCount, 3u);
        const char* names[] = {"byCmd", "byParam", "dwTimestamp"};
        // Expected defaults by position. For the message with byCmd 14 and byParam 93 they are 14,
        // 93 and 0.
        const uint64_t defaults[] = {d.type(), d.subtype(), 0};
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_STREQ(d.fields[i].name, names[i]);
            EXPECT_EQ(d.fields[i].tag, i + 1);
            EXPECT_EQ(d.fields[i].kind, FieldKind::UInt32);
            EXPECT_FALSE(d.fields[i].repeated);
            EXPECT_EQ(d.fields[i].defaultNumber, defaults[i]);
        }
        // Compares addresses, so the lookup must return this very descriptor. Two messages sharing
        // one key could not both pass.
        EXPECT_EQ(Cmd::CommandFactory::getType(d.type(), d.subtype()), &d);
    }
}

TEST(CoreGroupHeaders, NewMessageEncodesEmptyAndEmptyBodyDecodesToItsKey) {
    for (const MessageDesc& d : Catalogue().messages) {
        if (!d.registered() || !IsCoreFile(d)) continue;
        SCOPED_TRACE(d.name);
        // The key numbers are not zero, yet nothing is written: a field is left out when it equals
        // its own default, not when it equals 0.
        EXPECT_EQ(Encode(Record(d)), "");
        auto r = Decode(d, std::string_view());
        ASSERT_TRUE(r.has_value());
        // The body had no bytes, so these values can come only from the descriptor's defaults.
        EXPECT_EQ(r->getUInt32("byCmd"), d.type());
        EXPECT_EQ(r->getUInt32("byParam"), d.subtype());
        EXPECT_EQ(r->getUInt32("dwTimestamp"), 0u);
    }
}

TEST(CoreGroupHeaders, MessagesWithoutOwnFieldsHoldOnlyTheHeader) {
    const char* headerOnly[] = {
        "stTencentNeedReloginUserCmd",
        "stBackSelectUserCmd",
        "stLoadMapOKDataUserCmd",
        "stRqSelectNewSeasonStateInfo",
        "stRqUserMainDataEx",
        "stRequestUserGameTimeTimerUserCmd",
        "c_stUserGameTimeRequestUserCmd",
        "stReqCreateRoleRecoStateSelectUserCmd",
        "c_sBuyCeShu",
        "c_sBuyPetBookCatchTool",
        "c_sGetUserFrameData",
        "c_sGetUserBubbleData",
        "c_sGetUserTitleData",
        "c_sBigFunGetNoviceGiftPackReward",
        "c_sBigFunGetDayGiftPackReward",
        "c_sBigFunGetWeekGiftPackReward",
        "c_sGetMyTradeItemList",
        "rqExclusiveSubscribeGift",
        "stRqCancelDoubleRedPoint",
        "c_sTaskInfoList",
        "c_sGuildTaskInfoList",
        "c_sTaskReadSubLineCmd",
        "c_sAttainmentList",
        "c_sSupremacyList",
        "c_sSupremacyFindLiuKou",
        "c_sGetOfficeData",
        "stReqNewsAllInfo",
    };
    for (const char* name : headerOnly) {
        SCOPED_TRACE(name);
        // The three header fields use up the whole count. Giving one of these messages a field of
        // its own means taking its name off the list.
        EXPECT_EQ(Desc(name).fieldCount, 3u);
    }
}

TEST(CoreGroupHeaders, ExplicitDefaultsAreLeftOut) {
    Record login = NewRecord("stUserRequestLoginCmd");
    login.setString("zoneName", "");
    login.setString("pstrName", "");
    login.setString("pstrPassword", "");
    login.setUInt32("channelId", 0);
    EXPECT_EQ(EncodeHex(login), "");

    Record season = NewRecord("stSyncSeasonTimeInfo");
    // 2 and 9 are this message's own key, so setting them explicitly must give the same empty body
    // as leaving them alone.
    season.setUInt32("byCmd", 2);
    season.setUInt32("byParam", 9);
    season.setUInt32("season", 0);
    season.setString("mergeZones", "");
    EXPECT_EQ(EncodeHex(season), "");

    Record verify = NewRecord("stUserVerifyVerCmd");
    verify.setUInt32("version", 0);
    EXPECT_EQ(EncodeHex(verify), "");
}

TEST(CoreGroupHeaders, ChangedIdsAreWrittenAndVanishWhenSetBack) {
    struct Case {
        const char* record;
        const char* field;
        uint32_t changed;
        // Must equal the field's default in that message, or the final check for an empty body
        // fails.
        uint32_t original;
        const char* hex;
    };
    // Each hex string is a field key followed by a varint. In 18ac02 the key is 18, tag 3 shifted
    // left by 3; 300 then gives its low seven bits, 2c, with the continuation bit as ac, and 300
    // >> 7 = 2 as the last byte.
    const Case cases[] = {
        {"stUserVerifyVerCmd", "byCmd", 2, 1, "0802"},
        {"stCodeMsgRespond", "byParam", 1, 254, "1001"},
        {"rrForbidTalkTime", "byCmd", 0, 14, "0800"},  // 0 differs from the default 14, so it is written
        {"c_sSearchFriend", "dwTimestamp", 300, 0, "18ac02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Record r = NewRecord(c.record);
        r.setUInt32(c.field, c.changed);
        EXPECT_EQ(EncodeHex(r), c.hex);
        auto back = DecodeHex(c.record, c.hex);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->getUInt32(c.field), c.changed);
        // Whether a number is written depends on its current value, not on whether a setter was
        // called, so restoring the default empties the body again.
        r.setUInt32(c.field, c.original);
        EXPECT_EQ(EncodeHex(r), "");
    }
}

}  // namespace
}  // namespace Zentho::proto::test
