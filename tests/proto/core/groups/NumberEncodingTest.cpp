// Integer edge cases of the catalogue's own fields: int32 is a plain varint of the sign-extended value (ten
// bytes when negative, never zigzag), uint64 ids keep all 64 bits, and values above 127 take more bytes.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/proto/GoldenCase.h"

namespace Zentho::proto::test {
namespace {

// Pins the exact bytes of integer fields at the edges of their ranges. Each case names a message,
// fills a record through a lambda and gives the expected body in hex; one test passes the table to
// ExpectGolden, and a second decodes hand-written bodies to check the sign of an int32.
const GoldenCase kNumbers[] = {
    {"int32 -1 in an item-use parameter", "useObjectParmas", [](Record& r) { r.setInt32("cParam1", -1); },
     "08 ff ff ff ff ff ff ff ff ff 01"},
    {"int32 minimum", "useObjectParmas", [](Record& r) { r.setInt32("cParam2", INT32_MIN); },
     "10 80 80 80 80 f8 ff ff ff ff 01"},
    {"int32 maximum stays five bytes", "useObjectParmas", [](Record& r) { r.setInt32("cParam1", INT32_MAX); },
     "08 ff ff ff ff 07"},
    {"negative pay-return count", "s_cGetBigFunInfo", [](Record& r) { r.setInt32("payReturnCnt", -1); },
     "50 ff ff ff ff ff ff ff ff ff 01"},
    {"temporary id 2^63 + 1", "stUserGameTimeTimerUserCmd",
     [](Record& r) { r.setUInt64("dwUserTempID", (uint64_t{1} << 63) + 1); },
     "20 81 80 80 80 80 80 80 80 80 01"},
    {"temporary id uint64 maximum", "stUserGameTimeTimerUserCmd",
     [](Record& r) { r.setUInt64("dwUserTempID", UINT64_MAX); }, "20 ff ff ff ff ff ff ff ff ff 01"},
    {"game time past 32 bits", "stGameTimeTimerUserCmd",
     [](Record& r) { r.setUInt64("qwGameTime", uint64_t{1} << 32); }, "20 80 80 80 80 10"},
    {"chat milliseconds past 32 bits", "t_OneChatMsg",
     [](Record& r) { r.setUInt64("opMsec", (uint64_t{1} << 32) + 1); }, "70 81 80 80 80 10"},
    {"crew id past 32 bits", "stRqCrewSendBigEmoji",
     [](Record& r) { r.setUInt64("crewTempId", uint64_t{1} << 32); }, "20 80 80 80 80 10"},
    {"report id above 2^63", "stCombatReportUIItem",
     [](Record& r) { r.setUInt64("reportThisId", (uint64_t{1} << 63) + 5); },
     "20 85 80 80 80 80 80 80 80 80 01"},
    {"secret id uint64 maximum", "stCrewSecretItem",
     [](Record& r) { r.setUInt64("secretThisId", UINT64_MAX); }, "10 ff ff ff ff ff ff ff ff ff 01"},
    {"uint32 maximum", "stUserVerifyVerCmd", [](Record& r) { r.setUInt32("version", UINT32_MAX); },
     "20 ff ff ff ff 0f"},
    {"money-change reason 296 takes two bytes", "s_cNotifyMoneyChange",
     [](Record& r) { r.setUInt32("reason", 296); }, "40 a8 02"},
    {"two-byte field key at tag 19", "t_OneChatMsg", [](Record& r) { r.setUInt32("msgType", 1); },
     "98 01 01"},
};

TEST(CoreGroupNumbers, GoldenBodies) {
    // INT32_MIN shows the sign extension: its 28 low zero bits give four 80 bytes, bits 28 to 34
    // give f8, the ones above give four ff, and bit 63 gives the final 01. A key outgrows one byte
    // from tag 16 on: tag 19 gives 19 * 8 = 152, written 98 01.
    for (const GoldenCase& c : kNumbers) ExpectGolden(c);
}

TEST(CoreGroupNumbers, SignedFieldsReadBackNegative) {
    // Key 50 is tag 10 as a varint. The value is -2 extended to 64 bits: the low seven bits 7e
    // become fe, then eight ff and a final 01.
    auto r = DecodeHex("s_cGetBigFunInfo", "50 fe ff ff ff ff ff ff ff ff 01");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->getInt32("payReturnCnt"), -2);
    // A zigzag writer would have sent 03 for -2; here it is the plain value 3.
    auto z = DecodeHex("s_cGetBigFunInfo", "50 03");
    ASSERT_TRUE(z.has_value());
    // A zigzag reader would turn the same byte into -2, so this check tells the two readings
    // apart.
    EXPECT_EQ(z->getInt32("payReturnCnt"), 3);
}

}  // namespace
}  // namespace Zentho::proto::test
