// Schema-wide checks over every record of every catalogue folder: the numbering rule, the kinds, and the
// codec against libprotobuf's dynamic messages over the same descriptor set.
#include <gtest/gtest.h>

#include "proto/core/CommandFactory.h"
#include "proto/core/Message.h"
#include "tests/proto/ProtoOracle.h"
#include "tests/proto/ProtoTestUtil.h"

namespace {

using namespace Zentho::proto;

// Compares addresses, not contents: two records with the same name would fail here, as the lookup
// can return just one of them. The emptiness check comes first, because the loop would pass over
// an empty catalogue.
TEST(CatalogueSchema, NamesResolveToTheirRecords) {
    ASSERT_FALSE(Catalogue().messages.empty());
    for (const MessageDesc& d : Catalogue().messages) EXPECT_EQ(FindMessage(d.name), &d) << d.name;
    EXPECT_EQ(FindMessage("noSuchRecord"), nullptr);
}

// Tags follow position, so the field at index 0 has tag 1. Removing or reordering a field in a
// schema therefore shifts the tags after it and changes the wire format.
TEST(CatalogueSchema, FieldsFollowTheTagRule) {
    for (const MessageDesc& d : Catalogue().messages) {
        const std::string where = std::string(d.name) + " (" + d.file + ")";
        for (uint32_t i = 0; i < d.fieldCount; ++i) {
            const FieldDesc& f = d.fields[i];
            EXPECT_EQ(f.tag, i + 1) << where << "." << f.name << ": tags run 1, 2, 3 ... without gaps";
            if (f.repeated && f.kind != FieldKind::Message) {
                EXPECT_TRUE(f.packed) << where << "." << f.name;
            }
            if (f.kind == FieldKind::Message) {
                EXPECT_FALSE(f.message->registered()) << where << "." << f.name << ": no field is a message";
            }
        }
        // Plain structures need no command header, so the checks below are for registered messages
        // alone.
        if (!d.registered()) continue;
        // Stops the test before fields[2] is read from a shorter table.
        ASSERT_GE(d.fieldCount, 3u) << where;
        EXPECT_STREQ(d.fields[2].name, "dwTimestamp") << where;
        EXPECT_EQ(d.fields[2].kind, FieldKind::UInt32) << where;
        EXPECT_EQ(d.fields[2].defaultNumber, 0u) << where;
    }
}

// It has the three header fields and still is not registered, so the field count cannot be used to
// tell a message from a structure.
TEST(CatalogueSchema, HeaderOnlyStructureIsNotRegistered) {
    const MessageDesc* d = FindMessage("stNullUserCmd");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->registered());
    EXPECT_EQ(d->fieldCount, 3u);
}

TEST(CatalogueMessages, EveryRegisteredMessageConstructsEncodesEmptyAndRoundTrips) {
    for (const MessageDesc& d : Catalogue().messages) {
        if (!d.registered()) continue;
        Cmd::Message m(d);
        EXPECT_EQ(m.getCmdVal(), d.type()) << d.name;
        EXPECT_EQ(m.getParamVal(), d.subtype()) << d.name;
        EXPECT_EQ(m.getTimestampVal(), 0u) << d.name;
        EXPECT_EQ(m.Encode(), "") << d.name << ": a new message encodes to an empty body";
        // An empty body must decode to the same record as a newly built message, which ties the
        // decoder's defaults to the constructor's.
        auto empty = Decode(d, std::string_view());
        ASSERT_TRUE(empty) << d.name;
        EXPECT_TRUE(*empty == m.record()) << d.name;

        Record filled(d);
        // Seeding with the record's own key gives repeatable values for each type.
        test::Fill(filled, d.key, 2);
        test::ExpectRoundTrip(filled);
    }
}

// The oracle is shared by the suite through a static pointer, so the descriptor set is loaded once
// instead of once per test. It exists only between suite set-up and tear-down.
class CatalogueOracle : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { oracle = new test::Oracle(ZENTHO_CATALOGUE_DESC); }
    static void TearDownTestSuite() {
        delete oracle;
        oracle = nullptr;
    }
    static test::Oracle* oracle;
};
test::Oracle* CatalogueOracle::oracle = nullptr;

TEST_F(CatalogueOracle, EveryRecordMatchesLibprotobufBothWays) {
    ASSERT_TRUE(oracle->ok()) << "descriptor set " << ZENTHO_CATALOGUE_DESC;
    for (const MessageDesc& d : Catalogue().messages) {
        Record r(d);
        // The seed depends on the field count: three fields give 3 * 31 + 7 = 100. A failure can
        // thus be reproduced from the record alone.
        test::Fill(r, d.fieldCount * 31u + 7u, 2);
        const std::string ours = Encode(r);
        auto m = oracle->New(d.name);
        ASSERT_TRUE(m) << d.name;
        ASSERT_TRUE(m->ParseFromString(ours)) << d.name;
        EXPECT_TRUE(test::SameValues(r, *m)) << d.name;
        // Filled values all differ from their defaults, so both writers emit the same bytes.
        EXPECT_EQ(test::ToHex(m->SerializeAsString()), test::ToHex(ours)) << d.name;
        auto back = Decode(d, m->SerializeAsString());
        ASSERT_TRUE(back) << d.name;
        EXPECT_TRUE(test::SameValues(*back, *m)) << d.name;
    }
}

}  // namespace
