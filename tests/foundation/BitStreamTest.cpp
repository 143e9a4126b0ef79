/*
 * Checks a stream that writes little-endian numbers and length-prefixed texts, and reads the same
 * layout back from bytes it is given. Reading needs those bytes first and throws without them. A
 * numeric read that runs short gives 0 and consumes nothing.
 */
#include "foundation/BitStream.h"

#include <gtest/gtest.h>

namespace {
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    return std::vector<uint8_t>(v.begin(), v.end());
}
}  // namespace

TEST(BitStreamTest, WritesTextsAsLengthBytesAndTerminator) {
    BitStream empty;
    empty.WriteString("");
    EXPECT_EQ(empty.bytes(), Bytes({0, 0, 0}));

    BitStream e;
    e.WriteString("\xC3\xA9");
    // The length counts UTF-8 bytes, so one accented letter gives 2; the closing zero is not
    // included.
    EXPECT_EQ(e.bytes(), Bytes({0x02, 0x00, 0xC3, 0xA9, 0x00}));

    BitStream n;
    n.WriteByte(7);
    n.WriteUShort(0x0102);
    n.WriteInt(-2);
    EXPECT_EQ(n.bytes(), Bytes({7, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(BitStreamTest, BytesIsASnapshotTakenAtTheFirstRead) {
    BitStream s;
    s.WriteByte(1);
    const std::vector<uint8_t> first = s.bytes();
    s.WriteInt(5);
    // The four bytes of the later WriteInt don't appear, and repeated calls return the same
    // object.
    EXPECT_EQ(s.bytes(), first);
    EXPECT_EQ(&s.bytes(), &s.bytes());
}

TEST(BitStreamTest, ReadsFollowTheTextRules) {
    BitStream s;
    s.SetBytes(Bytes({0, 0, 0}));
    EXPECT_EQ(s.ReadString(), "");
    EXPECT_EQ(s.ReadPosition(), 3);
    EXPECT_TRUE(s.IsEOF());

    BitStream cut;
    cut.SetBytes(Bytes({0x05, 0x00, 0x61, 0x62}));
    EXPECT_EQ(cut.ReadString(), "");
    // The length promises 5 bytes but only 2 follow, so the position stays just after the length.
    EXPECT_EQ(cut.ReadPosition(), 2);

    BitStream ok;
    ok.SetBytes(Bytes({0x02, 0x00, 0x61, 0x00, 0x99, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x01}));
    EXPECT_EQ(ok.ReadString(), std::string("a\0", 2));  // no cut at U+0000, terminator skipped unseen
    EXPECT_EQ(ok.ReadPosition(), 5);
    EXPECT_EQ(ok.ReadUShort(), 0x1234);
    EXPECT_EQ(ok.ReadInt(), 0x12345678);
    EXPECT_EQ(ok.ReadInt(), 0);  // one byte left
    EXPECT_EQ(ok.ReadByte(), 1);
    EXPECT_TRUE(ok.IsEOF());
}

TEST(BitStreamTest, WritersMoveTheReadPosition) {
    BitStream s;
    s.WriteUShort(1);
    s.WriteString("abc");
    s.WriteByte(1);
    s.WriteInt(1);
    // The sum is 2 for the number, 2 for the text's length and 3 for its letters; the terminator
    // and the last two writes add nothing.
    EXPECT_EQ(s.ReadPosition(), 2 + 2 + 3);
}

TEST(BitStreamTest, ReadingWithoutBytesIsAnError) {
    BitStream s;
    EXPECT_THROW(s.ReadByte(), std::logic_error);
    EXPECT_THROW((void)s.IsEOF(), std::logic_error);
}
