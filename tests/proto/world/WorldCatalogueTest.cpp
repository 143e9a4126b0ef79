// Schema-driven checks over every record of the world, troop, hero and war groups: registration under
// its key, the header and tag rules, the constructor state and the empty body.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "proto/ValueSets.h"
#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {
namespace {

// The command groups these records belong to, with the number of messages each registers.
const std::map<uint32_t, uint32_t> kWorldGroups = {
    {5, 33},  {6, 53},  {7, 29},  {8, 59},  {11, 16}, {19, 21}, {26, 14}, {36, 49}, {37, 33},
    {38, 38}, {39, 43}, {40, 11}, {41, 48}, {45, 40}, {47, 9},  {49, 47}, {51, 8},  {52, 79},
    {54, 8},  {56, 21}, {58, 7},  {61, 9},  {62, 4},  {63, 12}, {64, 21},
};

bool IsWorldFile(const MessageDesc& d) {
    return std::string_view(d.file).starts_with("world/");
}

std::vector<const MessageDesc*> WorldRecords() {
    std::vector<const MessageDesc*> out;
    for (const MessageDesc& d : Catalogue().messages)
        if (IsWorldFile(d)) out.push_back(&d);
    return out;
}

std::vector<const MessageDesc*> WorldMessages() {
    std::vector<const MessageDesc*> out;
    for (const MessageDesc* d : WorldRecords())
        if (d->registered()) out.push_back(d);
    return out;
}

TEST(WorldCatalogue, EachGroupRegistersItsMessagesFromItsOwnFile) {
    std::map<uint32_t, uint32_t> counts;
    for (const MessageDesc* d : WorldMessages()) {
        ++counts[d->type()];
        char expected[32];
        std::snprintf(expected, sizeof expected, "world/cmd_%03u.proto", d->type());
        EXPECT_STREQ(d->file, expected) << d->name;
    }
    EXPECT_EQ(counts, kWorldGroups);
}

TEST(WorldCatalogue, EveryListedKeyOfTheWorldGroupsResolvesToItsClass) {
    std::ifstream in(std::string(ZENTHO_SOURCE_DIR) + "/tests/proto/catalogue_keys.txt");
    ASSERT_TRUE(in.good());
    uint32_t seen = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint32_t byCmd = 0, byParam = 0;
        std::string name;
        if (!(fields >> byCmd >> byParam >> name) || !kWorldGroups.contains(byCmd)) continue;
        ++seen;
        const MessageDesc* d = Cmd::CommandFactory::getType(byCmd, byParam);
        ASSERT_NE(d, nullptr) << byCmd << "/" << byParam << " " << name;
        EXPECT_EQ(std::string_view(d->name), name) << byCmd << "/" << byParam;
        EXPECT_EQ(d->key, byCmd * 256 + byParam);
    }
    EXPECT_EQ(seen, 712u);
}

TEST(WorldCatalogue, MessagesOpenWithTheHeaderAndNumberTheirFieldsWithoutGaps) {
    for (const MessageDesc* d : WorldRecords()) {
        auto fields = d->fieldList();
        uint32_t tag = 1;
        if (d->registered()) {
            ASSERT_GE(fields.size(), 3u) << d->name;
            const char* header[] = {"byCmd", "byParam", "dwTimestamp"};
            const uint64_t defaults[] = {d->type(), d->subtype(), 0};
            for (int i = 0; i < 3; ++i) {
                EXPECT_STREQ(fields[i].name, header[i]) << d->name;
                EXPECT_EQ(fields[i].kind, FieldKind::UInt32) << d->name;
                EXPECT_EQ(fields[i].defaultNumber, defaults[i]) << d->name << "." << header[i];
            }
        }
        for (const FieldDesc& f : fields) {
            EXPECT_EQ(f.tag, tag++) << d->name << "." << f.name;
            if (f.tag > 3 || !d->registered()) {
                EXPECT_EQ(f.defaultNumber, 0u) << d->name << "." << f.name;
            }
            // Only number lists are packed, and every one of them is.
            const bool numberList =
                f.repeated && (f.kind == FieldKind::UInt32 || f.kind == FieldKind::UInt64);
            EXPECT_EQ(f.packed, numberList) << d->name << "." << f.name;
            if (f.repeated) {
                EXPECT_TRUE(numberList || f.kind == FieldKind::Message) << d->name << "." << f.name;
            }
            if (f.kind == FieldKind::Message) {
                ASSERT_NE(f.message, nullptr) << d->name << "." << f.name;
                EXPECT_FALSE(f.message->registered()) << d->name << "." << f.name << " nests a message";
            }
        }
    }
}

TEST(WorldCatalogue, NewMessageHoldsItsKeyAndEncodesToAnEmptyBody) {
    for (const MessageDesc* d : WorldMessages()) {
        Record r(*d);
        EXPECT_EQ(r.getUInt32("byCmd"), d->type()) << d->name;
        EXPECT_EQ(r.getUInt32("byParam"), d->subtype()) << d->name;
        EXPECT_EQ(r.getUInt32("dwTimestamp"), 0u) << d->name;
        EXPECT_EQ(Encode(r), "") << d->name;

        DecodeError err = DecodeError::None;
        auto back = Decode(*d, std::string_view{}, &err);
        ASSERT_TRUE(back.has_value()) << d->name << ": " << ToString(err);
        EXPECT_TRUE(*back == r) << d->name;
        EXPECT_EQ(back->getUInt32("byCmd"), d->type()) << d->name;
        EXPECT_EQ(back->getUInt32("byParam"), d->subtype()) << d->name;
    }
}

TEST(WorldCatalogue, NewStructureIsEmptyAndStartsWithoutSubRecords) {
    for (const MessageDesc* d : WorldRecords()) {
        Record r(*d);
        for (const FieldDesc& f : d->fieldList()) {
            if (f.repeated) continue;
            const std::string where = std::string(d->name) + "." + f.name;
            if (f.kind == FieldKind::Message) {
                EXPECT_EQ(r.getRecord(f), nullptr) << where;
            } else if (f.kind == FieldKind::Bytes) {
                EXPECT_EQ(r.getBytes(f), nullptr) << where;
            } else if (f.kind == FieldKind::String) {
                EXPECT_EQ(r.getString(f), "") << where;
            }
        }
        if (!d->registered()) {
            EXPECT_EQ(Encode(r), "") << d->name;
        }
    }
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

const ValueConst* FindConst(std::string_view set, std::string_view name) {
    for (const ValueConst& v : Catalogue().values)
        if (set == v.set && name == v.name) return &v;
    return nullptr;
}

TEST(WorldValueSets, ConstantsKeepTheirSpellingAndSharedValues) {
    struct Case {
        const char* set;
        const char* name;
        int32_t value;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        const ValueConst* v = FindConst(c.set, c.name);
        ASSERT_NE(v, nullptr) << c.set << "." << c.name;
        EXPECT_EQ(v->value, c.value) << c.set << "." << c.name;
    }
}

}  // namespace
}  // namespace Zentho::proto::test
