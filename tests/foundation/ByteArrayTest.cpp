/*
 * Checks a byte buffer with a read position and an end mark: reads move the position towards the
 * end, and writes append at the end while there is room. size() gives the unread bytes and
 * remains() the free ones. A buffer made from a vector counts as full, so the write tests call
 * reset() first to get free space. Calls that don't fit report nothing by exception; reads give a
 * zero or empty value and writes leave the end where it was.
 */
#include "foundation/ByteArray.h"

#include <gtest/gtest.h>

#include <sstream>

using Zentho::util::ByteArray;
using Zentho::util::ByteArray2;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    return std::vector<uint8_t>(v.begin(), v.end());
}

// getBuffer() returns the whole storage, so the copy stops at the end mark to leave out bytes not
// yet written.
std::vector<uint8_t> Written(ByteArray& b) {
    return std::vector<uint8_t>(b.getBuffer().begin(), b.getBuffer().begin() + b.end());
}

}  // namespace

TEST(ByteArrayTest, ConstructorsSizeTheStorage) {
    EXPECT_EQ(ByteArray(true).capacity(), 131072);
    EXPECT_EQ(ByteArray2(false).capacity(), 65536);
    ByteArray wrapped(Bytes({1, 2, 3}));
    EXPECT_EQ(wrapped.capacity(), 3);
    EXPECT_EQ(wrapped.end(), 3);
    EXPECT_EQ(wrapped.size(), 3);
    EXPECT_EQ(wrapped.remains(), 0);
}

TEST(ByteArrayTest, ReadsAreLittleEndian) {
    ByteArray b(Bytes({0x01, 0xFF, 0xFE, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF,
                       0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(b.readByte(), 0x01);
    // The bytes FF FE form 0xFEFF, which is -257 as a signed value.
    EXPECT_EQ(b.readShort(), static_cast<int16_t>(0xFEFF));
    EXPECT_EQ(b.readUnsignedShort(), 0x1234);
    EXPECT_EQ(b.readInt(), 0x12345678);
    EXPECT_EQ(b.readUnsignedInt(), 0xFFFFFFFFu);
    EXPECT_EQ(b.readUnsignedLong(), 0x0102030405060708ull);
    // The bytes 00 00 80 3F form 0x3F800000, the IEEE 754 pattern of 1.0.
    EXPECT_FLOAT_EQ(b.readFloat(), 1.0f);
    EXPECT_EQ(b.size(), 0);
}

// Each short read answers its zero value and keeps the position where it was.
TEST(ByteArrayTest, ShortReadsReturnZeroAndKeepPosition) {
    struct Case {
        const char* name;
        std::function<bool(ByteArray&)> readIsZero;
        int width;
    };
    const std::vector<Case> cases = {
        {"readByte", [](ByteArray& b) { return b.readByte() == 0; }, 1},
        {"readShort", [](ByteArray& b) { return b.readShort() == 0; }, 2},
        {"readUnsignedShort", [](ByteArray& b) { return b.readUnsignedShort() == 0; }, 2},
        {"readInt", [](ByteArray& b) { return b.readInt() == 0; }, 4},
        {"readUnsignedInt", [](ByteArray& b) { return b.readUnsignedInt() == 0; }, 4},
        {"readUnsignedLong", [](ByteArray& b) { return b.readUnsignedLong() == 0; }, 8},
        {"readFloat", [](ByteArray& b) { return b.readFloat() == 0.0f; }, 4},
        {"readUTFBytes", [](ByteArray& b) { return b.readUTFBytes(9).empty(); }, 9},
    };
    for (const auto& c : cases) {
        // The data is one byte short of the width and filled with 0x7F, so a zero result cannot
        // come from the bytes themselves.
        std::vector<uint8_t> data(static_cast<size_t>(c.width), 0x7F);
        data.resize(static_cast<size_t>(c.width - 1));
        ByteArray b(data);
        EXPECT_TRUE(c.readIsZero(b)) << c.name;
        EXPECT_EQ(b.position(), 0) << c.name;
    }
}

TEST(ByteArrayTest, ReadIntWithThreeBytesLeavesThemForAShorterRead) {
    ByteArray b(Bytes({0x34, 0x12, 0x99}));
    EXPECT_EQ(b.readInt(), 0);
    EXPECT_EQ(b.position(), 0);
    EXPECT_EQ(b.readUnsignedShort(), 0x1234);
}

TEST(ByteArrayTest, Utf8TextReads) {
    ByteArray padded(Bytes({0x61, 0x62, 0x00, 0x00, 0x00}));
    // The zero padding is left out of the text, but all 5 bytes of the field are consumed.
    EXPECT_EQ(padded.readUTFBytes(5), "ab");
    EXPECT_EQ(padded.position(), 5);

    ByteArray utf(Bytes({0x02, 0x00, 0xC3, 0xA9, 0x00, 0x00}));
    EXPECT_EQ(utf.readUTF(), "\xC3\xA9");
    EXPECT_EQ(utf.readUTF(), "");  // n = 0
    // The first text takes 2 + 2 bytes, and the empty one only the 2 of its length.
    EXPECT_EQ(utf.position(), 6);

    ByteArray cut(Bytes({0x05, 0x00, 0x61, 0x62}));
    EXPECT_EQ(cut.readUTF(), "");
    // Unlike a short numeric read, this one does move the position: the length is consumed before
    // the text is found to be cut.
    EXPECT_EQ(cut.position(), 2);  // just after the length
}

TEST(ByteArrayTest, WritesAreLittleEndian) {
    // Exactly the sum of the writes below, 1 + 2 + 2 + 4 + 8 = 17, so no room is left at the end.
    ByteArray b(std::vector<uint8_t>(17, 0));
    b.reset();
    b.write(uint8_t{0xAB});
    b.write(int16_t{-2});
    b.write(uint16_t{0x1234});
    b.write(uint32_t{0x01020304});
    b.write(uint64_t{0x1122334455667788ull});
    EXPECT_EQ(Written(b), Bytes({0xAB, 0xFE, 0xFF, 0x34, 0x12, 0x04, 0x03, 0x02, 0x01, 0x88, 0x77, 0x66, 0x55,
                                 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(b.remains(), 0);
}

TEST(ByteArrayTest, WriteThatDoesNotFitWritesNothing) {
    ByteArray b(std::vector<uint8_t>(7, 0xEE));
    b.reset();
    b.write(int32_t{1});
    EXPECT_EQ(b.remains(), 3);
    b.write(int32_t{-1});  // 3 free bytes
    EXPECT_EQ(b.end(), 4);
    // The first free byte keeps its 0xEE, which shows that the refused write didn't store a part
    // of its value.
    EXPECT_EQ(b.getBuffer()[4], 0xEE);
    b.write(Bytes({1, 2, 3, 4}));
    EXPECT_EQ(b.end(), 4);
    b.write(std::vector<uint8_t>{});
    EXPECT_EQ(b.end(), 4);
    b.writeString("abcd", 4);
    EXPECT_EQ(b.end(), 4);
    b.writeUTF("ignored");
    EXPECT_EQ(b.end(), 4);
}

TEST(ByteArrayTest, WriteStringPadsOrCutsToTheField) {
    struct Case {
        std::string text;
        int len;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"abc", 6, Bytes({0x61, 0x62, 0x63, 0, 0, 0})},
        {"abcdef", 4, Bytes({0x61, 0x62, 0x63, 0x64})},
        {"", 2, Bytes({0, 0})},
        {"\xC3\xA9", 1, Bytes({0xC3})},  // cut inside a character
    };
    for (const auto& c : cases) {
        // A buffer made by size starts empty, so no reset is needed before writing.
        ByteArray b(false);
        // The field takes exactly c.len bytes: a shorter text is filled up with zeros, and a
        // longer one is cut by bytes even within a character.
        b.writeString(c.text, c.len);
        EXPECT_EQ(Written(b), c.bytes) << c.text;
    }
}

TEST(ByteArrayTest, RearrangeMovesUnreadBytesToTheFront) {
    std::vector<uint8_t> data(20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    ByteArray b(data);
    // Only the first 14 bytes count as filled; ten reads leave 4 unread, the values 10 to 13, and
    // rearrange moves them to index 0.
    b.setEnd(14);
    for (int i = 0; i < 10; ++i) b.readByte();
    b.rearrange();
    EXPECT_EQ(b.position(), 0);
    EXPECT_EQ(b.end(), 4);
    EXPECT_EQ(std::vector<uint8_t>(b.getBuffer().begin(), b.getBuffer().begin() + 4),
              Bytes({10, 11, 12, 13}));
}

TEST(ByteArrayTest, SetEndOutsideTheInvariantThrows) {
    ByteArray b(std::vector<uint8_t>(4));
    // The capacity is 4, so an end of 5 would lie past the storage.
    EXPECT_THROW(b.setEnd(5), std::out_of_range);
    EXPECT_THROW(b.setEnd(-1), std::out_of_range);
}

TEST(ByteArrayTest, RecvFillsTheFreeSpaceOnce) {
    ByteArray b(std::vector<uint8_t>(8));
    b.reset();
    std::istringstream in(std::string("0123456789", 10));
    // There are 8 free bytes for the stream's 10 characters, so "89" stays in the stream for the
    // call after the reset.
    EXPECT_EQ(b.recv(in), 8);
    EXPECT_EQ(b.end(), 8);
    // A result of 0 can mean a full buffer, as here, or an ended stream, as below.
    EXPECT_EQ(b.recv(in), 0);  // no free space left
    b.reset();
    EXPECT_EQ(b.recv(in), 2);
    EXPECT_EQ(b.recv(in), 0);  // the stream has ended
    EXPECT_EQ(ByteArray::ReverseBytes(uint16_t{0x1234}), 0x3412);
    EXPECT_EQ(ByteArray::ReverseBytes(uint32_t{0x12345678}), 0x78563412u);
}
