// One sample record per command group of the account, player, economy and social share, plus the shared
// structures with the deepest nesting. The expected bodies were produced by `protoc --encode` from the
// same .proto files, so they check our tables and codec against an independent encoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/proto/GoldenCase.h"

namespace Zentho::proto::test {
namespace {

// Each row holds a label, a record name, a function that fills the record and the expected body as
// hex. The functions run when a row is checked, not when the table is built. In the command rows
// the bodies start at field 4 or 5, because the header fields 1 to 3 keep their defaults and are
// left out. A tag is field number * 8 + wire type, so 20 is field 4 as a varint and 22 is field 4
// with a length.
const GoldenCase kSamples[] = {
    {"group 1 login success", "stServerReturnLoginSuccessCmd",
     [](Record& r) {
         r.setString("accName", "acc");
         r.setString("zone", "z1");
         // 300 does not fit in the seven value bits of one byte, so it is written as ac 02, low
         // bits first: 44 + 2 * 128. The tag before it is 38, field 7. The last field of this
         // record, urlMd5, is number 17, and its tag needs two bytes as well: 17 * 8 + 2 = 138
         // becomes 8a 01.
         r.setUInt32("loginTempID", 300u);
         r.setUInt32("wdPort", 7000u);
         r.setString("key", "k");
         r.setString("urlMd5", "0f");
     },
     "22036163632a027a3138ac0248d83662016b8a01023066"},
    {"group 1 password logon", "stPasswdLogonUserCmd",
     [](Record& r) {
         r.setUInt32("loginTempID", 1u);
         r.setString("pstrName", "n");
         r.setString("IMEI1", "i");
         r.setString("phoneNetService", "s");
     },
     "200132016e4201697a0173"},
    {"group 1 channel blob", "stQzjhVxMobileLoginUserCmd",
     [](Record& r) {
         r.setUInt32("size", 2u);
         // The explicit length 2 is needed: without it the string would end at the leading zero
         // byte and be empty. The byte ff can never occur in UTF-8, so the row also shows that a
         // bytes field passes raw data through unchanged, as 2a 02 00 ff.
         r.setBytes("str", std::string("\x00\xff", 2));
     },
     "20022a0200ff"},
    {"group 2 season", "stSyncSeasonTimeInfo",
     [](Record& r) {
         r.setUInt32("season", 3u);
         r.setUInt32("seasonStartTime", 1700000000u);
         r.setString("mergeZones", "1,2");
         r.setString("regionName", "R");
     },
     "20032880e2cfaa064a03312c32520152"},
    {"group 2 ping", "stPingTimeTimerUserCmd",
     [](Record& r) {
         r.setUInt32("serialNo", 9u);
         // This is 2^40. The varint has five bytes of 80, which stand for 35 zero bits, and then
         // 20, which is 2^5. Cutting the value to 32 bits would leave zero, and the field would
         // vanish from the body.
         r.setUInt64("time", 1099511627776ull);
     },
     "200928808080808020"},
    {"group 2 open day", "s_stRspServerOpenDay",
     [](Record& r) {
         r.setUInt32("openDay", 1u);
         r.setUInt32("starTime", 2u);
     },
     "20014002"},
    {"group 3 main data", "stMainUserDataUserCmd",
     [](Record& r) {
         {
             auto& s1 = r.mutableRecord("data");
             s1.setUInt64("tempId", 5ull);
             s1.setString("name", "me");
             // Numbers in a list are packed: one tag, the length in bytes, then the values. Here
             // that is 52 04 01 00 c8 01, where 200 takes two bytes. The zero in the middle must
             // be written, since dropping it would move 200 to another position; only a single
             // field at its default is left out.
             s1.mutableNumbers("moneys") = {1u, 0u, 200u};
             s1.setUInt32("zoneForTransfer", 7u);
         }
     },
     "220f08051a026d6552040100c801c00107"},
    {"group 3 map with npcs", "stMapScreenSizeDataUserCmd",
     [](Record& r) {
         r.setUInt32("mapid", 1u);
         r.setString("pstrFilename", "m");
         {
             // Each addRecord call under the same name appends one entry, and each entry gets its
             // own tag 7a and length, in the order of the calls. The first takes six bytes for id,
             // x and y. The second sets only id and shrinks to 7a 02 08 04.
             auto& s1 = r.addRecord("npc_list");
             s1.setUInt32("id", 1u);
             s1.setUInt32("x", 2u);
             s1.setUInt32("y", 3u);
         }
         {
             auto& s1 = r.addRecord("npc_list");
             s1.setUInt32("id", 4u);
         }
     },
     "20014a016d7a060801100218037a020804"},
    {"group 3 hp and mp", "stSetHPAndMPDataUserCmd",
     [](Record& r) {
         r.setUInt32("reason", 1u);
         // 2^32 is the smallest value that no longer fits in 32 bits. It is written as 80 80 80 80
         // 10: four bytes for 28 zero bits, then 2^4.
         r.setUInt64("dwTempId", 4294967296ull);
         r.setUInt32("dwNg", 9u);
     },
     "20012880808080104809"},
    {"group 4 items", "s_cSendUserObjectData",
     [](Record& r) {
         r.setUInt32("reason", 2u);
         r.setUInt32("size", 1u);
         {
             // The length of a nested record counts everything inside it, including the tags and
             // lengths of deeper records. For this entry that is 14 hex, or 20 bytes: two each for
             // thisId and id, four for the packed skills, and six each for prop and heros. A wrong
             // inner length would therefore also spoil the outer one.
             auto& s1 = r.addRecord("data");
             s1.setUInt64("thisId", 10ull);
             s1.setUInt32("id", 20u);
             s1.mutableNumbers("skills") = {7u, 8u};
             {
                 auto& s2 = s1.addRecord("prop");
                 s2.setUInt32("key", 1u);
                 s2.setUInt32("val", 2u);
             }
             {
                 auto& s2 = s1.addRecord("heros");
                 s2.setUInt32("pos", 1u);
                 s2.setUInt32("heroId", 9u);
             }
         }
     },
     "200228013214080a10144a0207085204080110025a0408011009"},
    {"group 4 use with signed params", "c_sUseObject",
     [](Record& r) {
         r.setUInt64("objThisId", 1ull);
         r.setUInt32("useNum", 2u);
         {
             auto& s1 = r.mutableRecord("paramList");
             // A negative int32 is extended to 64 bits before it is written, so -1 takes ten
             // bytes, nine of ff and then 01. The record length 0d follows from that: 1 + 10 bytes
             // for this field and 2 for cParam2. Writing only 32 bits would give five bytes and a
             // different body.
             s1.setInt32("cParam1", -1);
             s1.setInt32("cParam2", 5);
         }
     },
     "20012802320d08ffffffffffffffffff011005"},
    {"group 4 visit result", "s_cSendVisitResult",
     [](Record& r) {
         r.setUInt32("leftTimes", 1u);
         {
             auto& s1 = r.addRecord("data");
             {
                 // Field numbers start afresh in each record. Here logitem is field 1 of data and
                 // content is field 1 of logitem, so the tag 0a appears twice in a row of nested
                 // records: 0a 03 0a 01 76.
                 auto& s2 = s1.mutableRecord("logitem");
                 s2.setString("content", "v");
             }
             s1.setUInt64("thisId", 3ull);
             s1.setUInt32("param3", 4u);
         }
     },
     "20013a090a030a017620033804"},
    {"group 4 upgrade with heroes", "c_sReqEquipUpgradeCostHero",
     [](Record& r) {
         r.setUInt32("opType", 1u);
         r.setUInt64("objThisId", 2ull);
         r.setUInt32("pos", 3u);
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("heroId", 4u);
             s1.setUInt32("camp", 5u);
             s1.setUInt32("quality", 6u);
             s1.setUInt64("heroThisId", 7ull);
         }
     },
     "200128023003380142080804100518062007"},
    {"group 4 titles", "s_cSendUserTitleData",
     [](Record& r) {
         r.setUInt32("curTitleId", 2u);
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("titleId", 2u);
             s1.setUInt32("deadline", 99u);
         }
     },
     "20022801320408021063"},
    {"group 10 big emojis", "stRtBatchUnlockBigEmoji",
     [](Record& r) {
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("emojiId", 3u);
             s1.setUInt32("validTime", 4u);
         }
     },
     "20012a0408031004"},
    {"group 10 chat emojis", "stRtNotityUnlockChatEmoji",
     [](Record& r) {
         r.setUInt32("size", 2u);
         // The length of a packed list is in bytes, not in elements. 5 takes one byte and 130
         // takes two, 82 01, so the length is 3 while size, an ordinary field set by hand, says 2.
         r.mutableNumbers("data") = {5u, 130u};
     },
     "20022a03058201"},
    {"group 13 observe", "s_cSendObserveData",
     [](Record& r) {
         {
             auto& s1 = r.mutableRecord("data");
             s1.setUInt64("userId", 1ull);
             // Fields up to 15 have a one-byte tag, such as 58 for this field 11. From 16 on the
             // tag is itself a two-byte varint: state is field 18, and 18 * 8 = 144 gives 90 01.
             // The record length 0d counts these extra bytes.
             s1.setUInt64("guildGroupId", 2ull);
             s1.setUInt32("state", 3u);
             s1.setUInt32("seasonZhanGong", 4u);
             s1.setUInt32("seasonKillLiuKouCnt", 5u);
         }
     },
     "220d08015802900103980104b80105"},
    {"group 13 friends", "s_cSendFriendList",
     [](Record& r) {
         r.setUInt32("friendType", 4u);
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt64("thisId", 1ull);
             s1.setUInt32("serverGroupId", 2u);
             s1.setString("guildName", "g");
             s1.setUInt32("rebelArmy", 1u);
         }
     },
     "200428013209080118023201675001"},
    {"group 13 qword list", "c_sInviteFriendGroupMember",
     [](Record& r) {
         r.setUInt64("groupThisId", 1ull);
         r.setUInt32("size", 2u);
         {
             // Here the 64-bit values are not a packed list. Each sits in its own record with the
             // single field val, so each costs an extra tag and length.
             auto& s1 = r.addRecord("usrThisIdList");
             s1.setUInt64("val", 2ull);
         }
         {
             auto& s1 = r.addRecord("usrThisIdList");
             // The largest uint64 needs the longest varint, ten bytes. With the tag 08 the entry
             // is 11 bytes long, which is the 0b after 32. The bytes equal those of a signed -1,
             // so only the field's type tells the two apart.
             s1.setUInt64("val", 18446744073709551615ull);
         }
     },
     "2001280232020802320b08ffffffffffffffffff01"},
    {"group 13 search", "s_cRetSearchFriendResult",
     [](Record& r) {
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt64("thisId", 1ull);
             s1.setUInt32("hadApply", 1u);
         }
     },
     "2a0408014001"},
    {"group 14 send chat", "c_sSendChatMsg",
     [](Record& r) {
         r.setUInt32("channelType", 2u);
         r.setUInt64("thisId", 1ull);
         r.setString("name", "n");
         // A time in milliseconds exceeds 32 bits, unlike the times in seconds in other rows. It
         // takes six bytes, fb d0 95 ff bc 31, after the two-byte tag 90 01 of field 18.
         r.setUInt64("opMsec", 1700000000123ull);
         r.setUInt32("msgType", 7u);
         r.setString("msgText", "hello");
         {
             auto& s1 = r.addRecord("msgEquip");
             s1.setUInt32("id", 1u);
             // A field name does not fix its number. In this record skills is field 5, tag 2a, and
             // prop is field 6, tag 32, while the group 4 items row has the same names as fields 9
             // and 10, tags 4a and 52. The number comes from the description of the record that
             // holds the field.
             s1.mutableNumbers("skills") = {3u, 4u};
             {
                 auto& s2 = s1.addRecord("prop");
                 s2.setUInt32("key", 1u);
                 s2.setUInt32("val", 2u);
             }
         }
         r.setString("regionName", "r");
         r.setUInt32("zoneForTransfer", 9u);
     },
     "200228013a016e9001fbd095ffbc31b80107c2010568656c6c6ff2010c08012a0203043204080110028a020172900209"},
    {"group 14 channel messages with attachments", "s_cSendOneChannelChatMsg",
     [](Record& r) {
         r.setUInt32("channelType", 4u);
         r.setUInt32("size", 1u);
         {
             // The deepest nesting in the table: data, msgCrew, msgTroop, then skills and kits
             // side by side. The lengths build up from the inside: msgTroop has 14 bytes, msgCrew
             // 20 and data 61, which is 3d. The expected hex is one string split over two
             // literals, and the split falls inside the byte pair da 01, so neither literal can be
             // read as whole bytes alone.
             auto& s1 = r.addRecord("data");
             s1.setUInt64("thisId", 1ull);
             s1.setUInt32("msgType", 2u);
             {
                 auto& s2 = s1.mutableRecord("msgCrew");
                 s2.setUInt32("soldierType", 1u);
                 s2.setUInt32("SoldierLevel", 2u);
                 {
                     auto& s3 = s2.addRecord("msgTroop");
                     s3.setUInt32("id", 1u);
                     {
                         auto& s4 = s3.addRecord("skills");
                         s4.setUInt32("pos", 1u);
                         s4.setUInt32("skillId", 2u);
                     }
                     {
                         auto& s4 = s3.addRecord("kits");
                         s4.setUInt32("key", 3u);
                         s4.setUInt32("val", 4u);
                     }
                 }
             }
             {
                 auto& s2 = s1.mutableRecord("msgBatReport");
                 s2.setUInt64("thisId", 5ull);
                 {
                     // mine and enemy are separate single fields, 3 and 4, so each appears at most
                     // once and setting one leaves the other alone. mine is written as 1a 05 0a 01
                     // 61 20 01, and enemy, with only honour set, as 22 02 30 02.
                     auto& s3 = s2.mutableRecord("mine");
                     s3.setString("name", "a");
                     s3.setUInt32("grade", 1u);
                 }
                 {
                     auto& s3 = s2.mutableRecord("enemy");
                     s3.setUInt32("honour", 2u);
                 }
             }
             {
                 auto& s2 = s1.mutableRecord("msgLianSheng");
                 s2.setUInt64("foldId", 6ull);
                 s2.setUInt32("honour", 7u);
             }
             {
                 auto& s2 = s1.mutableRecord("msgTeamApply");
                 s2.setUInt64("teamId", 8ull);
                 s2.setUInt32("curMemberNum", 3u);
             }
             s1.setUInt32("zoneForTransfer", 1u);
         }
     },
     "200430013a3d0801980102aa0114080110023a0e08013204080110023a0408031004b2010d08051a050a0161200122023002da0"
     "10408065007e2010408084003e80101"},
    {"group 14 channel chat", "stChannelChatUserCmd",
     [](Record& r) {
         r.setUInt32("dwType", 1u);
         r.setUInt64("dwFromID", 2ull);
         {
             auto& s1 = r.addRecord("hyperLinkParams");
             s1.setUInt32("type", 1u);
             s1.setUInt32("req", 2u);
             s1.setUInt64("ret", 3ull);
         }
         r.setString("realZoneName", "z");
     },
     "20013002ea0106080110021803fa01017a"},
    {"group 14 broadcast", "stBroadcastChatUserCmd",
     [](Record& r) {
         r.setUInt32("dwID", 1u);
         r.setUInt32("type", 44u);
         {
             auto& s1 = r.addRecord("param");
             s1.setUInt64("p1", 1ull);
             s1.setString("p2", "x");
             s1.setUInt64("p3", 2ull);
         }
     },
     "2001282c3a0708011201781802"},
    {"group 17 trade list", "s_cSendTradeItemList",
     [](Record& r) {
         r.setUInt32("objId", 1u);
         r.setUInt32("startPos", 2u);
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             {
                 // Because obj has only its field 2 set, it is written as 0a 02 10 03. Nothing
                 // marks the unset field before it.
                 auto& s2 = s1.mutableRecord("obj");
                 s2.setUInt32("id", 3u);
             }
             s1.setUInt64("ownerId", 4ull);
             s1.setUInt32("isDoubleTax", 1u);
         }
     },
     "2001480250015a080a02100310042801"},
    {"group 17 charge gift", "stMobileChargeGiveRetUserCmd",
     [](Record& r) {
         r.setUInt32("objid", 1u);
         r.setUInt64("giveUserId", 2ull);
         r.setString("userName", "u");
         r.setString("giveMsg", "m");
     },
     "200128024201754a016d"},
    {"group 17 charged ids", "rtNormalChargeAlreadyChargedPdtIdBatch",
     [](Record& r) {
         r.setUInt32("showDoubleRedPoint", 1u);
         r.setUInt32("size", 2u);
         r.mutableNumbers("data") = {101u, 102u};
     },
     "2001280232026566"},
    {"group 17 limit-time gifts", "rtLimitTimeGift",
     [](Record& r) {
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("giftId", 1u);
             s1.setUInt32("status", 2u);
             s1.setUInt32("endTime", 3u);
             s1.setUInt32("startTime", 4u);
         }
     },
     "2a080801100218032004"},
    {"group 17 trade records", "s_cRtTradeItemRecord",
     [](Record& r) {
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("type", 1u);
             s1.setUInt32("objId", 2u);
             s1.setUInt32("isNew", 1u);
         }
     },
     "2a06080110022801"},
    {"group 18 attack result", "stAttackResultUserCmd",
     [](Record& r) {
         r.setUInt32("ret", 1u);
         r.setUInt32("tildIdx", 2u);
         r.setUInt64("myLeagueId", 3ull);
         r.setUInt32("tgtCrewArmyType", 4u);
     },
     "2001280248037004"},
    {"group 18 time sync", "stTimeSyncUserCmd", [](Record& r) { r.setUInt32("serverTime", 1700000000u); },
     "2080e2cfaa06"},
    {"group 23 transfer window", "s_cSendTransferServerTimeData",
     [](Record& r) {
         r.setUInt32("openTime", 1u);
         r.setUInt32("opCd", 6u);
     },
     "20014806"},
    {"group 23 server list", "s_cSendServerListCanBeTransfered",
     [](Record& r) {
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("serverGroupId", 1u);
             s1.setUInt32("transferFlag", 1u);
         }
     },
     "20012a0408012001"},
    {"group 23 list request", "c_sGetServerListCanBeTransfered",
     [](Record& r) {
         r.setUInt32("zoneForTransfer", 1u);
         r.setString("curSeasonTransferLog", "l");
     },
     "20012a016c"},
    {"group 24 characters", "stUserInfoUserCmd",
     [](Record& r) {
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("charInfo");
             s1.setUInt64("id", 1ull);
             s1.setString("zone", "z");
             s1.setUInt32("culture", 2u);
             s1.setUInt64("exp", 3ull);
             s1.setString("interAccBindImei", "i");
         }
     },
     "20012a0d080112017a680270038a010169"},
    {"group 24 create", "stCreateSelectUserCmd",
     [](Record& r) {
         r.setString("strUserName", "n");
         r.setUInt32("culture", 1u);
     },
     "22016e5001"},
    {"group 24 check name", "stCheckNameSelectUserCmd",
     [](Record& r) {
         r.setString("zone", "z");
         r.setUInt32("err_code", 3u);
     },
     "22017a3003"},
    {"group 35 open mail", "rtOpenMail",
     [](Record& r) {
         r.setUInt32("type", 3u);
         r.setUInt64("fromUserId", 1ull);
         r.setString("fromName", "f");
         r.setString("text", "t");
         {
             auto& s1 = r.addRecord("items");
             s1.setUInt32("id", 1u);
         }
         {
             // The two items differ only in id, 5a 02 10 01 and 5a 02 10 02, so swapping them on
             // the way would change the body.
             auto& s1 = r.addRecord("items");
             s1.setUInt32("id", 2u);
         }
     },
     "200330013a01665201745a0210015a021002"},
    {"group 35 mail list", "rtGetMailList",
     [](Record& r) {
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("id", 1u);
             s1.setString("fromName", "a");
             s1.setString("title", "b");
             s1.setUInt32("createTime", 2u);
         }
     },
     "20012a0a08012201612a01624002"},
    {"group 42 guild tasks", "s_cGuildTaskInfoList",
     [](Record& r) {
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("id", 1u);
             s1.setUInt32("reachNum", 2u);
             s1.setUInt32("status", 3u);
         }
         // Set after the list and written after it too, as 30 04, because attLevel is field 6 and
         // data is field 5.
         r.setUInt32("attLevel", 4u);
     },
     "20012a060801100218033004"},
    {"group 42 tasks", "s_cTaskInfoList",
     [](Record& r) {
         r.setUInt32("chapter", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("id", 1u);
             // The name chapter occurs on both levels. Outside it is field 4 with value 1, written
             // 20 01; inside data it is field 5 with value 2, written 28 02. A lookup against the
             // wrong record's description would change the tag here.
             s1.setUInt32("chapter", 2u);
         }
     },
     "2001320408012802"},
    {"group 42 box update", "s_cDailyTaskBoxUpdateCmd",
     [](Record& r) {
         {
             auto& s1 = r.mutableRecord("item");
             s1.setUInt32("idx", 1u);
             s1.setUInt32("status", 2u);
         }
     },
     "220408011002"},
    {"group 43 attainment update", "s_cAttainmentUpdate",
     [](Record& r) {
         r.setUInt32("point", 5u);
         {
             auto& s1 = r.mutableRecord("item");
             s1.setUInt32("id", 1u);
             s1.setUInt64("userid", 2ull);
             s1.setString("name", "x");
         }
     },
     "20052a0708012002320178"},
    {"group 43 introduction", "s_cIntroductionInfo", [](Record& r) { r.setString("text", "intro"); },
     "2205696e74726f"},
    {"group 44 supremacy guilds", "s_cSupremacyGuild",
     [](Record& r) {
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("pos", 1u);
             s1.setUInt64("guildId", 2ull);
             s1.setString("guildName", "g");
         }
     },
     "20012a07080110021a0167"},
    {"group 44 supremacy update", "s_cSupremacyUpdate",
     [](Record& r) {
         {
             auto& s1 = r.mutableRecord("item");
             s1.setUInt32("id", 1u);
             s1.setUInt32("award", 5u);
         }
     },
     "220408012805"},
    {"group 50 office data", "s_cSendOfficeData",
     [](Record& r) {
         r.setUInt32("level", 2u);
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("level", 1u);
             s1.setUInt32("award", 2u);
         }
     },
     "20022801320408011002"},
    {"group 50 office cases", "s_cSendOfficeCaseData",
     [](Record& r) {
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("id", 1u);
             s1.setUInt32("stage", 2u);
             s1.setUInt32("endTime", 3u);
         }
     },
     "2a06080118022803"},
    {"group 50 case update", "s_cUpdateOfficeCase",
     [](Record& r) {
         {
             auto& s1 = r.mutableRecord("data");
             s1.setUInt32("id", 1u);
             s1.setUInt32("index", 4u);
         }
     },
     "220408012004"},
    {"group 50 case task update", "s_cSendOfficeCaseTaskUpdate",
     [](Record& r) {
         {
             auto& s1 = r.mutableRecord("data");
             s1.setUInt32("id", 1u);
             s1.setUInt32("status", 3u);
         }
     },
     "220408011803"},
    {"group 53 news", "stRspNewsAllInfo",
     [](Record& r) {
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("section", 1u);
             s1.setUInt32("option4", 2u);
             // The digits in a name say nothing about its field number. param10 is field 19, tag
             // 9a 01, and option4 is field 9, tag 48. Fields between them are not set and take no
             // space.
             s1.setString("param10", "p");
             s1.setUInt32("faceId", 3u);
         }
     },
     "20012a0b080148029a010170a00103"},
    {"group 53 like reply", "stRetNewsEventLick",
     [](Record& r) {
         r.setUInt32("section", 1u);
         r.setUInt32("lickNum", 2u);
         r.setUInt32("pick", 3u);
     },
     "200138024003"},
    {"group 59 standing", "s_cGetBigFunInfo",
     [](Record& r) {
         r.setUInt32("level", 1u);
         r.setUInt64("score", 4294967296ull);
         // -2 takes ten bytes, like any negative int32: fe, eight times ff, then 01. Together with
         // score, which is 2^32, the row mixes a signed and a wide unsigned value in one record.
         r.setInt32("payReturnCnt", -2);
         {
             auto& s1 = r.mutableRecord("giftPackGetData");
             s1.setUInt32("isGetWeekGiftPack", 1u);
             s1.setUInt32("size", 1u);
             // A list with one number is still packed, as 2a 01 09 with a length byte, and not
             // written as a plain varint field. The outer rewardGet behaves the same way: 72 01
             // 03.
             s1.mutableNumbers("officeGiftPack") = {9u};
         }
         r.setUInt32("size", 1u);
         r.mutableNumbers("rewardGet") = {3u};
     },
     "200128808080801050feffffffffffffffff016207180120012a01096801720103"},
    {"group 65 bi log with every field and non-ASCII text", "stBiItemLogUserCmd",
     [](Record& r) {
         {
             // Fills fields 1 to 23 without a gap, so the tags run past the change from one byte
             // to two between 15 and 16. String lengths count UTF-8 bytes, not characters: the two
             // characters of accName take 6, the one of itemName 3 and the ü of actionDesc 2. The
             // literals must therefore reach the program as UTF-8, or these bytes and the total of
             // 91, written 5b, would differ.
             auto& s1 = r.mutableRecord("data");
             s1.setUInt64("roleId", 18446744073709551615ull);
             s1.setString("accName", "账号");
             s1.setString("name", "名字");
             s1.setUInt32("zoneId", 1u);
             s1.setUInt32("module", 2u);
             s1.setUInt32("action", 3u);
             s1.setUInt32("subAction", 4u);
             s1.setUInt32("param1", 5u);
             s1.setUInt32("param2", 6u);
             s1.setUInt32("param3", 7u);
             s1.setUInt32("itemType", 8u);
             s1.setUInt32("itemId", 9u);
             s1.setString("itemName", "剑");
             s1.setUInt32("bind", 1u);
             s1.setUInt32("itemNum", 10u);
             s1.setUInt32("changeType", 11u);
             s1.setUInt32("changeNum", 12u);
             s1.setUInt32("time", 1700000000u);
             s1.setString("moduleName", "模块");
             s1.setString("actionDesc", "ü");
             s1.setUInt32("level", 13u);
             s1.setUInt32("vipLevel", 14u);
             s1.setString("extra", "e");
         }
     },
     "225b08ffffffffffffffffff011206e8b4a6e58fb71a06e5908de5ad972001280230033804400548065007580860096a03e5899"
     "17001780a80010b88010c900180e2cfaa069a0106e6a8a1e59d97a20102c3bca8010db0010eba010165"},
    {"group 65 af event", "stSyncAfEventUserCmd",
     [](Record& r) {
         // 142 is just past the one-byte limit of 127 and becomes 8e 01: 14 + 1 * 128.
         r.setUInt32("evtType", 142u);
         r.setUInt32("val", 1u);
     },
     "208e012801"},
    {"group 101 event tips", "s_cSendEventTips",
     [](Record& r) {
         r.setUInt32("eventType", 7u);
         r.setString("tips", "t");
         r.setUInt64("param", 1ull);
         r.setUInt64("thisId", 2ull);
         r.setUInt32("type", 3u);
     },
     "20072a0174300138024003"},
    {"group 101 stored strings", "stRetCliSaveStrData",
     [](Record& r) {
         r.setUInt32("size", 1u);
         {
             auto& s1 = r.addRecord("data");
             s1.setUInt32("id", 1u);
             s1.setString("strVal", "s");
         }
         {
             auto& s1 = r.addRecord("data");
             // An entry without strVal is two bytes shorter than one with an empty-looking string
             // would be: it is only 2a 02 08 02. size is written exactly as set above and is not
             // worked out from the number of entries.
             s1.setUInt32("id", 2u);
         }
     },
     "20012a0508011201732a020802"},
    {"group 101 code message", "stCodeMsgRespond",
     [](Record& r) {
         r.setUInt32("codeId", 1u);
         r.setString("param", "p");
     },
     "20012a0170"},
    {"shared combat report item", "stCombatReportUIItem",
     [](Record& r) {
         // This is 2^63 + 5, above the largest signed 64-bit value. The ten bytes are 85, eight
         // times 80, then 01 for the top bit. A codec that passed it through a signed type with a
         // range check would fail here.
         r.setUInt64("reportThisId", 9223372036854775813ull);
         r.setString("posName", "p");
         {
             auto& s1 = r.addRecord("troops");
             s1.setUInt64("troopsId", 1ull);
             {
                 // Two levels of lists: heros takes six bytes inside troops, which is 8 bytes long
                 // with its own id. The tag of troops is 82 01, since it is field 16.
                 auto& s2 = s1.addRecord("heros");
                 s2.setUInt32("heroId", 1u);
                 s2.setUInt32("CurNum", 2u);
             }
         }
         r.setUInt32("obZhanGong", 1u);
     },
     "20858080808080808080013a01708201080801620408013802880101"},
    {"shared scout hero", "stCombatReportScoutHeroItem",
     [](Record& r) {
         r.setUInt32("heroId", 1u);
         r.mutableNumbers("bookIds") = {1u, 2u};
         {
             auto& s1 = r.addRecord("suits");
             // Only key is set here, and only val in kits below. They are written as 08 01 and 10
             // 01, so the tag alone tells which half of the pair is present.
             s1.setUInt32("key", 1u);
         }
         {
             auto& s1 = r.addRecord("skills");
             s1.setUInt32("pos", 1u);
             s1.setUInt32("level", 2u);
         }
         {
             auto& s1 = r.addRecord("kits");
             s1.setUInt32("val", 1u);
         }
     },
     "08014a020102520208016204080118026a021001"},
    {"shared addition kv", "stAdditionKvItem",
     [](Record& r) {
         r.setUInt32("type", 1u);
         // A leading zero in a packed list is kept as well: 12 02 00 01.
         r.mutableNumbers("param") = {0u, 1u};
     },
     "080112020001"},
};

TEST(CoreGroupSamples, MatchTheIndependentEncoderBothWays) {
    // A fatal assertion inside a helper ends only that helper, so one failing row does not keep
    // the rows after it from being checked. A new sample needs only a new row in the table.
    for (const GoldenCase& c : kSamples) ExpectGolden(c);
}

}  // namespace
}  // namespace Zentho::proto::test
