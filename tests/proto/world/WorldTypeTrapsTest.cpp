// The places where the world, troop, hero and war records break the patterns their names suggest:
// tags that shift between sister messages, ids that are strings in one message and uint64 in the next,
// t_QWORD lists, nesting three records deep, packed lists, the widths of numbers and unknown fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/proto/ProtoOracle.h"
#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {
namespace {

// Pins tags, field kinds and number widths with small hand-written bodies. The tests build a
// record by name, set a few fields and compare its hex, or decode a literal body and inspect what
// came out; several do both, so an error shared by encoder and decoder cannot hide. Where the tag
// itself is under test, KeyHex computes the expected key independently of the codec. Decoding
// yields a result that must be asserted before it is dereferenced, and getRecord and getBytes
// return null for an absent field, so those pointers are checked as well.
std::string KeyHex(uint32_t tag, uint32_t wireType) {
    std::string key;
    // The tag sits above the three wire type bits. Widening to 64 bits first keeps the shift from
    // dropping the top bits of a large tag.
    uint64_t v = (uint64_t{tag} << 3) | wireType;
    // Seven bits go out per round, lowest first, with the high bit saying that more follow. Tag 16
    // with wire type 0 is 128, so the loop emits 80 and leaves 1, giving 8001.
    while (v >= 0x80) {
        key.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    // What is left is below 0x80, so the last byte carries no continuation bit.
    key.push_back(static_cast<char>(v));
    return ToHex(key);
}

// The tag is the expected one, written by hand; the wire type is not part of the row, so the test
// that uses it supplies it.
struct TagCase {
    const char* record;
    const char* field;
    uint32_t tag;
};

// Sister confirm-move replies insert extra fields at fixed places, so one name has several tags.
const TagCase kShiftedTags[] = {
    {"stRtAttCityConfirmMoveUserCmd", "crewIdx", 5},
    {"stRtAttOccupyConfirmMoveUserCmd", "crewIdx", 6},
    {"stRtPlunderConfirmMoveUserCmd", "crewIdx", 6},
    {"stRtGatherConfirmMoveUserCmd", "restMorale", 16},
    {"stRtFindPathConfirmMoveUserCmd", "restMorale", 17},
    {"stRtFarmingConfirmMoveUserCmd", "restMorale", 19},
    {"stRtExpelConfirmMoveUserCmd", "restMorale", 19},
    {"stRtFarmingConfirmMoveUserCmd", "farmingTime", 10},
    {"stRtFarmingConfirmMoveUserCmd", "costTime", 11},
    {"stRtGovAffairWipeOutConfirmMoveUserCmd", "gaId", 14},
    {"stRtPirateEliminateConfirmMoveUserCmd", "priateLevel", 14},
    {"stRtFindPathConfirmMoveUserCmd", "autoGoBack", 13},
    {"stRtDeclareWarConfirmMoveUserCmd", "autoGoBack", 14},
    {"stRtTileCanBeAttMoveUserCmd", "opType", 6},
    {"stRqTileCanBeAttMoveUserCmd", "opType", 4},
    {"stAskOnlineUserGAttCity", "crewType", 7},
    {"s_cSendBcLegionEditUiData", "bcId", 6},
    // the savage expedition reply puts its own two fields before the last three of the core
    {"stRSavageExpeditionConfirmMoveUserCmd", "ceshuCost", 14},
    {"stRSavageExpeditionConfirmMoveUserCmd", "savageLv", 15},
    {"stRSavageExpeditionConfirmMoveUserCmd", "diy", 16},
    {"stRSavageExpeditionConfirmMoveUserCmd", "restMorale", 18},
    // sister structures that part ways after their shared opening fields
    {"stDraftQueueItem", "draftNum", 4},
    {"stDraftQueueNoCostItem", "draftCnt", 4},
    {"stDraftQueueItem", "target", 5},
    {"stDraftQueueNoCostItem", "endTime", 5},
    {"stLandhausRes", "timeType", 4},
    {"stLandhausBuild", "timeType", 5},
    {"stLandhausRes", "firRegionId", 6},
    {"stLandhausBuild", "firRegionId", 8},
    // an update carries its reason first, so its count sits one tag above the full list's
    {"s_cAnimalNestInfo", "size", 4},
    {"s_cAnimalNestUpdate", "size", 5},
};

// The record is fresh and has a single field set, so the body must be exactly one key and the
// value 01. A row therefore has to name a field that setUInt32 accepts. For restMorale at tag 16
// the expected body is 800101.
TEST(WorldTypeTraps, SisterMessagesWriteOneFieldNameUnderTheirOwnTags) {
    for (const TagCase& c : kShiftedTags) {
        Record r = NewRecord(c.record);
        r.setUInt32(c.field, 1);
        EXPECT_EQ(EncodeHex(r), KeyHex(c.tag, 0) + "01") << c.record << "." << c.field;
    }
}

// The two fields trade places: the path reply has autoGoBack at 13 and the building at 14, the war
// reply the reverse. The key for a record is therefore 72 at tag 14 and 6a at tag 13.
TEST(WorldTypeTraps, DestinationBuildingMovesBetweenTags14And13) {
    const TagCase cases[] = {
        {"stRtFindPathConfirmMoveUserCmd", "destBuilding", 14},
        {"stRtDeclareWarConfirmMoveUserCmd", "destBuilding", 13},
        {"stRtConveneConfirmMoveUserCmd", "destBuilding", 13},
    };
    for (const TagCase& c : cases) {
        Record r = NewRecord(c.record);
        // Nothing has touched the building yet, so it must not be written; the mutableRecord call
        // below is what makes it present.
        EXPECT_EQ(EncodeHex(r), "") << c.record;
        Record& b = r.mutableRecord(c.field);
        b.setString("name", "A");
        // The name is tag 2 inside the building: 12, length 01 and the letter 41. Those are the
        // three bytes the length 03 counts.
        EXPECT_EQ(EncodeHex(r), KeyHex(c.tag, 2) + "03" + "1201" + "41") << c.record;
        ExpectRoundTrip(r);
    }
    // 70 is tag 14 with wire type 0. In the path reply that tag belongs to the building, so a
    // table mixed up between the two would fail here.
    auto absent = DecodeHex("stRtDeclareWarConfirmMoveUserCmd", "7001");  // autoGoBack 1 only
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->getRecord("destBuilding"), nullptr);
    EXPECT_EQ(absent->getUInt32("autoGoBack"), 1u);
}

// Both requests keep the id at tag 4, and only the wire type differs: key 22 announces text with a
// length, key 20 a varint. The number 123 is the single byte 7b, the text is the three digits 31
// 32 33.
TEST(WorldTypeTraps, HeroIdsAreStringsInSomeRequestsAndUInt64InOthers) {
    Record lock = NewRecord("c_sHeroLockUserCmd");
    lock.setString("thisId", "123");
    EXPECT_EQ(EncodeHex(lock), "2203313233");
    Record sig = NewRecord("c_sHeroSigDataUserCmd");
    sig.setUInt64("thisId", 123);
    EXPECT_EQ(EncodeHex(sig), "207b");

    // A varint where the string belongs, or text where the number belongs, is a schema mismatch.
    DecodeError err = DecodeError::None;
    // The body is well formed as such, so the refusal has to come from comparing the wire type
    // with the declared kind. It must not be stored as an unknown field.
    EXPECT_FALSE(DecodeHex("c_sHeroLockUserCmd", "207b", &err));
    EXPECT_EQ(err, DecodeError::WrongWireType);
    EXPECT_FALSE(DecodeHex("c_sHeroSigDataUserCmd", "2203313233", &err));
    EXPECT_EQ(err, DecodeError::WrongWireType);

    Record upgrade = NewRecord("c_sHeroUpgradeUserCmd");
    upgrade.setString("thisIdDest", "9");
    Record& src = upgrade.addRecord("thisIdSrcs");
    src.setUInt32("id", 1);
    // The largest uint64 is 20 digits as text, hence the inner length 14. With 0801 and the two
    // bytes before the digits, the source entry is 24 bytes long, which is the 18 in the expected
    // body.
    src.setString("thisId", "18446744073709551615");
    EXPECT_EQ(EncodeHex(upgrade),
              "220139"
              "3218"
              "0801"
              "1214" +
                  ToHex("18446744073709551615"));
    ExpectRoundTrip(upgrade);

    // The upgrade reply names the same hero by a number, the awake reply by a string.
    EXPECT_EQ(NewRecord("s_cHeroUpgradeUserCmd").field("thisIdDest").kind, FieldKind::UInt64);
    EXPECT_EQ(NewRecord("s_cHeroAwakeUserCmd").field("thisIdDest").kind, FieldKind::String);
    // One heroId of the catalogue is 64 bits wide.
    Record formation = NewRecord("stBattleFormationInfo");
    EXPECT_EQ(formation.field("heroId").kind, FieldKind::UInt64);
}

TEST(WorldTypeTraps, SourceHeroIdsTravelAsOneRecordEachNotAsAPackedList) {
    Record item = NewRecord("stHeroOnekeyUpgradeItem");
    item.setUInt64("dstThisId", 1);
    item.addRecord("srcThisIds").setUInt64("val", 2);
    // Bit 63 forces the longest varint, ten bytes. With its key the entry is 11 bytes, the 0b in
    // the expected body.
    item.addRecord("srcThisIds").setUInt64("val", uint64_t{1} << 63);
    EXPECT_EQ(EncodeHex(item),
              "0801"
              "12020802"
              "120b"
              "0880808080808080808001");
    ExpectRoundTrip(item);

    // A packed run under that tag is not a list of records: its bytes do not parse as t_QWORD.
    DecodeError err = DecodeError::None;
    // Read as a record, the first byte 01 would be a key with tag 0, which protobuf does not
    // allow. Only the refusal is required; the kind of error is left open.
    EXPECT_FALSE(DecodeHex("c_sBeautyDisband", "2a020102", &err));
}

TEST(WorldTypeTraps, ZhanGongShopCountsAreAListOfRecords) {
    Record r = NewRecord("stRtZhanGongShopExchangeNum");
    r.setUInt32("size", 2);
    Record& a = r.addRecord("data");
    a.setUInt32("index", 1);
    a.setUInt32("num", 2);
    // This entry stays at its defaults. It must still be written as 2a00 and counted on the way
    // back, or later entries would shift their positions.
    r.addRecord("data");
    EXPECT_EQ(EncodeHex(r),
              "2002"
              "2a0408011002"
              "2a00");
    auto back = DecodeHex("stRtZhanGongShopExchangeNum",
                          "2002"
                          "2a0408011002"
                          "2a00");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getRecords("data").size(), 2u);
    EXPECT_EQ(back->getRecords("data")[0].getUInt32("num"), 2u);
}

TEST(WorldTypeTraps, ThreeLevelsOfMapRecordsKeepAbsentApartFromEmpty) {
    // data present, its parentfield present, the base record absent.
    auto r = DecodeHex("stAddMapCrewAndPosMapScreenStateUserCmd",
                       "2202"
                       "0a00");
    ASSERT_TRUE(r);
    const Record* pos = r->getRecord("data");
    ASSERT_NE(pos, nullptr);
    const Record* map = pos->getRecord("parentfield");
    ASSERT_NE(map, nullptr);
    // A null pointer means the field was not in the body. The decoder must not create the inner
    // records on its own, or this case could not be told from the empty one below.
    EXPECT_EQ(map->getRecord("parentfield"), nullptr);
    EXPECT_EQ(map->getBytes("byState"), nullptr);

    // A present empty base record and present empty state bytes are written back as such.
    auto full = DecodeHex("stAddMapCrewAndPosMapScreenStateUserCmd",
                          "2206"
                          "0a04"
                          "0a00"
                          "1200");
    ASSERT_TRUE(full);
    const Record* map2 = full->getRecord("data")->getRecord("parentfield");
    ASSERT_NE(map2->getRecord("parentfield"), nullptr);
    ASSERT_NE(map2->getBytes("byState"), nullptr);
    // The pointer is set but the text is empty: the 1200 in the body was seen, in contrast to the
    // null result above.
    EXPECT_EQ(*map2->getBytes("byState"), "");
    EXPECT_EQ(EncodeHex(*full), "22060a040a001200");

    // The user family calls its state bytes `state`; the crew and the line call a number `state`.
    EXPECT_EQ(NewRecord("t_MapUserData").field("state").kind, FieldKind::Bytes);
    EXPECT_EQ(NewRecord("t_CrewData").field("state").kind, FieldKind::UInt32);
    EXPECT_EQ(NewRecord("t_MapLineInfo").field("state").kind, FieldKind::UInt32);
}

TEST(WorldTypeTraps, CountBesideAListIsNotTiedToIt) {
    Record r = NewRecord("stMapCrewDataMapScreenUserCmd");
    // The count deliberately disagrees with the single entry added below. Neither side may correct
    // it or refuse the body, so a reader should take the length from the list itself.
    r.setUInt32("size", 3);
    r.addRecord("data").setUInt32("curTileIdx", 9);
    const std::string body = Encode(r);
    auto back = Decode(r.desc(), body);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getUInt32("size"), 3u);
    EXPECT_EQ(back->getRecords("data").size(), 1u);
}

TEST(WorldTypeTraps, RepeatedRecordsKeepTheirOrderOneEntryEach) {
    Record r = NewRecord("stMapLineInfoUserCmd");
    // The ids are out of order so that any sorting would show. Every entry is written with its own
    // key 32 and length 02, even though the lines are neighbours.
    for (uint32_t id : {3u, 1u, 2u}) r.addRecord("lines").setUInt32("lineid", id);
    EXPECT_EQ(EncodeHex(r),
              "32020803"
              "32020801"
              "32020802");
    auto back = Decode(r.desc(), Encode(r));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getRecords("lines").size(), 3u);
    EXPECT_EQ(back->getRecords("lines")[0].getUInt32("lineid"), 3u);
    EXPECT_EQ(back->getRecords("lines")[2].getUInt32("lineid"), 2u);
}

TEST(WorldTypeTraps, PackedListsAcceptTheUnpackedForm) {
    struct Case {
        const char* record;
        const char* field;
        const char* unpacked;
        const char* packed;
    };
    // The unpacked form repeats the key before each number, the packed one has a single key with
    // wire type 2 and a length. For tag 19 the keys are 9801 and 9a01, for tag 33 they are 8802
    // and 8a02. A list of one number is still written packed, as 8a020105 shows.
    const Case cases[] = {
        {"s_cBatchRtOccupyNeutralResRwd", "data",
         "2801"
         "28ac02",
         "2a0301ac02"},
        {"stBatchRemoveCrewMapScreenUserCmd", "tempId",
         "2801"
         "2880808080808080808001",
         "2a0b01"
         "80808080808080808001"},
        {"t_CrewData", "affectTileIdxs",
         "9801"
         "07"
         "9801"
         "08",
         "9a01020708"},
        {"t_CrewData", "animalIds",
         "8802"
         "05",
         "8a020105"},
    };
    for (const Case& c : cases) {
        DecodeError err = DecodeError::None;
        auto r = DecodeHex(c.record, c.unpacked, &err);
        ASSERT_TRUE(r) << c.record << ": " << ToString(err);
        EXPECT_EQ(EncodeHex(*r), ToHex(Hex(c.packed))) << c.record << "." << c.field;
        auto p = DecodeHex(c.record, c.packed, &err);
        ASSERT_TRUE(p) << c.record;
        // The decoded records must be equal as well, so nothing may remember which form the list
        // arrived in.
        EXPECT_TRUE(*p == *r) << c.record;
    }
    // An empty packed run is accepted and writes nothing back.
    auto empty = DecodeHex("s_cBatchRtOccupyNeutralResRwd", "2a00");
    ASSERT_TRUE(empty);
    // An empty run cannot be told from an absent list, unlike an empty nested record, which keeps
    // its key and zero length.
    EXPECT_TRUE(empty->getNumbers("data").empty());
    EXPECT_EQ(EncodeHex(*empty), "");
}

TEST(WorldTypeTraps, NumberWidthsFollowTheFieldNotItsName) {
    struct Case {
        const char* record;
        const char* field;
        uint64_t value;
        const char* hex;
    };
    // 2^31 and 0xFFFFFFFF must stay unsigned: they take five bytes, where a sign-extended number
    // would take ten. 4294967301 is 2^32 + 5, written 85 80 80 80 10; cut to 32 bits it would come
    // back as 5, so those rows prove that the field is 64 bits wide whatever its prefix says.
    const Case cases[] = {
        {"stUserSet9PCenterMapScreenUserCmd", "tileIdx", uint64_t{1} << 31,
         "2080808080"
         "08"},
        {"stUserSet9PCenterMapScreenUserCmd", "tileIdx", 0xFFFFFFFFu, "20ffffffff0f"},
        {"stRemoveUserMapScreenUserCmd", "dwUserTempID", 4294967301u,
         "2085808080"
         "10"},
        {"stClearStateMapScreenUserCmd", "dwTempID", uint64_t{1} << 63, "2880808080808080808001"},
        {"stSyncUserCrewMorale", "crewTempId", UINT64_MAX, "28ffffffffffffffffff01"},
        {"stSyncMobCrewFindPathMoveUserCmd", "curTileReachTime", 4294967301u,
         "4885808080"
         "10"},
        {"stRemoveResMapScreenUserCmd", "tileIdx", 0x80000000u,
         "2080808080"
         "08"},
    };
    for (const Case& c : cases) {
        Record r = NewRecord(c.record);
        // Setting the value through the field's descriptor lets one loop serve both widths.
        r.setNumber(r.field(c.field), c.value);
        EXPECT_EQ(EncodeHex(r), c.hex) << c.record << "." << c.field;
        auto back = DecodeHex(c.record, c.hex);
        ASSERT_TRUE(back) << c.record;
        EXPECT_EQ(back->getNumber(back->field(c.field)), c.value) << c.record << "." << c.field;
    }
}

TEST(WorldTypeTraps, UInt32FieldsRefuseWiderValues) {
    // 2^32 in the single tile index, and a sign-extended ten-byte value, overflow a uint32.
    for (const char* hex : {"208080808010", "20ffffffffffffffffff01"}) {
        // The error starts fresh for each body, so the result of the first cannot satisfy the
        // check for the second.
        DecodeError err = DecodeError::None;
        EXPECT_FALSE(DecodeHex("stRemoveResMapScreenUserCmd", hex, &err)) << hex;
        EXPECT_EQ(err, DecodeError::UInt32Overflow) << hex;
    }
    // The batch form of the same removal holds 64-bit values.
    auto batch = DecodeHex("stBatchRemoveResMapScreenUserCmd",
                           "2a06"
                           "8080808010"
                           "01");
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->getNumbers("data"), (std::vector<uint64_t>{uint64_t{1} << 32, 1}));
}

TEST(WorldTypeTraps, NegativeInt32TakesTenBytes) {
    struct Case {
        const char* record;
        const char* field;
        int32_t value;
        const char* hex;
    };
    // A negative value is widened to 64 bits before it is written, hence ten bytes. For INT32_MIN
    // the low 31 bits are zero, giving four bytes of 80, and bit 31 and the sign bits above it
    // turn the fifth into f8. INT32_MAX has no sign to extend and fits in five.
    const Case cases[] = {
        {"stAnimalNest", "eggId", INT32_MIN, "1080808080f8ffffffff01"},
        {"s_cBeautyMutualRet", "likingVal", -3, "40fdffffffffffffffff01"},
        {"s_cBeautyOnekeyMutualRet", "likingVal", -1, "28ffffffffffffffffff01"},
        {"c_sRqRecoveryCrewStamina", "itemId", -2, "28feffffffffffffffff01"},
        {"c_sRqRecoveryCrewStamina", "itemId", INT32_MAX, "28ffffffff07"},
    };
    for (const Case& c : cases) {
        Record r = NewRecord(c.record);
        r.setInt32(c.field, c.value);
        EXPECT_EQ(EncodeHex(r), c.hex) << c.record;
        auto back = DecodeHex(c.record, c.hex);
        ASSERT_TRUE(back) << c.record;
        EXPECT_EQ(back->getInt32(c.field), c.value) << c.record;
    }
    // The hatch request carries its egg id as uint32, so the same ten bytes overflow it.
    DecodeError err = DecodeError::None;
    Record hatch = NewRecord("c_sAnimalHatchEgg");
    const FieldDesc& egg = hatch.field("eggId");
    EXPECT_EQ(egg.kind, FieldKind::UInt32);
    // The key is built from the descriptor's own tag, so this check depends only on the width of
    // the field and not on where it sits.
    EXPECT_FALSE(DecodeHex("c_sAnimalHatchEgg", KeyHex(egg.tag, 0) + "ffffffffffffffffff01", &err));
    EXPECT_EQ(err, DecodeError::UInt32Overflow);
}

TEST(WorldTypeTraps, UnknownFieldsAreKeptAndWrittenAfterTheDeclaredOnes) {
    // Unknown varint 9 before tempId (4), unknown bytes 12 after it.
    const char* body =
        "4805"
        "2001"
        "62024849";
    auto r = DecodeHex("stRemoveBuildingMapScreenUserCmd", body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getUInt64("tempId"), 1u);
    // Unknown fields are held as raw bytes with their keys, in the order they arrived, although a
    // declared field stood between them in the body.
    EXPECT_EQ(ToHex(r->unknownFields()),
              "4805"
              "62024849");
    // The result differs from the input: tempId moves to the front. Decoding and encoding keeps
    // the content, but not the byte order of such a body.
    EXPECT_EQ(EncodeHex(*r),
              "2001"
              "4805"
              "62024849");

    // Inside a nested structure, too.
    auto nested = DecodeHex("s_cSendOneGuildBuildingAbandonData",
                            "2a05"
                            "0801"
                            "f80101");
    ASSERT_TRUE(nested);
    const Record* tile = nested->getRecord("tile");
    ASSERT_NE(tile, nullptr);
    // The leftover belongs to the tile and not to the outer message, so it is written back inside
    // the tile and counted in its length: two bytes for 0801 and three for f80101 make 05.
    EXPECT_EQ(ToHex(tile->unknownFields()), "f80101");
    EXPECT_EQ(EncodeHex(*nested), "2a050801f80101");
}

TEST(WorldTypeTraps, SisterMessagesOfOneLayoutWriteOneBodyAndOnlyTheKeyTellsThemApart) {
    struct Pair {
        const char* first;
        const char* second;
    };
    const Pair pairs[] = {
        {"s_cSendBattlWoundHero", "s_cSendBattlNewWoundHero"},
        {"c_sPvpExchangeCrew", "c_sPvpBeautyExchangeCrew"},
        {"c_sYiShouRankReportSimpleData", "c_sKaiHuangRankReportSimpleData"},
    };
    for (const Pair& p : pairs) {
        Record a = NewRecord(p.first);
        Fill(a, 11, 1);
        const std::string body = Encode(a);
        // Two empty bodies would match whatever the layouts were, so the filled record has to
        // produce some bytes first.
        ASSERT_FALSE(body.empty()) << p.first;
        auto b = Decode(Desc(p.second), body);
        ASSERT_TRUE(b) << p.second;
        EXPECT_EQ(ToHex(Encode(*b)), ToHex(body)) << p.second;
        // Since the bodies are interchangeable, a receiver that picked the wrong one of the pair
        // would get no decode error. The key has to differ.
        EXPECT_NE(a.desc().key, b->desc().key);
    }
}

TEST(WorldTypeTraps, CampaignSetsNeverShareAFieldTable) {
    // The first campaign's hero take has `pos` at tag 4; the second puts `crewIdx` there.
    auto second = DecodeHex("c_sBattleNewHeroTake", "2003");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getUInt32("crewIdx"), 3u);
    // The value 3 at tag 4 must not leak into `pos`, which reads as its default here.
    EXPECT_EQ(second->getUInt32("pos"), 0u);
    Record take = NewRecord("c_sBattleNewHeroTake");
    take.setUInt64("thisId", (uint64_t{1} << 40) + 5);
    // Key 30 is tag 6. The 5 sits in the first byte as 85, and bit 40 lands in the sixth byte as
    // 20.
    EXPECT_EQ(EncodeHex(take), "30858080808020");
}

TEST(WorldTypeTraps, RepliesCanSitBelowTheirRequests) {
    struct Key {
        uint32_t byCmd, byParam;
        const char* name;
    };
    // The hero info reply has parameter 8 and its request 16, so the order of two parameters says
    // nothing about direction. The lookup must go by the exact pair of numbers.
    for (Key k :
         {Key{45, 8, "s_cExpeditionHeroInfo"}, Key{45, 16, "c_sExpeditionHeroInfo"},
          Key{45, 9, "s_cExpeditionShopList"}, Key{45, 10, "c_sExpeditionShopList"},
          Key{45, 31, "s_cExpeditionPreviewHookAward"}, Key{45, 33, "c_sExpeditionPreviewHookAward"}}) {
        const MessageDesc* d = Cmd::CommandFactory::getType(k.byCmd, k.byParam);
        ASSERT_NE(d, nullptr) << k.name;
        // The names are C strings, so the text is compared and not the pointers.
        EXPECT_STREQ(d->name, k.name);
    }
}

TEST(WorldTypeTraps, HeaderLessBodyDecodesToTheMessageKey) {
    auto r = DecodeHex("s_cSendOneGuildBuildingAbandonData", "2003");
    ASSERT_TRUE(r);
    // The body holds only tag 4 with the value 3. The command 8 and parameter 34 therefore come
    // from the message's own description, and a reader can rely on them even when the sender
    // leaves them out.
    EXPECT_EQ(r->getUInt32("byCmd"), 8u);
    EXPECT_EQ(r->getUInt32("byParam"), 34u);
    EXPECT_EQ(r->getUInt32("optType"), 3u);
    EXPECT_EQ(r->getRecord("tile"), nullptr);

    auto empty = DecodeHex("s_cSendOneGuildBuildingAbandonData", "2a00");
    ASSERT_TRUE(empty);
    // 2a00 makes the tile present with nothing in it, so the pointer is set and tileIdx reads 0.
    // Callers have to test the pointer to tell this from a missing tile, not the index.
    ASSERT_NE(empty->getRecord("tile"), nullptr);
    EXPECT_EQ(empty->getRecord("tile")->getUInt32("tileIdx"), 0u);
}

}  // namespace
}  // namespace Zentho::proto::test
