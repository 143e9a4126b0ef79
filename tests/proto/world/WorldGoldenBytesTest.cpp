// Bodies the world, troop, hero and war groups document byte for byte: each record is filled, encoded
// and compared with the documented bytes, and the documented bytes decode back to the same record.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/proto/GoldenCase.h"

namespace Zentho::proto::test {
namespace {

// Runs one parameterised test over a table of rows. A row holds a title, the record name, a lambda
// that fills the record and the expected body as spaced hex, and the fixture hands it to
// ExpectGolden. The lambdas capture nothing, so rows share no state and can run in any order. This
// constant is the value several rows use to prove a field is 64 bits wide: 2^32 is the smallest
// number a uint32 cannot hold, and as a varint it takes five bytes, 80 80 80 80 10.
constexpr uint64_t k2e32 = uint64_t{1} << 32;

// An empty lambda stands for a record in which nothing was set, which must encode to no bytes.
// Calling mutableRecord alone is different: it makes the nested record present, so its key and a
// zero length are written, as in 2a 00.
const GoldenCase kCases[] = {
    {"packed uint64 ids share one length", "stSendEnemyCityCanDetect",
     [](Record& r) {
         // Key 32 is tag 6 with wire type 2. The length 06 covers one byte for 1 and five for
         // 2^32, with no key between the two.
         r.mutableNumbers("tempIds") = {1, k2e32};
     },
     "32 06 01 80 80 80 80 10"},
    {"uint64 maximum takes ten bytes", "stReqCancelDiyBuildingCtrManorUserCmd",
     [](Record& r) { r.setUInt64("tempId", UINT64_MAX); }, "20 ff ff ff ff ff ff ff ff ff 01"},
    {"absent tile writes nothing", "stSingleSyncSignedTileManorUserCmd", [](Record&) {}, ""},
    {"present default tile is written empty", "stSingleSyncSignedTileManorUserCmd",
     [](Record& r) { r.mutableRecord("tile"); }, "2a 00"},
    {"present default scout data is written empty", "s_cCombatReportReturnScoutData",
     [](Record& r) { r.mutableRecord("data"); }, "22 00"},
    {"zero resLv is left out", "c_sGetKaiHuangReportItemUIData",
     [](Record& r) {
         // Keys 20 and 28 are tags 4 and 5. Nothing sets resLv, so no key for it may appear in the
         // body.
         r.setUInt32("cat", 2);
         r.setUInt32("type", 4);
     },
     "20 02 28 04"},
    {"tags 16 and 17 take two-byte keys", "stResourceItem",
     [](Record& r) {
         // Walking the descriptor sets the fields without naming them. Tags up to 15 fit a
         // one-byte key, the last being 78; tag 16 gives 16 * 8 = 128, which needs a second byte
         // and becomes 80 01.
         for (const FieldDesc& f : r.desc().fieldList()) r.setNumber(f, 1);
     },
     "08 01 10 01 18 01 20 01 28 01 30 01 38 01 40 01 48 01 50 01 58 01 60 01 68 01 70 01 78 01 80 01 01 88 "
     "01 01"},
    {"hero ids to delete are one packed run", "s_cHeroDeleteItemCmd",
     [](Record& r) {
         r.mutableNumbers("data") = {1, k2e32};
     },
     "2a 06 01 80 80 80 80 10"},
    {"skill hero item nests with its zero honour left out", "c_sSkillDrillUserCmd",
     [](Record& r) {
         // The entry is filled in place through the reference. Its length 09 is two bytes for the
         // id plus a key and a six-byte varint for 2^40; the honour adds nothing.
         Record& item = r.addRecord("thisIds");
         item.setUInt32("id", 7);
         item.setUInt64("thisId", uint64_t{1} << 40);
     },
     "32 09 08 07 10 80 80 80 80 80 20"},
    {"negative int32 egg id is sign-extended", "stAnimalNest", [](Record& r) { r.setInt32("eggId", -1); },
     "10 ff ff ff ff ff ff ff ff ff 01"},
    {"source ids travel as t_QWORD records", "c_sAnimalStarUp",
     [](Record& r) { r.addRecord("fromThisIds").setUInt64("val", 5); }, "32 02 08 05"},
    {"packed uint32 tile levels", "stRqSetCrewAutoAttOccupyInfo",
     [](Record& r) {
         // 300 is 2 * 128 + 44, so it is written ac 02, and three numbers fill a run of four
         // bytes.
         r.mutableNumbers("assartTileLvs") = {1, 2, 300};
         r.mutableNumbers("pavingTileLvs") = {1, 2, 300};
         r.setUInt32("diyCenterTileIdx", 1);
     },
     "32 04 01 02 ac 02 3a 04 01 02 ac 02 50 01"},
    {"negative int32 item id", "c_sRqRecoveryCrewStamina", [](Record& r) { r.setInt32("itemId", -1); },
     "28 ff ff ff ff ff ff ff ff ff 01"},
    {"uint64 crew temp id of 2^32", "stRqAccFarming", [](Record& r) { r.setUInt64("crewTempId", k2e32); },
     "20 80 80 80 80 10"},
    {"quick dispatch puts id before the task", "stRqDispatchTskQuick",
     [](Record& r) {
         // The values 5 and 7 differ on purpose: here id has tag 4 and the task tag 5, while the
         // next row has them the other way round, so swapped tags would show in the bytes.
         r.setUInt32("id", 5);
         r.setUInt64("taskThisId", 7);
     },
     "20 05 28 07"},
    {"hero dispatch puts the task before id", "stRqDispatchHeroTask",
     [](Record& r) {
         r.setUInt64("taskThisId", 7);
         r.setUInt32("id", 5);
     },
     "20 07 28 05"},
    {"appointment with a 64-bit thisID", "stRqAppointTake",
     [](Record& r) {
         r.setUInt32("index", 1);
         r.setUInt64("thisID", k2e32);
     },
     "20 01 28 80 80 80 80 10"},
    {"soldier token hero list is packed under tag 3", "stSoldierTokenHeroItem",
     [](Record& r) {
         // The list 101, 102 is the run 65 66 behind key 1a, which is tag 3 with wire type 2.
         r.setUInt32("pos", 1);
         r.setUInt32("size", 2);
         r.mutableNumbers("heroList") = {101, 102};
     },
     "08 01 10 02 1a 02 65 66"},
    {"cost item hero id above 2^32", "stSoldierTokenExchangeCostItem",
     [](Record& r) { r.setUInt64("heroThisId", k2e32); }, "20 80 80 80 80 10"},
    {"zero shop index is left out", "c_sReqZhanGongShopExchange", [](Record& r) { r.setUInt32("num", 3); },
     "28 03"},
    {"army rule of id 0 is empty", "stArmyRuleItem", [](Record&) {}, ""},
    {"army rule of id 300", "stArmyRuleItem", [](Record& r) { r.setUInt32("id", 300); }, "08 ac 02"},
    {"request without own fields is empty", "c_sReqCloseCityCmd", [](Record&) {}, ""},
    {"timestamp is tag 3", "c_sReqCloseCityCmd", [](Record& r) { r.setUInt32("dwTimestamp", 1000); },
     "18 e8 07"},
    {"merchant sell type", "c_sMerchantSellList", [](Record& r) { r.setUInt32("sellType", 2); }, "20 02"},
    {"camp garrison hero id 2^32 + 5", "c_sReqCampGarrisonPutOnHero",
     [](Record& r) { r.setUInt64("heroThisId", k2e32 + 5); }, "30 85 80 80 80 10"},
    {"hook award resource item is its own entry", "s_cExpeditionPreviewHookAward",
     [](Record& r) {
         // Length 05 counts 08 02 for the type and 10 ac 02 for the number.
         Record& item = r.addRecord("item");
         item.setUInt32("type", 2);
         item.setUInt32("num", 300);
     },
     "2a 05 08 02 10 ac 02"},
    {"expedition beauty follows with a 64-bit id", "c_sExpeditionBeautyFollowCrew",
     [](Record& r) { r.setUInt64("thisId", k2e32); }, "28 80 80 80 80 10"},
    {"bcId at tag 5", "c_sApppointBetrayCampOfficial", [](Record& r) { r.setUInt32("bcId", 7); }, "28 07"},
    {"bcId at tag 6", "s_cSendBcLegionEditUiData", [](Record& r) { r.setUInt32("bcId", 7); }, "30 07"},
    {"bcId at tag 4", "c_sBcLegionPutOnCrew", [](Record& r) { r.setUInt32("bcId", 7); }, "20 07"},
    {"legion crew temp id 2^32 + 5", "c_sBcLegionPutOnCrew",
     [](Record& r) { r.setUInt64("tempId", k2e32 + 5); }, "30 85 80 80 80 10"},
    {"present default science item is written empty", "s_cScienceTreeUpdate",
     [](Record& r) { r.mutableRecord("item"); }, "22 00"},
    {"beauty ids are one packed run", "c_sBeautyReqCultivate",
     [](Record& r) {
         r.mutableNumbers("beautyId") = {1, 300};
     },
     "2a 03 01 ac 02"},
    {"world boss numbers are one packed run", "s_cRespWorldBossInfo",
     [](Record& r) {
         // 200 is past 127 and so takes two bytes, c8 01, which makes the run three bytes long for
         // two numbers.
         r.mutableNumbers("data") = {5, 200};
     },
     "2a 03 05 c8 01"},
    {"a default formation record is still an entry", "s_cRespBattleFormationInfo",
     [](Record& r) { r.addRecord("data"); }, "32 00"},
};

class GoldenBytes : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenBytes, EncodesToTheDocumentedBytesAndDecodesBack) {
    ExpectGolden(GetParam());
}

INSTANTIATE_TEST_SUITE_P(WorldGroups, GoldenBytes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             // The index keeps names unique, which gtest demands, because a record
                             // may fill several rows: the two signed tile rows end in _2 and _3.
                             // The title cannot serve, since it contains spaces. Inserting a row
                             // renumbers the tests after it.
                             return std::string(info.param.record) + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace Zentho::proto::test
