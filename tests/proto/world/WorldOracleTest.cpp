// libprotobuf as the oracle of every world, troop, hero and war record: it parses our bodies to the same
// values, and our decoder reads its bodies back to the same values.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "tests/proto/ProtoOracle.h"
#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {
namespace {

Oracle& TheOracle() {
    static Oracle oracle(ZENTHO_CATALOGUE_DESC);
    return oracle;
}

bool IsWorldFile(const MessageDesc& d) {
    return std::string_view(d.file).starts_with("world/");
}

// Every record once with every field set, nested two levels deep; messages and structures alike.
TEST(WorldOracle, LibprotobufAndOurCodecAgreeOnEveryWorldRecord) {
    Oracle& oracle = TheOracle();
    ASSERT_TRUE(oracle.ok()) << "descriptor set " << ZENTHO_CATALOGUE_DESC;
    std::map<std::string, int> perFile;
    uint64_t seed = 1;
    for (const MessageDesc& d : Catalogue().messages) {
        if (!IsWorldFile(d)) continue;
        ++perFile[d.file];
        Record ours(d);
        Fill(ours, seed++, 2);
        const std::string body = Encode(ours);

        auto theirs = oracle.New(d.name);
        ASSERT_NE(theirs, nullptr) << d.name;
        ASSERT_TRUE(theirs->ParseFromString(body)) << d.name;
        EXPECT_TRUE(SameValues(ours, *theirs));

        std::string back;
        ASSERT_TRUE(theirs->SerializeToString(&back)) << d.name;
        DecodeError err = DecodeError::None;
        auto again = Decode(d, back, &err);
        ASSERT_TRUE(again.has_value()) << d.name << ": " << ToString(err);
        EXPECT_TRUE(SameValues(*again, *theirs));
        EXPECT_TRUE(*again == ours) << d.name;
    }
    // 25 group files and the shared one.
    EXPECT_EQ(perFile.size(), 26u);
}

// libprotobuf accepts the unpacked form we also read, and keeps fields it does not know like we do.
TEST(WorldOracle, BothSidesReadUnpackedListsAndKeepUnknownFields) {
    Oracle& oracle = TheOracle();
    ASSERT_TRUE(oracle.ok());
    const std::string body =
        Hex("2801"
            "2802"
            "c00605");  // data 1, data 2 unpacked; unknown tag 104
    auto theirs = oracle.New("s_cBatchRtOccupyNeutralResRwd");
    ASSERT_TRUE(theirs->ParseFromString(body));
    auto ours = Decode(Desc("s_cBatchRtOccupyNeutralResRwd"), body);
    ASSERT_TRUE(ours);
    EXPECT_TRUE(SameValues(*ours, *theirs));
    std::string theirBody;
    theirs->SerializeToString(&theirBody);
    EXPECT_EQ(ToHex(Encode(*ours)), ToHex(theirBody));
}

}  // namespace
}  // namespace Zentho::proto::test
