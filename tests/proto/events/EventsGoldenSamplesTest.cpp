// Sample records of every guild, event and competition group, each filled in every field down two
// levels. The expected bodies were produced by `protoc --encode` from the same .proto files, so they check
// our tables and codec against an independent encoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/proto/GoldenCase.h"

namespace Zentho::proto::test {
namespace {

// clang-format off
const GoldenCase kSamples[] = {
    {"group 9 s_BizActRtAnimalPlan", "s_BizActRtAnimalPlan",
     [](Record& r) {
         // The setters run in tag order, which is also the order of the body. 18 is the key of tag
         // 3 with a varint behind it (3 * 8 + 0), and 80 e2 cf aa 06 is 1700000000 in groups of
         // seven bits, lowest group first. Tags 1 and 2 are not set and leave no bytes, so the
         // body starts at 18.
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setString("desc1", "s4");
         r.setString("desc2", "s5");
         // Lengths count UTF-8 bytes, not characters. The first character takes three bytes (e5 90
         // 8d) and the digit one, so the field is written as 32 04 e5 90 8d 36, whereas the two
         // ASCII characters of desc4 give 3a 02 73 37.
         r.setString("desc3", "名6");
         r.setString("desc4", "s7");
         r.setString("picId", "s8");
         // The field size is ordinary data and is not derived from the list. It goes out as 48 2b,
         // which is 43, although two data entries follow. Code that changes the list must set size
         // itself.
         r.setUInt32("size", 43u);
         {
             // The entry is written as 52 32: key 52 is tag 10 with a length in front, and 32 is
             // 50, the bytes of everything set through s1, the nested item included.
             auto& s1 = r.addRecord("data");
             s1.setUInt32("planId", 48u);
             s1.setUInt32("tab", 85u);
             s1.setString("desc1", "名3");
             s1.setString("desc2", "s4");
             s1.setUInt32("reachNum", 196u);
             s1.setUInt32("target", 233u);
             // 270 needs two bytes, 8e 02: 0e is the low 14, the high bit says that another byte
             // follows, and 2 * 128 adds 256.
             s1.setUInt32("status", 270u);
             {
                 // The nested item becomes 42 06 08 31 10 56 18 7b. Its three numbers are below
                 // 128 and take one byte each after their keys, which makes six bytes in all.
                 auto& s2 = s1.addRecord("items");
                 s2.setUInt32("type", 49u);
                 s2.setUInt32("id", 86u);
                 s2.setUInt32("num", 123u);
             }
             s1.setString("openUI", "名9");
             s1.setString("fanc", "s10");
             s1.setUInt32("animalScore", 118u);
             s1.setUInt32("buttonType", 155u);
             s1.setUInt32("sortId", 192u);
         }
         {
             // A second entry repeats the key 52 with its own length. Each number is one higher
             // than in the first entry and the strings are the same, so exchanged or merged
             // entries would change the body.
             auto& s1 = r.addRecord("data");
             s1.setUInt32("planId", 49u);
             s1.setUInt32("tab", 86u);
             s1.setString("desc1", "名3");
             s1.setString("desc2", "s4");
             s1.setUInt32("reachNum", 197u);
             s1.setUInt32("target", 234u);
             s1.setUInt32("status", 271u);
             {
                 auto& s2 = s1.addRecord("items");
                 s2.setUInt32("type", 50u);
                 s2.setUInt32("id", 87u);
                 s2.setUInt32("num", 124u);
             }
             s1.setString("openUI", "名9");
             s1.setString("fanc", "s10");
             s1.setUInt32("animalScore", 119u);
             s1.setUInt32("buttonType", 156u);
             s1.setUInt32("sortId", 193u);
         }
         {
             auto& s1 = r.addRecord("tabs");
             s1.setUInt32("tab", 48u);
             s1.setString("tabname", "s2");
             s1.setUInt32("openNum", 122u);
             // 159 takes two bytes (9f 01) while openNum with 122 takes one (7a). The tab is
             // therefore 2 + 4 + 2 + 3 = 11 bytes long, the 0b behind the key 5a.
             s1.setUInt32("openTime", 159u);
         }
         {
             auto& s1 = r.addRecord("tabs");
             s1.setUInt32("tab", 49u);
             s1.setString("tabname", "s2");
             s1.setUInt32("openNum", 123u);
             s1.setUInt32("openTime", 160u);
         }
     },
     "1880e2cfaa06220273342a0273353204e5908d363a02733742027338482b5232083010551a04e5908d332202733428c4"
     "0130e901388e02420608311056187b4a04e5908d3952037331305876609b0168c0015232083110561a04e5908d332202"
     "733428c50130ea01388f02420608321057187c4a04e5908d3952037331305877609c0168c1015a0b083012027332187a"
     "209f015a0b083112027332187b20a001"},
    {"group 9 c_sBizWillingHeartRewardChoseRwd", "c_sBizWillingHeartRewardChoseRwd",
     [](Record& r) {
         r.setUInt32("size", 159u);
         // Numbers in a list are packed behind a single key: 2a 04 c4 01 89 02. The 04 counts
         // bytes and not elements, because 196 and 265 take two bytes each.
         r.mutableNumbers("data") = {196u, 265u};
     },
     "209f012a04c4018902"},
    {"group 9 s_BizActRqCaptureRank", "s_BizActRqCaptureRank",
     [](Record& r) {
         r.setUInt32("level", 160u);
         r.setUInt32("settlement", 197u);
         r.setUInt32("endTime", 234u);
         r.setUInt32("rank", 271u);
         r.setUInt32("descBG", 8u);
         r.setUInt32("nameID", 45u);
         r.setUInt32("heroIcon", 82u);
         r.setUInt32("ranking", 119u);
         r.setString("descImg", "名12");
         // The value is 2^33 + 13011 and would not fit a uint32. It is written as d3 e5 80 80 20:
         // the first two bytes hold 101 * 128 + 83 = 13011, and 20 in the fifth group is bit 4 * 7
         // + 5 = 33.
         r.setUInt64("time", 8589947603ull);
         r.setUInt32("size", 230u);
         {
             // Tag 15 is the last one whose key fits in a single byte: 15 * 8 + 2 = 122, written
             // as 7a. The 22 after it is the entry's length of 34 bytes.
             auto& s1 = r.addRecord("data");
             s1.setUInt32("rank", 50u);
             s1.setUInt64("userId", 8589936604ull);
             s1.setUInt32("faceId", 124u);
             s1.setUInt32("frameId", 161u);
             s1.setUInt64("time", 8589939604ull);
             {
                 auto& s2 = s1.addRecord("crew");
                 // The crew entry takes 2 + 2 + 2 + 3 = 9 bytes, because honour with 162 is the
                 // one value of the four above 127. It appears as 32 09 ahead of name, whose tag 7
                 // is the higher one.
                 s2.setUInt32("heroId", 51u);
                 s2.setUInt32("level", 88u);
                 s2.setUInt32("star", 125u);
                 s2.setUInt32("honour", 162u);
             }
             s1.setString("name", "s7");
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("rank", 51u);
             s1.setUInt64("userId", 8589936605ull);
             s1.setUInt32("faceId", 125u);
             s1.setUInt32("frameId", 162u);
             s1.setUInt64("time", 8589939605ull);
             {
                 auto& s2 = s1.addRecord("crew");
                 s2.setUInt32("heroId", 52u);
                 s2.setUInt32("level", 89u);
                 s2.setUInt32("star", 126u);
                 s2.setUInt32("honour", 163u);
             }
             s1.setString("name", "s7");
         }
     },
     "20a00128c50130ea01388f024008482d505258776205e5908d313268d3e580802070e6017a22083210dc8f808020187c"
     "20a1012894a7808020320908331058187d20a2013a0273377a22083310dd8f808020187d20a2012895a7808020320908"
     "341059187e20a3013a027337"},
    {"group 12 s_cSendGuildMemberList", "s_cSendGuildMemberList",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setUInt32("size", 161u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt64("id", 8589935605ull);
             s1.setString("name", "s2");
             s1.setUInt32("official", 125u);
             s1.setUInt64("groupId", 8589938605ull);
             s1.setUInt32("isGroupLeader", 199u);
             s1.setUInt32("powerVal", 236u);
             s1.setUInt32("stateId", 273u);
             {
                 // A single nested record looks the same on the wire as one list entry, a key, a
                 // length and the content: 42 04 08 36 10 5b. The schema alone decides that pos is
                 // reached with mutableRecord and not with addRecord.
                 auto& s2 = s1.mutableRecord("pos");
                 s2.setUInt32("x", 54u);
                 s2.setUInt32("y", 91u);
             }
             s1.setUInt32("totalGongXian", 47u);
             s1.setUInt32("weekGongXian", 84u);
             s1.setUInt32("totalZhanGong", 121u);
             s1.setUInt32("weekZhanGong", 158u);
             s1.setUInt32("totalJuanXian", 195u);
             s1.setUInt32("weekJuanXian", 232u);
             s1.setUInt32("faceId", 269u);
             // From tag 16 on the key itself needs two bytes: 16 * 8 = 128 is written as 80 01, so
             // frameId becomes 80 01 06. The seven fields from here to the end of the entry take
             // 24 bytes, and the whole entry 75, which is the 4b after 2a.
             s1.setUInt32("frameId", 6u);
             s1.setUInt32("gender", 43u);
             s1.setUInt32("seasonZhanGong", 80u);
             s1.setUInt32("seasonRobTileCnt", 117u);
             s1.setUInt32("seasonAddupCityHp", 154u);
             s1.setUInt32("seasonOccupyNbCnt", 191u);
             s1.setUInt32("seasonKillLiuKouCnt", 228u);
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt64("id", 8589935606ull);
             s1.setString("name", "s2");
             s1.setUInt32("official", 126u);
             s1.setUInt64("groupId", 8589938606ull);
             s1.setUInt32("isGroupLeader", 200u);
             s1.setUInt32("powerVal", 237u);
             s1.setUInt32("stateId", 274u);
             {
                 auto& s2 = s1.mutableRecord("pos");
                 s2.setUInt32("x", 55u);
                 s2.setUInt32("y", 92u);
             }
             // In this second entry the one-byte and two-byte values fall in the same places as in
             // the first, so its length is 4b again even though each number has moved up by one.
             s1.setUInt32("totalGongXian", 48u);
             s1.setUInt32("weekGongXian", 85u);
             s1.setUInt32("totalZhanGong", 122u);
             s1.setUInt32("weekZhanGong", 159u);
             s1.setUInt32("totalJuanXian", 196u);
             s1.setUInt32("weekJuanXian", 233u);
             s1.setUInt32("faceId", 270u);
             s1.setUInt32("frameId", 7u);
             s1.setUInt32("gender", 44u);
             s1.setUInt32("seasonZhanGong", 81u);
             s1.setUInt32("seasonRobTileCnt", 118u);
             s1.setUInt32("seasonAddupCityHp", 155u);
             s1.setUInt32("seasonOccupyNbCnt", 192u);
             s1.setUInt32("seasonKillLiuKouCnt", 229u);
         }
     },
     "1880e2cfaa0620a1012a4b08f58780802012027332187d20ad9f80802028c70130ec0138910242040836105b482f5054"
     "5879609e0168c30170e801788d0280010688012b900150980175a0019a01a801bf01b001e4012a4b08f6878080201202"
     "7332187e20ae9f80802028c80130ed0138920242040837105c48305055587a609f0168c40170e901788e028001078801"
     "2c900151980176a0019b01a801c001b001e501"},
    {"group 12 s_cNotifyDelGuildSign", "s_cNotifyDelGuildSign",
     [](Record& r) {
         r.setUInt32("size", 162u);
         // 199 and 268 become c7 01 and 8c 02 behind one key and one length. As in the other
         // samples with a list, size holds a number of its own, 162, and not the two elements.
         r.mutableNumbers("data") = {199u, 268u};
     },
     "20a2012a04c7018c02"},
    {"group 12 s_cSendGuildRedEnvelopeDetailData", "s_cSendGuildRedEnvelopeDetailData",
     [](Record& r) {
         r.setUInt32("id", 163u);
         r.setUInt32("fromType", 200u);
         r.setUInt32("param", 237u);
         r.setUInt32("moneyShareType", 274u);
         r.setUInt32("status", 11u);
         r.setUInt32("moneyType", 48u);
         r.setUInt32("totalMoneyNum", 85u);
         r.setUInt32("canGetUserNum", 122u);
         r.setUInt32("getMoneyNum", 159u);
         r.setUInt64("ownerId", 8589947606ull);
         r.setString("ownerName", "s14");
         r.setUInt32("faceId", 270u);
         // At tag 16 the key is 80 01, so the body has 80 01 07 for this value. The data entries
         // at tag 17 start with 8a 01, which is 17 * 8 + 2 = 138.
         r.setUInt32("size", 7u);
         {
             auto& s1 = r.addRecord("data");
             s1.setString("name", "s1");
             s1.setUInt32("faceId", 90u);
             s1.setUInt32("frameId", 127u);
             s1.setUInt32("getMoneyNum", 164u);
             s1.setUInt32("getTime", 201u);
             s1.setUInt32("isMe", 238u);
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setString("name", "s1");
             s1.setUInt32("faceId", 91u);
             // 128 is the first value that needs a second byte: the first entry has 18 7f for 127,
             // and this one has 18 80 01. That alone makes the second entry 18 bytes long (12)
             // where the first has 17 (11).
             s1.setUInt32("frameId", 128u);
             s1.setUInt32("getMoneyNum", 165u);
             s1.setUInt32("getTime", 202u);
             s1.setUInt32("isMe", 239u);
         }
     },
     "20a30128c80130ed01389202400b48305055587a609f0168d6e58080207203733134788e028001078a01110a02733110"
     "5a187f20a40128c90130ee018a01120a027331105b18800120a50128ca0130ef01"},
    {"group 15 s_cGovAffairUpdateAnswerNum", "s_cGovAffairUpdateAnswerNum",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setUInt32("affairId", 164u);
         r.setUInt32("answerNum", 201u);
         r.setUInt32("questionId", 238u);
         // The field is a uint32 in the schema in spite of its name, so 275 must come through
         // whole as 93 02 and must not shrink to 1.
         r.setUInt32("isRight", 275u);
     },
     "1880e2cfaa0620a40128c90130ee01389302"},
    {"group 16 s_cSendPairGameRankData", "s_cSendPairGameRankData",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setUInt32("mode", 165u);
         {
             // myData and the data entries below have the same six members at the same tags, and
             // both come to 23 bytes (17). The key tells them apart: 2a is tag 5 for the single
             // record, and 3a is tag 7 for the list.
             auto& s1 = r.mutableRecord("myData");
             s1.setUInt32("rank", 57u);
             s1.setUInt64("userId", 8589936611ull);
             s1.setString("name", "名3");
             s1.setUInt32("param", 168u);
             s1.setUInt32("faceId", 205u);
             s1.setUInt32("frameId", 242u);
         }
         r.setUInt32("size", 239u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("rank", 55u);
             s1.setUInt64("userId", 8589936609ull);
             s1.setString("name", "名3");
             s1.setUInt32("param", 166u);
             s1.setUInt32("faceId", 203u);
             s1.setUInt32("frameId", 240u);
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("rank", 56u);
             s1.setUInt64("userId", 8589936610ull);
             s1.setString("name", "名3");
             s1.setUInt32("param", 167u);
             s1.setUInt32("faceId", 204u);
             s1.setUInt32("frameId", 241u);
         }
     },
     "1880e2cfaa0620a5012a17083910e38f8080201a04e5908d3320a80128cd0130f20130ef013a17083710e18f8080201a"
     "04e5908d3320a60128cb0130f0013a17083810e28f8080201a04e5908d3320a70128cc0130f101"},
    {"group 20 s_cThroughSendRankData", "s_cThroughSendRankData",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setUInt32("myRank", 169u);
         r.setUInt32("myWinNum", 206u);
         r.setUInt32("myLinkWinNum", 243u);
         r.setUInt32("myScore", 280u);
         {
             auto& s1 = r.mutableRecord("firstItem");
             s1.setUInt32("type", 61u);
             s1.setUInt64("userId", 8589936615ull);
             s1.setString("name", "名3");
             s1.setUInt32("faceId", 172u);
             s1.setUInt32("frameId", 209u);
             // The two nested records of this message agree on tags 2 to 5 and then part. score is
             // tag 6 here (30 f6 01), while in the data entries tag 6 is winNum and score comes at
             // tag 8 (40 12). Tag 1 differs as well, type here and rank there.
             s1.setUInt32("score", 246u);
         }
         r.setUInt32("size", 54u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("rank", 59u);
             s1.setUInt64("userId", 8589936613ull);
             s1.setString("name", "名3");
             s1.setUInt32("faceId", 170u);
             s1.setUInt32("frameId", 207u);
             s1.setUInt32("winNum", 244u);
             s1.setUInt32("linkWinNum", 281u);
             s1.setUInt32("score", 18u);
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("rank", 60u);
             s1.setUInt64("userId", 8589936614ull);
             s1.setString("name", "名3");
             s1.setUInt32("faceId", 171u);
             s1.setUInt32("frameId", 208u);
             s1.setUInt32("winNum", 245u);
             s1.setUInt32("linkWinNum", 282u);
             s1.setUInt32("score", 19u);
         }
     },
     "1880e2cfaa0620a90128ce0130f3013898024217083d10e78f8080201a04e5908d3320ac0128d10130f6014836521c08"
     "3b10e58f8080201a04e5908d3320aa0128cf0130f4013899024012521c083c10e68f8080201a04e5908d3320ab0128d0"
     "0130f501389a024013"},
    {"group 20 s_cVoyageBattleSendSoldierSupplyData", "s_cVoyageBattleSendSoldierSupplyData",
     [](Record& r) {
         r.setUInt32("hadRefreshSupplyCount", 170u);
         r.setUInt32("size", 207u);
         // The same packing as in the lists at tag 5, now at tag 6: key 32, four bytes, then f4 01
         // for 244 and 9f 02 for 287.
         r.mutableNumbers("data") = {244u, 287u};
     },
     "20aa0128cf013204f4019f02"},
    {"group 20 s_cVoyageBattleUpdateShipItem", "s_cVoyageBattleUpdateShipItem",
     [](Record& r) {
         r.setUInt64("guildId", 8589938614ull);
         r.setUInt32("shipIdx", 208u);
         r.setUInt32("curHp", 245u);
         r.setUInt32("beHit", 282u);
         // The body has 40 13 followed by 4a 13, and the two 13 bytes are unrelated. The first is
         // this value, 19; the second is the length of the first data entry, 6 + 4 + 6 + 3 bytes.
         r.setUInt32("size", 19u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt64("userId", 8589935615ull);
             s1.setString("userName", "s2");
             s1.setUInt64("guildId", 8589937615ull);
             s1.setUInt32("opEndTime", 172u);
         }
         {
             auto& s1 = r.addRecord("data");
             // One more than the id in the first entry, and the step carries into the next group:
             // 2^33 + 1023 is ff 87 80 80 20, while 2^33 + 1024 is 80 88 80 80 20.
             s1.setUInt64("userId", 8589935616ull);
             s1.setString("userName", "s2");
             s1.setUInt64("guildId", 8589937616ull);
             s1.setUInt32("opEndTime", 173u);
         }
     },
     "20b69f80802028d00130f501389a0240134a1308ff878080201202733218cf9780802020ac014a130880888080201202"
     "733218d09780802020ad01"},
    {"group 21 s_cCrossPvpSendOneStageBetData", "s_cCrossPvpSendOneStageBetData",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setUInt32("stage", 170u);
         r.setUInt32("size", 207u);
         {
             auto& s1 = r.addRecord("data");
             {
                 auto& s2 = s1.mutableRecord("userA");
                 // totalCrewScore is written as 10 64, so it sits at tag 2 of the nested record.
                 // Nothing is set for tag 1 and the body has nothing for it; the 0b in front
                 // covers the four numbers alone.
                 s2.setUInt32("totalCrewScore", 100u);
                 s2.setUInt32("betNum", 137u);
                 s2.setUInt32("isBet", 174u);
                 s2.setUInt32("ret", 211u);
             }
             {
                 // userA and userB hold equal numbers within an entry, so their eleven content
                 // bytes are identical. The keys 0a and 12, tags 1 and 2, are what separates them.
                 auto& s2 = s1.mutableRecord("userB");
                 s2.setUInt32("totalCrewScore", 100u);
                 s2.setUInt32("betNum", 137u);
                 s2.setUInt32("isBet", 174u);
                 s2.setUInt32("ret", 211u);
             }
             s1.setUInt64("folderId", 8589937614ull);
         }
         {
             auto& s1 = r.addRecord("data");
             {
                 auto& s2 = s1.mutableRecord("userA");
                 s2.setUInt32("totalCrewScore", 101u);
                 s2.setUInt32("betNum", 138u);
                 s2.setUInt32("isBet", 175u);
                 s2.setUInt32("ret", 212u);
             }
             {
                 auto& s2 = s1.mutableRecord("userB");
                 s2.setUInt32("totalCrewScore", 101u);
                 s2.setUInt32("betNum", 138u);
                 s2.setUInt32("isBet", 175u);
                 s2.setUInt32("ret", 212u);
             }
             s1.setUInt64("folderId", 8589937615ull);
         }
     },
     "1880e2cfaa0620aa0128cf0132200a0b106418890120ae0128d301120b106418890120ae0128d30118ce978080203220"
     "0a0b1065188a0120af0128d401120b1065188a0120af0128d40118cf97808020"},
    {"group 21 c_sCrossPvpCrewPutOnSecret", "c_sCrossPvpCrewPutOnSecret",
     [](Record& r) {
         r.setUInt32("crewIdx", 171u);
         r.setUInt32("pos", 208u);
         // An instance id of 2^33 + 6022, stored at tag 6 as 30 86 af 80 80 20. The field has to
         // be 64 bits wide to carry it.
         r.setUInt64("secretThisId", 8589940614ull);
     },
     "20ab0128d0013086af808020"},
    {"group 22 s_cCrossMineWarSendLastWarSituation", "s_cCrossMineWarSendLastWarSituation",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setUInt32("ret", 171u);
         r.setUInt32("mineId", 208u);
         r.setUInt32("hadOccupyTime", 245u);
         r.setUInt32("loseMoneyType", 282u);
         r.setUInt32("loseMoneyNum", 19u);
         r.setUInt32("size", 56u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt64("userId", 8589935615ull);
             s1.setString("userName", "s2");
             s1.setUInt64("guildId", 8589937615ull);
             s1.setString("guildName", "s4");
             s1.setUInt32("serverGroupId", 209u);
             s1.setUInt32("faceId", 246u);
             s1.setUInt32("frameId", 283u);
             // The first entry ends with 40 14 48 39 50 5e 58 83 01 60 a8 01. The next sample,
             // s_cCrossMineWarNotifyOccupyRet, ends with the same bytes but reads them as faceId,
             // frameId, enemyOccupyTime, moneyType and moneyNum. Names never travel, so a body
             // makes sense only with the right record.
             s1.setUInt32("nationNameId", 20u);
             s1.setUInt32("nationColorId", 57u);
             s1.setUInt32("rebelArmy", 94u);
             s1.setUInt32("zhanGongIGot", 131u);
             s1.setUInt32("gender", 168u);
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt64("userId", 8589935616ull);
             s1.setString("userName", "s2");
             s1.setUInt64("guildId", 8589937616ull);
             s1.setString("guildName", "s4");
             s1.setUInt32("serverGroupId", 210u);
             s1.setUInt32("faceId", 247u);
             s1.setUInt32("frameId", 284u);
             s1.setUInt32("nationNameId", 21u);
             s1.setUInt32("nationColorId", 58u);
             s1.setUInt32("rebelArmy", 95u);
             s1.setUInt32("zhanGongIGot", 132u);
             s1.setUInt32("gender", 169u);
         }
     },
     "1880e2cfaa0620ab0128d00130f501389a0240134838522908ff878080201202733218cf978080202202733428d10130"
     "f601389b0240144839505e58830160a80152290880888080201202733218d0978080202202733428d20130f701389c02"
     "4015483a505f58840160a901"},
    {"group 22 s_cCrossMineWarNotifyOccupyRet", "s_cCrossMineWarNotifyOccupyRet",
     [](Record& r) {
         r.setUInt32("ret", 172u);
         r.setUInt32("mineId", 209u);
         // The 64-bit id lies between narrower fields at tag 6: 30 87 af 80 80 20. Its width shows
         // only in the number of bytes, since uint32 and uint64 use the same key form.
         r.setUInt64("userId", 8589940615ull);
         r.setString("name", "s7");
         r.setUInt32("faceId", 20u);
         r.setUInt32("frameId", 57u);
         r.setUInt32("enemyOccupyTime", 94u);
         r.setUInt32("moneyType", 131u);
         r.setUInt32("moneyNum", 168u);
     },
     "20ac0128d1013087af8080203a02733740144839505e58830160a801"},
    {"group 22 s_cCrossMineWarSendMineExtraData", "s_cCrossMineWarSendMineExtraData",
     [](Record& r) {
         r.setUInt32("mineId", 173u);
         r.setUInt32("crewIdx", 210u);
         r.setUInt32("incomeNum", 247u);
         // The string comes last at tag 7, as 3a 02 73 37, after three two-byte numbers with keys
         // 20, 28 and 30.
         r.setString("msg", "s7");
     },
     "20ad0128d20130f7013a027337"},
    {"group 25 stRtDramaSignGuildBatchUserCmd", "stRtDramaSignGuildBatchUserCmd",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setUInt32("size", 174u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("tgtSeasonId", 64u);
             s1.setUInt32("curSeasonId", 101u);
             s1.setUInt64("guildId", 8589937618ull);
             s1.setString("guildName", "s4");
             // Each entry carries two 64-bit ids, at tags 3 and 5, of six bytes each with their
             // keys. Together with the two strings and the five smaller numbers that makes 33
             // bytes, the 21 after the key 2a.
             s1.setUInt64("leaderUserId", 8589939618ull);
             s1.setString("leaderName", "名6");
             s1.setUInt32("curMemberCnt", 286u);
             s1.setUInt32("maxMemberCnt", 23u);
             s1.setUInt32("tgtZoneId", 60u);
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("tgtSeasonId", 65u);
             s1.setUInt32("curSeasonId", 102u);
             s1.setUInt64("guildId", 8589937619ull);
             s1.setString("guildName", "s4");
             s1.setUInt64("leaderUserId", 8589939619ull);
             s1.setString("leaderName", "名6");
             s1.setUInt32("curMemberCnt", 287u);
             s1.setUInt32("maxMemberCnt", 24u);
             s1.setUInt32("tgtZoneId", 61u);
         }
     },
     "1880e2cfaa0620ae012a210840106518d2978080202202733428a2a78080203204e5908d36389e024017483c2a210841"
     "106618d3978080202202733428a3a78080203204e5908d36389f024018483d"},
    {"group 46 c_simulationCombat", "c_simulationCombat",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         // count is set to 195 while two troops follow, so here too the number is plain data that
         // the encoder passes on as 20 c3 01.
         r.setUInt32("count", 195u);
         r.setUInt32("combatMode", 232u);
         {
             auto& s1 = r.addRecord("troops");
             s1.setUInt32("troopsId", 85u);
             s1.setString("troopsName", "s2");
             s1.setUInt32("morale", 159u);
             s1.setUInt32("armyType", 196u);
             s1.setUInt32("fateSkill", 233u);
             s1.setUInt32("soldierTokenId", 270u);
             s1.setUInt32("soldierTokenLv", 7u);
             {
                 // Three levels of length have to agree. The hero's nine numbers take 22 bytes
                 // (16), beauty takes 7, and the surrounding troop counts both with their own keys
                 // and lengths: 20 + 24 + 9 = 53, which is 35.
                 auto& s2 = s1.addRecord("heros");
                 s2.setUInt32("heroId", 86u);
                 s2.setUInt32("level", 123u);
                 s2.setUInt32("suit", 160u);
                 s2.setUInt32("totalNum", 197u);
                 s2.setUInt32("curNum", 234u);
                 s2.setUInt32("force", 271u);
                 s2.setUInt32("intelligence", 8u);
                 s2.setUInt32("command", 45u);
                 s2.setUInt32("speed", 82u);
             }
             {
                 // beauty is a single record at tag 9 and follows the hero list at tag 8, so 4a 07
                 // comes directly after the hero's last byte.
                 auto& s2 = s1.mutableRecord("beauty");
                 s2.setUInt32("id", 88u);
                 s2.setUInt32("level", 125u);
                 s2.setUInt32("likingVal", 162u);
             }
         }
         {
             auto& s1 = r.addRecord("troops");
             s1.setUInt32("troopsId", 86u);
             s1.setString("troopsName", "s2");
             s1.setUInt32("morale", 160u);
             s1.setUInt32("armyType", 197u);
             s1.setUInt32("fateSkill", 234u);
             s1.setUInt32("soldierTokenId", 271u);
             s1.setUInt32("soldierTokenLv", 8u);
             {
                 auto& s2 = s1.addRecord("heros");
                 s2.setUInt32("heroId", 87u);
                 s2.setUInt32("level", 124u);
                 s2.setUInt32("suit", 161u);
                 s2.setUInt32("totalNum", 198u);
                 s2.setUInt32("curNum", 235u);
                 s2.setUInt32("force", 272u);
                 s2.setUInt32("intelligence", 9u);
                 s2.setUInt32("command", 46u);
                 s2.setUInt32("speed", 83u);
             }
             {
                 auto& s2 = s1.mutableRecord("beauty");
                 s2.setUInt32("id", 89u);
                 s2.setUInt32("level", 126u);
                 s2.setUInt32("likingVal", 163u);
             }
         }
     },
     "1880e2cfaa0620c30128e8013235085512027332189f0120c40128e901308e02380742160856107b18a00120c50128ea"
     "01308f023808402d48524a070858107d18a201323508561202733218a00120c50128ea01308f02380842160857107c18"
     "a10120c60128eb013090023809402e48534a070859107e18a301"},
    {"group 46 s_cSendNotifyUserSuccessGet", "s_cSendNotifyUserSuccessGet",
     [](Record& r) {
         r.setUInt64("userId", 8589938639ull);
         r.setString("name", "s5");
         r.setString("leagueName", "名6");
         r.setUInt32("faceId", 7u);
         r.setUInt32("frameId", 44u);
         {
             // No size field goes with this list. The reader finds the entries by their repeated
             // key 4a and stops at the end of the body.
             auto& s1 = r.addRecord("items");
             s1.setUInt32("type", 86u);
             s1.setUInt32("id", 123u);
             s1.setUInt32("num", 160u);
         }
         {
             auto& s1 = r.addRecord("items");
             s1.setUInt32("type", 87u);
             s1.setUInt32("id", 124u);
             s1.setUInt32("num", 161u);
         }
     },
     "20cf9f8080202a0273353204e5908d363807402c4a070856107b18a0014a070857107c18a101"},
    {"group 46 c_sBatchSimulationCombat", "c_sBatchSimulationCombat",
     [](Record& r) {
         r.setUInt32("count", 197u);
         r.setUInt32("combatMode", 234u);
         // Both troop fields are strings, so their content is copied as UTF-8 and not read as a
         // number: 32 04 e5 90 8d 36 for this one.
         r.setString("troop1IdStr", "名6");
         r.setString("troop2IdStr", "s7");
     },
     "20c50128ea013204e5908d363a027337"},
    {"group 48 s_cAuctionGoodsList", "s_cAuctionGoodsList",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setUInt32("type", 197u);
         r.setUInt64("guildId", 8589939640ull);
         // The message and its entries both have an endTime. This one is tag 6 of the message, 30
         // 8f 02 for 271; the one in the first entry is tag 5, 28 eb 01 for 235.
         r.setUInt32("endTime", 271u);
         r.setUInt32("isAllGoodsClose", 8u);
         r.setUInt32("bonus", 45u);
         r.setUInt32("size", 82u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("idx", 87u);
             // 2^33 + 2049 is written as 81 90 80 80 20, where 2049 is 16 * 128 + 1. The entry's
             // eight numbers add up to 24 bytes, the 18 after 52.
             s1.setUInt64("userId", 8589936641ull);
             s1.setUInt32("cityId", 161u);
             s1.setUInt32("status", 198u);
             s1.setUInt32("endTime", 235u);
             s1.setUInt32("price", 272u);
             s1.setUInt32("bidTime", 9u);
             s1.setUInt32("priceTime", 46u);
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("idx", 88u);
             s1.setUInt64("userId", 8589936642ull);
             s1.setUInt32("cityId", 162u);
             s1.setUInt32("status", 199u);
             s1.setUInt32("endTime", 236u);
             s1.setUInt32("price", 273u);
             s1.setUInt32("bidTime", 10u);
             s1.setUInt32("priceTime", 47u);
         }
     },
     "1880e2cfaa0620c50128b8a7808020308f023808402d48525218085710819080802018a10120c60128eb013090023809"
     "402e5218085810829080802018a20120c70128ec01309102380a402f"},
    {"group 48 s_cAuctionGoodUpdate", "s_cAuctionGoodUpdate",
     [](Record& r) {
         r.setUInt32("type", 198u);
         r.setUInt64("guildId", 8589939641ull);
         r.setUInt32("endTime", 272u);
         // bonus is tag 7 in this record (38 09) but tag 8 in s_cAuctionGoodsList, where
         // isAllGoodsClose takes tag 7. Filling one record by the tags of the other would put the
         // number into the wrong field.
         r.setUInt32("bonus", 9u);
         {
             // The goods have the same layout as a list entry in s_cAuctionGoodsList and the same
             // 24 bytes of length, but appear once and at tag 8, so the key is 42 and not 52.
             auto& s1 = r.mutableRecord("data");
             s1.setUInt32("idx", 90u);
             s1.setUInt64("userId", 8589936644ull);
             s1.setUInt32("cityId", 164u);
             s1.setUInt32("status", 201u);
             s1.setUInt32("endTime", 238u);
             s1.setUInt32("price", 275u);
             s1.setUInt32("bidTime", 12u);
             s1.setUInt32("priceTime", 49u);
         }
     },
     "20c60128b9a780802030900238094218085a10849080802018a40120c90128ee01309302380c4031"},
    {"group 55 s_cSendIdiomPassRankData", "s_cSendIdiomPassRankData",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         {
             // myData stands at tag 4, ahead of size at tag 5 and the list at tag 6, giving the
             // keys 22, 28 and 32. Its length of 37 bytes (25) equals that of the entries, because
             // its values need the same number of bytes.
             auto& s1 = r.mutableRecord("myData");
             s1.setUInt32("rank", 96u);
             s1.setUInt64("userId", 8589936650ull);
             s1.setString("name", "名3");
             s1.setUInt32("index", 207u);
             s1.setUInt32("faceId", 244u);
             s1.setUInt32("frameId", 281u);
             s1.setUInt32("stateId", 18u);
             s1.setUInt64("guildId", 8589942650ull);
             s1.setString("guildName", "名9");
         }
         r.setUInt32("size", 241u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("rank", 94u);
             s1.setUInt64("userId", 8589936648ull);
             s1.setString("name", "名3");
             s1.setUInt32("index", 205u);
             s1.setUInt32("faceId", 242u);
             s1.setUInt32("frameId", 279u);
             s1.setUInt32("stateId", 16u);
             s1.setUInt64("guildId", 8589942648ull);
             s1.setString("guildName", "名9");
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("rank", 95u);
             s1.setUInt64("userId", 8589936649ull);
             s1.setString("name", "名3");
             s1.setUInt32("index", 206u);
             s1.setUInt32("faceId", 243u);
             s1.setUInt32("frameId", 280u);
             s1.setUInt32("stateId", 17u);
             s1.setUInt64("guildId", 8589942649ull);
             s1.setString("guildName", "名9");
         }
     },
     "1880e2cfaa0622250860108a908080201a04e5908d3320cf0128f401309902381240fabe8080204a04e5908d3928f101"
     "3225085e1088908080201a04e5908d3320cd0128f201309702381040f8be8080204a04e5908d393225085f1089908080"
     "201a04e5908d3320ce0128f301309802381140f9be8080204a04e5908d39"},
    {"group 55 s_cSendTowerDefenseRewardsData", "s_cSendTowerDefenseRewardsData",
     [](Record& r) {
         r.setUInt32("size", 205u);
         // The larger number comes first, and the body keeps it so: f2 01 and then dd 01. A list
         // is written in the order it was given and is not sorted.
         r.mutableNumbers("idList") = {242u, 221u};
     },
     "20cd012a04f201dd01"},
    {"group 55 s_cSendHitSoilResultData", "s_cSendHitSoilResultData",
     [](Record& r) {
         r.setUInt32("finish", 206u);
         r.setUInt32("costTime", 243u);
         // A positive int32 is written like an unsigned number: 63000 is 3 * 16384 + 108 * 128 +
         // 24, which gives 98 ec 03.
         r.setInt32("hitScore", 63000);
         // A negative int32 is widened to 64 bits before it is written, so -64 takes ten bytes,
         // c0, eight times ff, and 01. Writing just its 32 bits would give five bytes and no
         // longer match protoc.
         r.setInt32("gameScore", -64);
         r.setUInt64("beautyThisId", 8589942649ull);
         r.setUInt32("newMood", 91u);
         r.setUInt32("rank", 128u);
         {
             auto& s1 = r.mutableRecord("lastData");
             s1.setUInt32("rank", 98u);
             s1.setUInt64("userId", 8589936652ull);
             s1.setString("name", "名3");
             s1.setUInt32("param", 209u);
             s1.setUInt32("faceId", 246u);
             s1.setUInt32("frameId", 283u);
             // The same ten-byte form inside a nested record: -67 starts with bd. With its key it
             // takes 11 of the 34 bytes that the length 22 announces for lastData.
             s1.setInt32("score", -67);
         }
     },
     "20ce0128f3013098ec0338c0ffffffffffffffff0140f9be808020485b5080015a220862108c908080201a04e5908d33"
     "20d10128f601309b0238bdffffffffffffffff01"},
    {"group 57 s_cSendCanJoinNestList", "s_cSendCanJoinNestList",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setUInt32("size", 206u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt64("id", 8589935650ull);
             s1.setUInt32("tileIdx", 133u);
             s1.setUInt32("level", 170u);
             s1.setUInt64("userId", 8589938650ull);
             s1.setString("name", "s5");
             s1.setUInt32("face", 281u);
             s1.setUInt32("frameId", 18u);
             s1.setString("guildName", "s8");
             s1.setUInt32("memberNum", 92u);
             {
                 auto& s2 = s1.addRecord("members");
                 s2.setUInt64("userId", 8589935651ull);
                 s2.setString("name", "s2");
                 // In the members entries frameId is tag 3 and faceId tag 4, the reverse of the
                 // order in the enclosing entry, where face comes before frameId. The bytes are 18
                 // ab 01 for 171 and 20 d0 01 for 208.
                 s2.setUInt32("frameId", 171u);
                 s2.setUInt32("faceId", 208u);
             }
             // hasApplied is tag 11 and follows the members list, so 58 a6 01 closes the entry
             // after the 16 bytes of the member. It belongs to the enclosing entry and must be set
             // through s1.
             s1.setUInt32("hasApplied", 166u);
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt64("id", 8589935651ull);
             s1.setUInt32("tileIdx", 134u);
             s1.setUInt32("level", 171u);
             s1.setUInt64("userId", 8589938651ull);
             s1.setString("name", "s5");
             s1.setUInt32("face", 282u);
             s1.setUInt32("frameId", 19u);
             s1.setString("guildName", "s8");
             s1.setUInt32("memberNum", 93u);
             {
                 auto& s2 = s1.addRecord("members");
                 s2.setUInt64("userId", 8589935652ull);
                 s2.setString("name", "s2");
                 s2.setUInt32("frameId", 172u);
                 s2.setUInt32("faceId", 209u);
             }
             s1.setUInt32("hasApplied", 167u);
         }
     },
     "1880e2cfaa0620ce012a3608a28880802010850118aa0120da9f8080202a027335309902381242027338485c521008a3"
     "888080201202733218ab0120d00158a6012a3608a38880802010860118ab0120db9f8080202a027335309a0238134202"
     "7338485d521008a4888080201202733218ac0120d10158a701"},
    {"group 57 s_cNotifyUserJoinNestTeam", "s_cNotifyUserJoinNestTeam",
     [](Record& r) {
         r.setUInt64("userId", 8589938650ull);
         r.setString("name", "s5");
         r.setString("guildName", "名6");
         // A one-byte value ends this flat body: 38 12 is 18 at tag 7. Tags 4 to 7 are filled
         // without a gap, with an id, two strings and this number.
         r.setUInt32("official", 18u);
     },
     "20da9f8080202a0273353204e5908d363812"},
    {"group 57 s_cSendNotifyUserPurgeSuccessGet", "s_cSendNotifyUserPurgeSuccessGet",
     [](Record& r) {
         r.setUInt32("size", 208u);
         {
             auto& s1 = r.addRecord("members");
             s1.setUInt64("userId", 8589935652ull);
             s1.setString("name", "s2");
             s1.setString("leagueName", "名3");
             s1.setUInt32("official", 209u);
             s1.setUInt32("faceId", 246u);
             s1.setUInt32("frameId", 283u);
         }
         {
             auto& s1 = r.addRecord("members");
             s1.setUInt64("userId", 8589935653ull);
             s1.setString("name", "s2");
             s1.setString("leagueName", "名3");
             s1.setUInt32("official", 210u);
             s1.setUInt32("faceId", 247u);
             s1.setUInt32("frameId", 284u);
         }
         // Two plain fields separate the two lists, so the body runs through members at tag 5,
         // then 30 9a 02 and the name, and then items at tag 8. size was set once, ahead of both
         // lists.
         r.setUInt32("tileIdx", 282u);
         r.setString("nestName", "s7");
         {
             auto& s1 = r.addRecord("items");
             s1.setUInt32("type", 98u);
             // 135 needs two bytes (87 01), so this entry is 8 bytes long. The entries in
             // s_cSendNotifyUserSuccessGet have the same three members but ids below 128, and come
             // to 7.
             s1.setUInt32("id", 135u);
             s1.setUInt32("num", 172u);
         }
         {
             auto& s1 = r.addRecord("items");
             s1.setUInt32("type", 99u);
             s1.setUInt32("id", 136u);
             s1.setUInt32("num", 173u);
         }
     },
     "20d0012a1908a488808020120273321a04e5908d3320d10128f601309b022a1908a588808020120273321a04e5908d33"
     "20d20128f701309c02309a023a0273374208086210870118ac014208086310880118ad01"},
    {"group 60 s_cCross12PvpHeroCmd", "s_cCross12PvpHeroCmd",
     [](Record& r) {
         r.setUInt32("dwTimestamp", 1700000000u);
         r.setUInt32("size", 209u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("id", 99u);
             s1.setUInt32("level", 136u);
             s1.setUInt32("stamina", 173u);
             s1.setUInt32("star", 210u);
             s1.setUInt32("awake", 247u);
             s1.setUInt32("honour", 284u);
             s1.setUInt32("point", 21u);
             s1.setUInt32("location", 58u);
             s1.setUInt32("maxStamina", 95u);
             {
                 // An entry here holds three lists in a row, at tags 10, 11 and 12. The numbers in
                 // props and skills are equal, so both give the same eleven bytes after 0b, and
                 // just the keys 52 and 62 tell them apart.
                 auto& s2 = s1.addRecord("props");
                 s2.setUInt32("propId", 100u);
                 s2.setUInt32("propVal", 137u);
                 s2.setUInt32("propToal", 174u);
                 s2.setUInt32("percent", 211u);
             }
             {
                 // suits has two numbers instead of four and takes 5 bytes, written as 5a 05 08 64
                 // 10 89 01.
                 auto& s2 = s1.addRecord("suits");
                 s2.setUInt32("suitId", 100u);
                 s2.setUInt32("suitVal", 137u);
             }
             {
                 auto& s2 = s1.addRecord("skills");
                 s2.setUInt32("pos", 100u);
                 s2.setUInt32("skillId", 137u);
                 s2.setUInt32("skillLv", 174u);
                 s2.setUInt32("skillStar", 211u);
             }
             // heroScore at tag 13 comes after the nested lists and completes the 59 bytes (3b) of
             // the entry: 23 for the first nine numbers, 13 + 7 + 13 for the lists, and 3 for this
             // one.
             s1.setUInt32("heroScore", 243u);
         }
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("id", 100u);
             s1.setUInt32("level", 137u);
             s1.setUInt32("stamina", 174u);
             s1.setUInt32("star", 211u);
             s1.setUInt32("awake", 248u);
             s1.setUInt32("honour", 285u);
             s1.setUInt32("point", 22u);
             s1.setUInt32("location", 59u);
             s1.setUInt32("maxStamina", 96u);
             {
                 auto& s2 = s1.addRecord("props");
                 s2.setUInt32("propId", 101u);
                 s2.setUInt32("propVal", 138u);
                 s2.setUInt32("propToal", 175u);
                 s2.setUInt32("percent", 212u);
             }
             {
                 auto& s2 = s1.addRecord("suits");
                 s2.setUInt32("suitId", 101u);
                 s2.setUInt32("suitVal", 138u);
             }
             {
                 auto& s2 = s1.addRecord("skills");
                 s2.setUInt32("pos", 101u);
                 s2.setUInt32("skillId", 138u);
                 s2.setUInt32("skillLv", 175u);
                 s2.setUInt32("skillStar", 212u);
             }
             s1.setUInt32("heroScore", 244u);
         }
     },
     "1880e2cfaa0620d1012a3b086310880118ad0120d20128f701309c023815403a485f520b086410890118ae0120d3015a"
     "050864108901620b086410890118ae0120d30168f3012a3b086410890118ae0120d30128f801309d023816403b486052"
     "0b0865108a0118af0120d4015a050865108a01620b0865108a0118af0120d40168f401"},
    {"group 60 c_sCross12PvpReqSelect", "c_sCross12PvpReqSelect",
     [](Record& r) {
         r.setUInt32("selectType", 210u);
         r.setUInt32("size", 247u);
         // The order is again kept as given, 9c 02 for 284 before ed 01 for 237, packed at tag 6
         // behind selectType and size.
         r.mutableNumbers("data") = {284u, 237u};
     },
     "20d20128f70132049c02ed01"},
    {"group 60 c_sCross12PvpBeautyFollowCrew", "c_sCross12PvpBeautyFollowCrew",
     [](Record& r) {
         r.setUInt32("crewIdx", 211u);
         // The id sits at tag 5, directly after crewIdx, and is 2^33 + 5062: 28 c6 a7 80 80 20.
         r.setUInt64("thisId", 8589939654ull);
     },
     "20d30128c6a7808020"},
};
// clang-format on

TEST(EventsGoldenSamples, EncodeLikeProtocAndDecodeBack) {
    // The rows share no state: each filler captures nothing and works on the record it is handed,
    // so samples can be added, removed or reordered freely. The expected hex of a row is one
    // string even where it spans several lines, and a line may end in the middle of a value.
    // Changing a number in a filler means producing its hex again with protoc, along with every
    // length that encloses it.
    for (const GoldenCase& s : kSamples) ExpectGolden(s);
}

}  // namespace
}  // namespace Zentho::proto::test
