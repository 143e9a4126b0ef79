// Fields a newer server adds to these records survive a decode and re-encode byte for byte, written after
// the declared fields, also inside nested structures.
#include <gtest/gtest.h>

#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {
namespace {

TEST(CoreGroupUnknownFields, AreKeptAndWrittenAfterTheDeclaredOnes) {
    struct Case {
        const char* record;
        const char* body;
        const char* reencoded;
    };
    const Case cases[] = {
        {"stUserVerifyVerCmd", "f8 06 07 20 05", "20 05 f8 06 07"},
        {"stCodeMsgRespond", "20 01 30 01", "20 01 30 01"},
        {"t_KeyValue", "08 01 1a 02 61 62 10 02", "08 01 10 02 1a 02 61 62"},
        {"s_cSendUserObjectData", "32 04 60 09 10 05", "32 04 10 05 60 09"},
        {"stRtBatchUnlockChatEmoji", "35 01 00 00 00 2a 01 07", "2a 01 07 35 01 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        DecodeError err = DecodeError::None;
        auto r = DecodeHex(c.record, c.body, &err);
        ASSERT_TRUE(r.has_value()) << ToString(err);
        EXPECT_EQ(EncodeHex(*r), ToHex(Hex(c.reencoded)));
    }
    auto items = DecodeHex("s_cSendUserObjectData", "32 04 60 09 10 05");
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->getRecords("data").size(), 1u);
    EXPECT_EQ(items->getRecords("data")[0].getUInt32("id"), 5u);
    EXPECT_EQ(ToHex(items->getRecords("data")[0].unknownFields()), "6009");
    EXPECT_EQ(items->unknownFields(), "");
}

}  // namespace
}  // namespace Zentho::proto::test
