// Schema-driven checks over every record of the guild, event and competition groups: registration under
// the listed key, the header and tag rules, the constructor state, the empty body, a full round trip of
// every record, and libprotobuf as the oracle over the catalogue's descriptor set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "proto/core/CommandFactory.h"
#include "tests/proto/ProtoOracle.h"
#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {
namespace {

struct GroupShape {
    uint32_t messages;
    uint32_t firstParam;
    uint32_t lastParam;
};

// The groups of this share, with their sizes and byParam ranges.
const std::map<uint32_t, GroupShape> kEventsGroups = {
    {9, {193, 1, 199}}, {12, {183, 1, 184}}, {15, {8, 1, 8}},   {16, {15, 1, 15}}, {20, {125, 1, 128}},
    {21, {42, 1, 42}},  {22, {43, 1, 43}},   {25, {4, 1, 4}},   {46, {39, 1, 39}}, {48, {9, 1, 9}},
    {55, {53, 1, 53}},  {57, {22, 1, 22}},   {60, {41, 1, 41}},
};

bool IsEventsFile(const MessageDesc& d) {
    return std::string_view(d.file).starts_with("events/");
}

std::vector<const MessageDesc*> EventsRecords() {
    std::vector<const MessageDesc*> out;
    for (const MessageDesc& d : Catalogue().messages)
        if (IsEventsFile(d)) out.push_back(&d);
    return out;
}

Oracle& TheOracle() {
    static Oracle oracle(ZENTHO_CATALOGUE_DESC);
    return oracle;
}

TEST(EventsCatalogue, EachGroupRegistersItsMessagesFromItsOwnFile) {
    struct Seen {
        uint32_t count = 0, first = 256, last = 0;
    };
    std::map<uint32_t, Seen> seen;
    uint32_t structures = 0;
    for (const MessageDesc* d : EventsRecords()) {
        if (!d->registered()) {
            ++structures;
            continue;
        }
        char file[32];
        std::snprintf(file, sizeof file, "events/cmd_%03u.proto", d->type());
        EXPECT_EQ(std::string_view(d->file), file) << d->name;
        Seen& s = seen[d->type()];
        ++s.count;
        s.first = std::min(s.first, d->subtype());
        s.last = std::max(s.last, d->subtype());
    }
    EXPECT_EQ(structures, 188u);
    ASSERT_EQ(seen.size(), kEventsGroups.size());
    for (const auto& [byCmd, g] : kEventsGroups) {
        SCOPED_TRACE(byCmd);
        EXPECT_EQ(seen[byCmd].count, g.messages);
        EXPECT_EQ(seen[byCmd].first, g.firstParam);
        EXPECT_EQ(seen[byCmd].last, g.lastParam);
    }
}

TEST(EventsCatalogue, EveryListedKeyOfTheseGroupsResolvesToItsClass) {
    std::ifstream in(std::string(ZENTHO_SOURCE_DIR) + "/tests/proto/catalogue_keys.txt");
    ASSERT_TRUE(in.good());
    uint32_t seen = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint32_t byCmd = 0, byParam = 0;
        std::string name;
        if (!(fields >> byCmd >> byParam >> name) || !kEventsGroups.contains(byCmd)) continue;
        ++seen;
        const MessageDesc* d = Cmd::CommandFactory::getType(byCmd, byParam);
        ASSERT_NE(d, nullptr) << byCmd << "/" << byParam << " " << name;
        EXPECT_EQ(std::string_view(d->name), name) << byCmd << "/" << byParam;
        EXPECT_TRUE(IsEventsFile(*d)) << name;
    }
    EXPECT_EQ(seen, 777u);
}

TEST(EventsCatalogue, RecordsNumberTheirFieldsWithoutGapsAfterTheHeader) {
    for (const MessageDesc* d : EventsRecords()) {
        SCOPED_TRACE(d->name);
        uint32_t expected = 1;
        for (const FieldDesc& f : d->fieldList()) EXPECT_EQ(f.tag, expected++) << f.name;
        if (!d->registered()) continue;
        ASSERT_GE(d->fieldCount, 3u);
        EXPECT_STREQ(d->fields[0].name, "byCmd");
        EXPECT_EQ(d->fields[0].defaultNumber, d->type());
        EXPECT_STREQ(d->fields[1].name, "byParam");
        EXPECT_EQ(d->fields[1].defaultNumber, d->subtype());
        EXPECT_STREQ(d->fields[2].name, "dwTimestamp");
        EXPECT_EQ(d->fields[2].defaultNumber, 0u);
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(d->fields[i].kind, FieldKind::UInt32);
    }
}

TEST(EventsCatalogue, NewRecordEncodesToAnEmptyBodyAndAnEmptyBodyDecodesToIt) {
    for (const MessageDesc* d : EventsRecords()) {
        SCOPED_TRACE(d->name);
        Record fresh(*d);
        EXPECT_EQ(Encode(fresh), "");
        for (const FieldDesc& f : d->fieldList()) {
            if (f.repeated) {
                if (f.kind == FieldKind::Message)
                    EXPECT_TRUE(fresh.getRecords(f).empty());
                else
                    EXPECT_TRUE(fresh.getNumbers(f).empty());
            } else if (f.kind == FieldKind::Message) {
                EXPECT_EQ(fresh.getRecord(f), nullptr);
            } else if (f.kind == FieldKind::Bytes) {
                EXPECT_EQ(fresh.getBytes(f), nullptr);
            } else if (f.kind == FieldKind::String) {
                EXPECT_EQ(fresh.getString(f), "");
            } else {
                EXPECT_EQ(fresh.getNumber(f), f.tag <= 2 && d->registered() ? f.defaultNumber : 0u);
            }
        }
        auto back = Decode(*d, std::string_view());
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == fresh);
    }
}

TEST(EventsCatalogue, EveryRecordSurvivesARoundTripWithEveryFieldSet) {
    uint64_t seed = 7;
    for (const MessageDesc* d : EventsRecords()) {
        Record r(*d);
        Fill(r, seed++, 3);
        ExpectRoundTrip(r);
    }
}

// Both directions: libprotobuf parses our bodies to the same values, and we read its bodies back.
TEST(EventsOracle, LibprotobufAndOurCodecAgreeOnEveryRecordOfEveryGroup) {
    Oracle& oracle = TheOracle();
    ASSERT_TRUE(oracle.ok()) << "descriptor set " << ZENTHO_CATALOGUE_DESC;
    std::set<std::string> files;
    uint64_t seed = 1;
    for (const MessageDesc* d : EventsRecords()) {
        files.insert(d->file);
        Record ours(*d);
        Fill(ours, seed++, 2);
        const std::string body = Encode(ours);

        auto theirs = oracle.New(d->name);
        ASSERT_NE(theirs, nullptr) << d->name;
        ASSERT_TRUE(theirs->ParseFromString(body)) << d->name;
        EXPECT_TRUE(SameValues(ours, *theirs));

        std::string back;
        ASSERT_TRUE(theirs->SerializeToString(&back)) << d->name;
        EXPECT_EQ(ToHex(back), ToHex(body)) << d->name;
        DecodeError err = DecodeError::None;
        auto again = Decode(*d, back, &err);
        ASSERT_TRUE(again.has_value()) << d->name << ": " << ToString(err);
        EXPECT_TRUE(*again == ours) << d->name;
    }
    EXPECT_EQ(files.size(), kEventsGroups.size() + 1);  // the group files and the shared one
}

TEST(EventsOracle, BothSidesReadUnpackedListsEmptyPackedListsAndUnknownFields) {
    Oracle& oracle = TheOracle();
    ASSERT_TRUE(oracle.ok());
    // s_cSendOwnedCentrayCityList: 4 size, 5 data packed. Unpacked 1, empty packed, unpacked 2, tag 100.
    const std::string body = Hex("2801 2a00 2802 a00605");
    auto theirs = oracle.New("s_cSendOwnedCentrayCityList");
    ASSERT_TRUE(theirs->ParseFromString(body));
    auto ours = Decode(Desc("s_cSendOwnedCentrayCityList"), body);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->getNumbers("data"), (std::vector<uint64_t>{1, 2}));
    EXPECT_TRUE(SameValues(*ours, *theirs));
    std::string theirBody;
    theirs->SerializeToString(&theirBody);
    EXPECT_EQ(ToHex(Encode(*ours)), ToHex(theirBody));
}

const ValueConst* FindConst(std::string_view set, std::string_view name) {
    for (const ValueConst& v : Catalogue().values)
        if (set == v.set && name == v.name) return &v;
    return nullptr;
}

TEST(EventsValueSets, ConstantsKeepTheirSpellingAndValues) {
    struct Case {
        const char* set;
        const char* name;
        int32_t value;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        const ValueConst* v = FindConst(c.set, c.name);
        ASSERT_NE(v, nullptr) << c.set << "." << c.name;
        EXPECT_EQ(v->value, c.value) << c.set << "." << c.name;
    }
    // 70 activity kinds; 10, 32 and 33 carry no name.
    std::set<int32_t> kinds;
    for (const ValueConst& v : Catalogue().values)
        if (std::string_view(v.set) == "enBizActivityType") kinds.insert(v.value);
    EXPECT_EQ(kinds.size(), 70u);
    for (int32_t hole : {10, 32, 33}) EXPECT_FALSE(kinds.contains(hole)) << hole;
}

}  // namespace
}  // namespace Zentho::proto::test
