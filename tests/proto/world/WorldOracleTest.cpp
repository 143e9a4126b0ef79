// libprotobuf as the oracle of every world, troop, hero and war record: it parses our bodies to the same
// values, and our decoder reads its bodies back to the same values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/proto/CatalogueTestKit.h"

namespace Zentho::proto::test {
namespace {

// Every record once with every field set, nested two levels deep; messages and structures alike.
TEST(WorldOracle, LibprotobufAndOurCodecAgreeOnEveryWorldRecord) {
    // the group files and the shared one
    EXPECT_EQ(ExpectOracleAgreesOnFolder("world", 1), ListedGroups("world").size() + 1);
}

namespace gp = google::protobuf;

// Sets every field of a libprotobuf message to a non-default value through reflection, two list entries
// and nested records down to `depth`; the header keys stay unset, as a sender leaves them.
void FillTheirs(gp::Message& m, uint64_t seed, int depth) {
    const gp::Reflection* refl = m.GetReflection();
    const gp::Descriptor* d = m.GetDescriptor();
    const bool registered = d->field_count() >= 2 && d->field(0)->name() == "byCmd" &&
                            d->field(0)->has_default_value() && d->field(1)->name() == "byParam";
    uint64_t n = seed;
    for (int i = 0; i < d->field_count(); ++i) {
        const gp::FieldDescriptor* f = d->field(i);
        if (registered && f->number() <= 2) continue;
        n = n * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t v = (n >> 20) | 1;
        const int count = f->is_repeated() ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            const uint64_t x = v + static_cast<uint64_t>(k);
            switch (f->cpp_type()) {
                case gp::FieldDescriptor::CPPTYPE_UINT32:
                    f->is_repeated() ? refl->AddUInt32(&m, f, static_cast<uint32_t>(x) | 0x80000000u)
                                     : refl->SetUInt32(&m, f, static_cast<uint32_t>(x) | 0x80000000u);
                    break;
                case gp::FieldDescriptor::CPPTYPE_UINT64:
                    f->is_repeated() ? refl->AddUInt64(&m, f, x << 24) : refl->SetUInt64(&m, f, x << 24);
                    break;
                case gp::FieldDescriptor::CPPTYPE_INT32:
                    refl->SetInt32(&m, f, -static_cast<int32_t>(x & 0xFFFF) - 1);
                    break;
                case gp::FieldDescriptor::CPPTYPE_STRING:
                    refl->SetString(&m, f, "v" + std::to_string(x));
                    break;
                case gp::FieldDescriptor::CPPTYPE_MESSAGE:
                    if (depth > 0) {
                        gp::Message* sub =
                            f->is_repeated() ? refl->AddMessage(&m, f) : refl->MutableMessage(&m, f);
                        FillTheirs(*sub, x, depth - 1);
                    }
                    break;
                default:
                    break;
            }
        }
    }
}

// The reverse direction on bodies libprotobuf builds by itself.
TEST(WorldOracle, OurDecoderReadsWhatLibprotobufWrites) {
    Oracle& oracle = SharedOracle();
    ASSERT_TRUE(oracle.ok());
    uint64_t seed = 7;
    int checked = 0;
    for (const MessageDesc* d : RecordsIn("world")) {
        auto theirs = oracle.New(d->name);
        ASSERT_NE(theirs, nullptr) << d->name;
        FillTheirs(*theirs, seed++, 2);
        std::string body;
        ASSERT_TRUE(theirs->SerializeToString(&body)) << d->name;
        ExpectBothSidesRead(oracle, d->name, body);
        ++checked;
    }
    EXPECT_EQ(checked, 863);
}

// libprotobuf accepts the unpacked form we also read, and keeps fields it does not know like we do.
TEST(WorldOracle, BothSidesReadUnpackedListsAndKeepUnknownFields) {
    Oracle& oracle = SharedOracle();
    ASSERT_TRUE(oracle.ok());
    // data 1, data 2 unpacked; unknown tag 104
    EXPECT_TRUE(ExpectBothSidesRead(oracle, "s_cBatchRtOccupyNeutralResRwd",
                                    Hex("2801"
                                        "2802"
                                        "c00605")));
}

}  // namespace
}  // namespace Zentho::proto::test
