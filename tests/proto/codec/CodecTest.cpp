/*
 * Pins the record codec to exact bytes, exact error codes and value rules, taking its descriptors
 * from the small fixture catalogue. Table-driven tests either set fields by name on a fresh record
 * and compare the encoded hex, or decode hex and inspect the record or the error. Further tests
 * cover the record itself: lookup by name, field widths, deep copies and reuse after dropping. The
 * oracle tests compare with libprotobuf's dynamic messages in both directions, so a mistake made
 * alike by our encoder and decoder still shows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "proto/codec/Codec.h"
#include "tests/proto/ProtoOracle.h"
#include "tests/proto/ProtoTestUtil.h"
#include "tests/proto/codec/FixtureCatalogue.h"

namespace Zentho::proto {
namespace {

using test::Hex;
using test::ToHex;

using fixture::Fx;

// Returned by value, so each caller starts from a record in which nothing has been set yet.
Record All() {
    return Record(Fx("fxAllKinds"));
}

// One row of the encode table: set changes a fresh record, and hex is the whole expected body, so
// a stray extra byte fails the row too. An empty hex means that nothing may be written.
struct EncodeCase {
    const char* what;
    std::function<void(Record&)> set;
    const char* hex;
};

// A key is tag * 8 + wire type: 0x20 is tag 4 as a varint, 0x3a is tag 7 length-delimited. The
// value 150 becomes 96 01, as 150 = 1 * 128 + 22 and 22 gets the continuation bit. Scalars and
// strings are left out when they equal the declared default, which need not be zero; bytes and
// sub-records go by presence instead.
TEST(CodecEncode, WritesTheCatalogueRules) {
    const std::vector<EncodeCase> cases = {
        {"a new record is an empty body", [](Record&) {}, ""},
        {"uint32 varint", [](Record& r) { r.setUInt32("u32", 150); }, "209601"},
        {"explicit default left out", [](Record& r) { r.setUInt32("u32", 0); }, ""},
        {"changed byCmd is written", [](Record& r) { r.setUInt32("byCmd", 8); }, "0808"},
        {"byCmd set back to TYPE is left out",
         [](Record& r) {
             // Changes the value and then restores it, which shows that leaving a field out
             // depends on its current value and not on whether a setter ran.
             r.setUInt32("byCmd", 8);
             r.setUInt32("byCmd", 7);
         },
         ""},
        {"byParam 0 differs from SUBTYPE", [](Record& r) { r.setUInt32("byParam", 0); }, "1000"},
        {"non-zero default, zero written", [](Record& r) { r.setUInt32("seven", 0); }, "7000"},
        {"negative int32 takes ten bytes", [](Record& r) { r.setInt32("i32", -1); },
         "30ffffffffffffffffff01"},
        {"int32 minimum", [](Record& r) { r.setInt32("i32", INT32_MIN); }, "3080808080f8ffffffff01"},
        {"int32 maximum", [](Record& r) { r.setInt32("i32", INT32_MAX); }, "30ffffffff07"},
        {"uint32 maximum", [](Record& r) { r.setUInt32("u32", 0xFFFFFFFFu); }, "20ffffffff0f"},
        {"uint64 maximum", [](Record& r) { r.setUInt64("u64", UINT64_MAX); }, "28ffffffffffffffffff01"},
        {"uint64 top bit", [](Record& r) { r.setUInt64("u64", uint64_t{1} << 63); },
         "2880808080808080808001"},
        {"string", [](Record& r) { r.setString("text", "hi"); }, "3a026869"},
        {"empty string equals the default", [](Record& r) { r.setString("text", ""); }, ""},
        {"string default abc left out", [](Record& r) { r.setString("named", "abc"); }, ""},
        {"empty string differs from default abc", [](Record& r) { r.setString("named", ""); }, "6a00"},
        {"present empty bytes are written", [](Record& r) { r.setBytes("blob", ""); }, "4200"},
        {"bytes", [](Record& r) { r.setBytes("blob", std::string("\0\1", 2)); }, "42020001"},
        {"present empty sub-record is written", [](Record& r) { r.mutableRecord("item"); }, "4a00"},
        {"sub-record", [](Record& r) { r.mutableRecord("item").setUInt32("id", 1); }, "4a020801"},
        {"empty packed list writes nothing", [](Record& r) { r.mutableNumbers("list32"); }, ""},
        {"packed uint32",
         [](Record& r) {
             // Expected 52 03 01 ac 02: one key for the whole list, the length 3, then the
             // elements. 300 = 2 * 128 + 44, so it takes the two bytes ac 02.
             r.mutableNumbers("list32") = {1, 300};
         },
         "520301ac02"},
        {"packed uint64 with zero and max",
         [](Record& r) {
             // Zero is written here although a lone zero scalar would be left out, because
             // dropping an element would change the list. The length 0b is 11: one byte for 0 and
             // ten for the maximum.
             r.mutableNumbers("list64") = {0, UINT64_MAX};
         },
         "5a0b00ffffffffffffffffff01"},
        {"repeated sub-records, one field each",
         [](Record& r) {
             // Repeated sub-records are not packed: each element has its own key 62 and its own
             // length, here 0. An element with nothing set must still be written or the count
             // would be lost.
             r.addRecord("items");
             r.addRecord("items");
         },
         "62006200"},
        {"ascending tag order whatever the order of setting",
         [](Record& r) {
             // Set in the order 9, 7, 4 and expected as 4, 7, 9: the keys 20, 3a and 4a. The
             // sub-record stays empty, so its part is just 4a 00.
             r.mutableRecord("item");
             r.setString("text", "a");
             r.setUInt32("u32", 1);
         },
         "20013a01614a00"},
    };
    for (const auto& c : cases) {
        // A new record for each row keeps one row's fields out of the next row's bytes.
        Record r = All();
        c.set(r);
        EXPECT_EQ(ToHex(Encode(r)), c.hex) << c.what;
        // Two hex digits make one byte, hence the halving. The size is computed separately from
        // the encoding, so this row also catches the two drifting apart, for example when one
        // skips a default and the other counts it.
        EXPECT_EQ(EncodedSize(r), std::string(c.hex).size() / 2) << c.what;
    }
}

// The type's key lives in the defaults of byCmd and byParam, so it is readable from the record
// although the body carries nothing. A receiver must therefore know the type before it decodes.
TEST(CodecEncode, HeaderOnlyMessageIsEmptyAndKeepsItsKey) {
    Record r(Fx("fxHeaderOnly"));
    EXPECT_EQ(r.getUInt32("byCmd"), 7u);
    EXPECT_EQ(r.getUInt32("byParam"), 4u);
    EXPECT_EQ(r.getUInt32("dwTimestamp"), 0u);
    EXPECT_EQ(Encode(r), "");
    // The first non-default value brings the body into being: key 18 is tag 3 as a varint,
    // followed by 01.
    r.setUInt32("dwTimestamp", 1);
    EXPECT_EQ(ToHex(Encode(r)), "1801");
}

// One row of the decode table; check runs only once the decode has succeeded, so it may read the
// record straight away.
struct DecodeCase {
    const char* what;
    const char* hex;
    std::function<void(const Record&)> check;
};

// The decoder takes more forms than the encoder writes: unpacked lists, fixed-width integers,
// short negative int32 values and fields seen more than once. Narrowing any of this would reject
// bodies that other protobuf writers may legally send.
TEST(CodecDecode, AcceptsEveryStandardForm) {
    const std::vector<DecodeCase> cases = {
        {"empty body gives the defaults", "",
         [](const Record& r) {
             // Absent scalars and strings read as their declared defaults, while an absent
             // sub-record or bytes field reads as a null pointer. That pointer is how a reader
             // tells absent from present but empty.
             EXPECT_EQ(r.getUInt32("byCmd"), 7u);
             EXPECT_EQ(r.getString("named"), "abc");
             EXPECT_EQ(r.getRecord("item"), nullptr);
             EXPECT_EQ(r.getBytes("blob"), nullptr);
         }},
        {"unpacked list", "50015002",
         [](const Record& r) {
             // Key 50 is tag 10 as a varint, so each element arrives with its own key, while the
             // packed form uses 52. The elements must be appended, not replaced as a repeated
             // scalar would be.
             EXPECT_EQ(r.getNumbers("list32"), (std::vector<uint64_t>{1, 2}));
         }},
        {"packed and unpacked mixed", "5201015002",
         [](const Record& r) {
             // 52 01 01 is a packed run holding 1, and 50 02 adds a single 2. Both forms feed the
             // same list, in arrival order.
             EXPECT_EQ(r.getNumbers("list32"), (std::vector<uint64_t>{1, 2}));
         }},
        {"packed list with key and length 0", "5200",
         [](const Record& r) { EXPECT_TRUE(r.getNumbers("list32").empty()); }},
        {"fixed32 for a uint32", "2596000000", [](const Record& r) { EXPECT_EQ(r.getUInt32("u32"), 150u); }},
        {"fixed64 for a uint64", "29ffffffffffffffff",
         [](const Record& r) { EXPECT_EQ(r.getUInt64("u64"), UINT64_MAX); }},
        {"fixed32 for an int32 is sign-extended", "35ffffffff",
         [](const Record& r) { EXPECT_EQ(r.getInt32("i32"), -1); }},
        {"five-byte negative int32", "30ffffffff0f",
         [](const Record& r) { EXPECT_EQ(r.getInt32("i32"), -1); }},
        {"ten-byte int32 minimum", "3080808080f8ffffffff01",
         [](const Record& r) { EXPECT_EQ(r.getInt32("i32"), INT32_MIN); }},
        {"fixed64 int32 in range", "31feffffffffffffff",
         [](const Record& r) { EXPECT_EQ(r.getInt32("i32"), -2); }},
        {"last scalar wins", "20012002", [](const Record& r) { EXPECT_EQ(r.getUInt32("u32"), 2u); }},
        {"a sub-record seen twice merges", "4a0208014a03120161",
         [](const Record& r) {
             // The first 4a block sets id and the second sets name. If the second replaced the
             // first, id would fall back to 0, so both values are checked. The null check must
             // come before the pointer is used.
             ASSERT_NE(r.getRecord("item"), nullptr);
             EXPECT_EQ(r.getRecord("item")->getUInt32("id"), 1u);
             EXPECT_EQ(r.getRecord("item")->getString("name"), "a");
         }},
        {"present empty sub-record and bytes", "4a004200",
         [](const Record& r) {
             // A length of 0 still marks the field as present, so both pointers must be set even
             // though no content follows.
             ASSERT_NE(r.getRecord("item"), nullptr);
             ASSERT_NE(r.getBytes("blob"), nullptr);
             EXPECT_EQ(*r.getBytes("blob"), "");
         }},
        {"explicit default on the wire", "0807",
         [](const Record& r) { EXPECT_EQ(r.getUInt32("byCmd"), 7u); }},
    };
    for (const auto& c : cases) {
        DecodeError err = DecodeError::None;
        auto r = Decode(Fx("fxAllKinds"), Hex(c.hex), &err);
        // A failed decode ends the whole test here, because the check below dereferences the
        // result.
        ASSERT_TRUE(r.has_value()) << c.what << ": " << ToString(err);
        c.check(*r);
    }
}

// Two-byte keys are read low group first: aa 02 is 42 + 2 * 128 = 298, which is tag 37 with wire
// type 2. The four fields cover the varint, length-delimited, fixed32 and fixed64 forms, each of
// which the decoder must measure without a descriptor.
TEST(CodecDecode, UnknownFieldsAreKeptInArrivalOrderAndWrittenAfterTheDeclaredOnes) {
    // tag 31 varint 1, tag 37 length-delimited "x", tag 40 fixed32, tag 41 fixed64, between declared fields
    const std::string unknown =
        "f80101"
        "aa020178"
        "c50201020304"
        "c9020102030405060708";
    // The declared u32 (20 01) sits between unknown fields. After re-encoding it must move to the
    // front, while the unknown bytes close up behind it in their old order.
    auto r = Decode(Fx("fxAllKinds"), Hex("f80101"
                                          "2001"
                                          "aa020178"
                                          "c50201020304"
                                          "c9020102030405060708"));
    ASSERT_TRUE(r);
    // The unknown fields are kept as raw bytes, keys included, so they can be written back without
    // being understood.
    EXPECT_EQ(ToHex(r->unknownFields()), unknown);
    EXPECT_EQ(ToHex(Encode(*r)), "2001" + unknown);

    // inside sub-records too
    auto s = Decode(Fx("fxAllKinds"), Hex("4a03f80101"));
    // The unknown field stays inside the sub-record that carried it. Moving it to the parent would
    // shorten the length 03 and change whose field it is.
    ASSERT_TRUE(s);
    EXPECT_EQ(ToHex(Encode(*s)), "4a03f80101");
}

// One row of the failure table. The exact error counts, not just the refusal, so rows are chosen
// to separate neighbouring causes such as a cut varint and an overlong one.
struct FailCase {
    const char* what;
    const char* hex;
    DecodeError error;
};

// Covers cut input, false lengths, bad keys, values out of range and wrong wire types. A limit is
// set by the innermost enclosing length, not by the end of the input: 4a 02 08 80 fails even when
// more bytes follow.
TEST(CodecDecode, FailsCleanlyOnBadInput) {
    // In the uint32 overflow row the fifth byte 10 adds 16 << 28 = 2^32, one above the largest
    // uint32. The same varint used as a key gives field number 2^32 / 8 = 2^29, one past the
    // limit, and it is reported with the same error as tag 0.
    const std::vector<FailCase> cases = {
        {"key without value", "20", DecodeError::Truncated},
        {"varint cut short", "2096", DecodeError::Truncated},
        {"key cut short", "f8", DecodeError::Truncated},
        {"fixed32 cut short", "25010203", DecodeError::Truncated},
        {"string past the end", "3a056869", DecodeError::LengthPastEnd},
        {"huge claimed length", "3affffffffffffffff7f", DecodeError::LengthPastEnd},
        {"huge claimed packed length", "52ffffffff0f01", DecodeError::LengthPastEnd},
        {"unknown field past the end", "fa010568", DecodeError::LengthPastEnd},
        {"tag 0", "0001", DecodeError::TagZero},
        {"field number above 2^29 - 1", "8080808010", DecodeError::TagZero},
        {"eleven-byte varint", "20ffffffffffffffffffff01", DecodeError::OverlongVarint},
        {"ten-byte varint wider than 64 bits", "20ffffffffffffffffff02", DecodeError::OverlongVarint},
        {"uint32 overflow", "208080808010", DecodeError::UInt32Overflow},
        {"uint32 overflow in fixed64", "210000000001000000", DecodeError::UInt32Overflow},
        {"uint32 overflow in a packed list", "52058080808010", DecodeError::UInt32Overflow},
        // int32 (tag 6): up to 5 bytes, or the 10-byte negative form; nothing in between is cut to 32 bits
        {"six-byte int32", "30808080808001", DecodeError::Int32Overflow},
        {"nine-byte int32", "30ffffffffffffffff01", DecodeError::Int32Overflow},
        {"ten-byte int32 that is not a negative int32",
         "30ffffffff8f80808080"
         "01",
         DecodeError::Int32Overflow},
        {"ten-byte varint of -2^35", "308080808080ffffffff01", DecodeError::Int32Overflow},
        {"int32 above its range in fixed64", "310000008000000000", DecodeError::Int32Overflow},
        {"int32 below its range in fixed64", "31ffffff7fffffffff", DecodeError::Int32Overflow},
        {"string with varint wire type", "3801", DecodeError::WrongWireType},
        {"bytes with fixed32 wire type", "4501020304", DecodeError::WrongWireType},
        {"sub-record with varint wire type", "4801", DecodeError::WrongWireType},
        {"uint32 with length-delimited wire type", "220100", DecodeError::WrongWireType},
        {"start group", "23", DecodeError::GroupWireType},
        {"end group in an unknown field", "fc01", DecodeError::GroupWireType},
        {"wire type 6", "26", DecodeError::BadWireType},
        {"wire type 7", "27", DecodeError::BadWireType},
        {"packed list cut inside a varint", "520180", DecodeError::Truncated},
        {"bad byte inside a sub-record", "4a020880", DecodeError::Truncated},
        {"sub-record longer than its parent", "4a0508", DecodeError::LengthPastEnd},
        // cut at the end of a sub-record or list while the body goes on for ten bytes and more
        {"varint cut by its sub-record's end",
         "4a020880"
         "20012001200120012001",
         DecodeError::Truncated},
        {"overlong varint cut by its sub-record's end",
         "4a0408ffffff"
         "ffffffffffffff01"
         "2001",
         DecodeError::Truncated},
        {"packed element cut by its list's end",
         "52020180"
         "20012001200120012001",
         DecodeError::Truncated},
        {"overlong varint inside a sub-record",
         "4a0b08ffffffffffffffffffff01"
         "2001",
         DecodeError::OverlongVarint},
    };
    for (const auto& c : cases) {
        DecodeError err = DecodeError::None;
        auto r = Decode(Fx("fxAllKinds"), Hex(c.hex), &err);
        EXPECT_FALSE(r.has_value()) << c.what;
        // Printed with the row's name, since many rows share one error and the code alone would
        // not tell which row failed.
        EXPECT_EQ(err, c.error) << c.what << ": got " << ToString(err);
    }
}

// The item's last varint ends exactly on the item's boundary while more than ten bytes of body
// follow. The reader must accept it whole and resume at the parent's next key. It is the accepted
// counterpart of the rows above that are cut at such a boundary.
TEST(CodecDecode, LongVarintsEndingAtASubRecordsEndReadWhole) {
    // item.id = 1000000 (3 bytes, the item's last), then u64 = 2^63 (10 bytes) and u32 = 1
    auto r = Decode(Fx("fxAllKinds"), Hex("4a0408c0843d"
                                          "2880808080808080808001"
                                          "2001"));
    ASSERT_TRUE(r);
    ASSERT_NE(r->getRecord("item"), nullptr);
    // c0 84 3d gives 64 + 4 * 128 + 61 * 16384 = 1000000.
    EXPECT_EQ(r->getRecord("item")->getUInt32("id"), 1000000u);
    EXPECT_EQ(r->getUInt64("u64"), uint64_t{1} << 63);
    EXPECT_EQ(r->getUInt32("u32"), 1u);
}

// Key 12 is tag 2, length-delimited, through which a node holds its child. The bodies are built
// from the inside out, because each wrapper needs the finished length of what it encloses.
TEST(CodecDecode, RefusesNestingDeeperThanTheLimit) {
    auto nest = [](int levels) {
        // Adds two bytes a level, so ten levels make 2 + 2 * 10 = 22 bytes, well inside a one-byte
        // length.
        std::string body;  // innermost node: value 1
        body = Hex("0801");
        for (int i = 0; i < levels; ++i)
            body = std::string("\x12", 1) + static_cast<char>(body.size()) + body;
        return body;
    };
    // lengths stay below 128 for shallow nests only; build deep ones with proper varints
    auto deep = [](int levels) {
        std::string body = Hex("0801");
        for (int i = 0; i < levels; ++i) {
            std::string len;
            uint64_t n = body.size();
            while (n >= 0x80) {
                // Takes the low seven bits with the continuation bit set; the cast drops the
                // higher bits, which the shift below brings down for the next round. A length of
                // 130 gives 82 and then 01.
                len.push_back(static_cast<char>(n | 0x80));
                n >>= 7;
            }
            // The last group is below 0x80, so its clear top bit ends the varint. It is also the
            // whole length when the body is shorter than 128 bytes.
            len.push_back(static_cast<char>(n));
            body = "\x12" + len + body;
        }
        return body;
    };
    EXPECT_TRUE(Decode(Fx("fxNode"), nest(10)).has_value());
    // Exactly kMaxDepth wrappers around the innermost node are accepted and one more is refused,
    // so this pair pins the limit itself and not just that one exists.
    EXPECT_TRUE(Decode(Fx("fxNode"), deep(kMaxDepth)).has_value());
    DecodeError err = DecodeError::None;
    EXPECT_FALSE(Decode(Fx("fxNode"), deep(kMaxDepth + 1), &err).has_value());
    EXPECT_EQ(err, DecodeError::TooDeep);
}

TEST(CodecRoundTrip, FilledRecordSurvivesAndReencodesByteExact) {
    Record r = All();
    test::Fill(r, 42, 3);
    // Adds an undeclared tag 31, so that the round trip covers kept bytes as well as declared
    // fields.
    r.mutableUnknownFields() = Hex("f80101");
    test::ExpectRoundTrip(r);
}

// A failed lookup throws out_of_range and a field used as the wrong kind throws logic_error. As
// out_of_range derives from logic_error, the logic_error checks would accept either.
TEST(Record, ChecksNamesAndKinds) {
    Record r = All();
    EXPECT_THROW(r.field("nope"), std::out_of_range);
    EXPECT_THROW(r.fieldAt(99), std::out_of_range);
    EXPECT_THROW(r.getString("u32"), std::logic_error);
    EXPECT_THROW(r.getNumbers("items"), std::logic_error);
    EXPECT_THROW(r.mutableRecord("list32"), std::logic_error);
    // a field of another record is refused, not used as an index
    Record other(Fx("fxItem"));
    // Both types have a field descriptor to offer, but this one belongs to fxItem. Its position
    // would name an unrelated value in r.
    EXPECT_THROW(r.getNumber(other.field("id")), std::logic_error);
    // fieldAt takes the tag, not a zero-based index: text is tag 7, as its key 3a shows in the
    // encode table.
    EXPECT_EQ(r.fieldAt(7).name, std::string("text"));
}

// The generic setter takes 64 bits whatever the field's width. 2^32 + 5 must be cut to 5 for a
// uint32; otherwise the record would hold a value that its own decoder refuses as an overflow.
TEST(Record, SettersKeepTheFieldWidth) {
    Record r = All();
    r.setNumber(r.field("u32"), 0x1'0000'0005ull);
    EXPECT_EQ(r.getUInt32("u32"), 5u);
    r.setInt32("i32", -7);
    EXPECT_EQ(r.getInt32("i32"), -7);
    // An int32 is held sign-extended to 64 bits, so -7 reads as 0xFFFFFFFFFFFFFFF9 through the
    // generic getter. That wide form is also why negative values take ten bytes on the wire.
    EXPECT_EQ(r.getNumber(r.field("i32")), static_cast<uint64_t>(int64_t{-7}));
}

TEST(Record, CopiesAreDeepAndCompareByValue) {
    Record a = All();
    a.mutableRecord("item").setString("name", "x");
    a.setBytes("blob", "b");
    Record b = a;
    EXPECT_TRUE(a == b);
    // Writes through the copy's sub-record; if the two records shared it, a would change as well
    // and the comparison below would still be true.
    b.mutableRecord("item").setString("name", "y");
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.getRecord("item")->getString("name"), "x");
    // Clearing takes away presence, not just content, so the getter gives null again. The copy
    // keeps its own bytes.
    a.clearBytes(a.field("blob"));
    EXPECT_EQ(a.getBytes("blob"), nullptr);
    ASSERT_NE(b.getBytes("blob"), nullptr);
}

// Dropped records are kept and handed out again: a new record must still hold only the declared defaults,
// whatever the earlier ones of its type held.
TEST(Record, ANewRecordHoldsNothingOfEarlierOnes) {
    // Later rounds start with records that have already been used, dropped and rebuilt, which a
    // single pass would not reach.
    for (int round = 0; round < 3; ++round) {
        {
            // The inner scope ends before the new record is made, so these four are destroyed by
            // then and can be handed out again.
            std::vector<Record> dropped;
            for (int i = 0; i < 4; ++i) {
                // The reference is good only for this pass, since the next emplace_back may move
                // the vector's elements.
                Record& r = dropped.emplace_back(Fx("fxAllKinds"));
                r.setUInt32("byCmd", 9);
                r.setUInt32("seven", 0);
                r.setUInt64("u64", 5);
                // The strings are long enough to need heap storage, so leftover content cannot
                // hide in a short-string buffer.
                r.setString("text", std::string(300, 't'));
                r.setString("named", "a name longer than any short-string room");
                r.setBytes("blob", "");
                r.mutableRecord("item").setString("name", std::string(100, 'n'));
                r.mutableNumbers("list32") = {1, 2, 3};
                for (int k = 0; k < 20; ++k) r.addRecord("items").setUInt32("id", 1 + k);
                r.mutableUnknownFields() = Hex("f80101");
            }
        }
        Record r = All();
        EXPECT_EQ(r.getUInt32("byCmd"), 7u);
        EXPECT_EQ(r.getUInt32("byParam"), 3u);
        EXPECT_EQ(r.getUInt32("seven"), 7u);
        EXPECT_EQ(r.getUInt64("u64"), 0u);
        EXPECT_EQ(r.getString("text"), "");
        EXPECT_EQ(r.getString("named"), "abc");
        EXPECT_EQ(r.getBytes("blob"), nullptr);
        EXPECT_EQ(r.getRecord("item"), nullptr);
        EXPECT_TRUE(r.getNumbers("list32").empty());
        EXPECT_TRUE(r.getRecords("items").empty());
        EXPECT_TRUE(r.unknownFields().empty());
        // The values above are checked one by one; an empty body adds that nothing is left that
        // the encoder would write.
        EXPECT_EQ(Encode(r), "");
        // Sub-records were dropped along with their parents, so a separate record of their type is
        // checked for leftovers too.
        Record item(Fx("fxItem"));
        EXPECT_EQ(item.getUInt32("id"), 0u);
        EXPECT_EQ(item.getString("name"), "");
        // a copy built on a kept record holds exactly its source
        Record source = All();
        // Sets name but not id. The dropped items held ids from 1 to 20, so an id that survived
        // reuse would show in the copy as something other than 0.
        source.addRecord("items").setString("name", "x");
        Record copy = source;
        EXPECT_TRUE(copy == source);
        ASSERT_EQ(copy.getRecords("items").size(), 1u);
        EXPECT_EQ(copy.getRecords("items")[0].getUInt32("id"), 0u);
    }
}

// googletest builds a new fixture object for each test, so each test loads the descriptor set
// afresh and must check ok() before asking for messages.
class CodecOracle : public ::testing::Test {
  protected:
    test::Oracle oracle{ZENTHO_FIXTURE_DESC};
};

TEST_F(CodecOracle, LibprotobufReadsOurBytesAndWeReadItsBytes) {
    ASSERT_TRUE(oracle.ok());
    // Each seed goes the full way: our bytes into libprotobuf, values compared, its bytes compared
    // with ours, then its bytes back through our decoder. Comparing values apart from bytes shows
    // which half went wrong.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        Record r = All();
        test::Fill(r, seed, 2);
        const std::string ours = Encode(r);
        auto m = oracle.New("fxAllKinds");
        ASSERT_TRUE(m->ParseFromString(ours));
        EXPECT_TRUE(test::SameValues(r, *m));
        // Every value differs from its default, so both encoders write the same fields in the same order.
        EXPECT_EQ(ToHex(m->SerializeAsString()), ToHex(ours));

        auto back = Decode(Fx("fxAllKinds"), m->SerializeAsString());
        ASSERT_TRUE(back);
        EXPECT_TRUE(test::SameValues(*back, *m));
    }
}

// One unknown field comes before the declared u32 and one after it. Equal output means both
// writers put the declared field first and keep the unknown bytes in the same order.
TEST_F(CodecOracle, UnknownFieldsMatchLibprotobufs) {
    ASSERT_TRUE(oracle.ok());
    const std::string body =
        Hex("f80101"
            "2001"
            "aa020178");
    auto m = oracle.New("fxAllKinds");
    ASSERT_TRUE(m->ParseFromString(body));
    auto r = Decode(Fx("fxAllKinds"), body);
    ASSERT_TRUE(r);
    EXPECT_TRUE(test::SameValues(*r, *m));
    EXPECT_EQ(ToHex(Encode(*r)), ToHex(m->SerializeAsString()));
}

}  // namespace
}  // namespace Zentho::proto

namespace Zentho::proto {
namespace {

TEST_F(CodecOracle, LongBodiesGetMultiByteLengthsAtEveryLevel) {
    ASSERT_TRUE(oracle.ok());
    // The lengths sit around the points where a varint grows: 127 is the last one-byte length and
    // 16383 the last two-byte one. A name of 126 bytes has a one-byte length itself, but its item
    // is 1 + 1 + 126 = 128 bytes long and needs two.
    for (size_t len :
         {size_t{126}, size_t{127}, size_t{128}, size_t{300}, size_t{16383}, size_t{16384}, size_t{70000}}) {
        Record r = All();
        r.mutableRecord("item").setString("name", std::string(len, 'n'));
        r.setBytes("blob", std::string(len, '\0'));
        // The names differ by one byte each, so at 126 the three items carry 126, 127 and 128
        // bytes and cross the boundary within one list.
        for (int i = 0; i < 3; ++i) r.addRecord("items").setString("name", std::string(len + i, 'x'));
        r.setUInt32("seven", 1);  // a field after the long ones must land after them
        const std::string ours = Encode(r);
        EXPECT_EQ(EncodedSize(r), ours.size()) << len;
        auto m = oracle.New("fxAllKinds");
        ASSERT_TRUE(m->ParseFromString(ours)) << len;
        EXPECT_TRUE(test::SameValues(r, *m)) << len;
        EXPECT_EQ(m->SerializeAsString(), ours) << len;
    }
}

// The two bytes already in the buffer (61 62) must stay in front. A caller can therefore write its
// own header first and add the body behind it.
TEST(CodecEncode, AppendsToWhatTheBufferHolds) {
    Record r = All();
    r.setUInt32("u32", 1);
    std::string out = "ab";
    EncodeTo(r, out);
    EXPECT_EQ(ToHex(out), "61622001");
}

// A buffer that once held a large body keeps its capacity: bodies shorter and longer than the writer's
// first room must come out exactly, with nothing of the old contents or the spare room after them.
TEST(CodecEncode, AReusedLargeBufferHoldsExactlyTheNewBody) {
    std::string out(1 << 20, 'z');
    for (size_t len : {size_t{3}, size_t{300}, size_t{5000}}) {
        Record r = All();
        r.setString("text", std::string(len, 'q'));
        // Shortens the content but leaves the large allocation in place, which is the state under
        // test; a fresh string would not have the spare room.
        out.assign("ab");
        EncodeTo(r, out);
        EXPECT_EQ(out, "ab" + Encode(r)) << len;
        // The buffer must keep its room as well as its prefix, so the encoder may not replace it
        // with a smaller string.
        EXPECT_GE(out.capacity(), size_t{1} << 20) << len;
    }
}

}  // namespace
}  // namespace Zentho::proto
