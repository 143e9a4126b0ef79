/*
 * Packs values into a byte vector and reads them back, as a writer or a reader but not both.
 * Writes pass RequireWriter and reads pass Take, so the mode and bounds checks sit in those two,
 * and failures are thrown as std::runtime_error. Integers and length prefixes are little-endian,
 * floats and doubles big-endian. No type marks are stored, so values must be read in the order and
 * with the types they were written.
 */
#include "runtime/lua/ByteBuffer.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace ZenthoBind {
namespace {

// Lowest byte first: the 16-bit value 0x1234 goes out as 34 12.
template <class T>
void PutLE(std::vector<std::uint8_t>& out, T v) {
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

template <class T>
T GetLE(const std::uint8_t* p) {
    std::make_unsigned_t<T> u = 0;
    // Each byte is widened before the shift; left as an int, it could not be shifted by the 32
    // bits and more that a 64-bit value needs.
    for (std::size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::make_unsigned_t<T>>(p[i]) << (8 * i);
    return static_cast<T>(u);
}

}  // namespace

// An empty vector still makes a reader, one with nothing to read.
ByteBuffer::ByteBuffer(std::optional<std::vector<std::uint8_t>> bytes) {
    if (bytes) {
        mode_ = Mode::Reader;
        data_ = std::move(*bytes);
    }
}

void ByteBuffer::RequireWriter() const {
    if (mode_ == Mode::Closed) throw std::runtime_error("ByteBuffer is closed");
    if (mode_ != Mode::Writer) throw std::runtime_error("ByteBuffer is a reader: it cannot be written");
}

// The pointer leads into data_ and holds until Close. A refused read leaves pos_ where it was.
const std::uint8_t* ByteBuffer::Take(std::size_t n) {
    if (mode_ == Mode::Closed) throw std::runtime_error("ByteBuffer is closed");
    if (mode_ != Mode::Reader) throw std::runtime_error("ByteBuffer is a writer: it cannot be read");
    // pos_ never passes the size, so the subtraction cannot wrap, as pos_ + n could. With 10 bytes
    // and pos_ at 8, 2 more are allowed and 3 are refused.
    if (n > data_.size() - pos_) throw std::runtime_error("ByteBuffer: read past the end");
    const std::uint8_t* p = data_.data() + pos_;
    pos_ += n;
    return p;
}

void ByteBuffer::WriteByte(std::uint8_t v) {
    RequireWriter();
    data_.push_back(v);
}
void ByteBuffer::WriteShort(std::uint16_t v) {
    RequireWriter();
    PutLE(data_, v);
}
void ByteBuffer::WriteInt(std::int32_t v) {
    RequireWriter();
    PutLE(data_, v);
}
void ByteBuffer::WriteLong(std::int64_t v) {
    RequireWriter();
    PutLE(data_, v);
}

// Floats and doubles go out big-endian: their little-endian bytes reversed.
void ByteBuffer::WriteFloat(float v) {
    RequireWriter();
    // Works on the bit pattern: 1.0f is 0x3F800000 and goes out as 3F 80 00 00.
    auto u = std::bit_cast<std::uint32_t>(v);
    for (int i = 3; i >= 0; --i) data_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
void ByteBuffer::WriteDouble(double v) {
    RequireWriter();
    auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 7; i >= 0; --i) data_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void ByteBuffer::WriteString(const std::string& v) {
    RequireWriter();
    // The length must fit the 16-bit prefix. It is checked before anything is appended, so a
    // refused text leaves the buffer unchanged.
    if (v.size() > 65535) throw std::runtime_error("ByteBuffer.WriteString: text longer than 65535 bytes");
    PutLE(data_, static_cast<std::uint16_t>(v.size()));
    data_.insert(data_.end(), v.begin(), v.end());
}

void ByteBuffer::WriteBytes(const std::vector<std::uint8_t>& v) {
    RequireWriter();
    if (v.size() > 0x7fffffff) throw std::runtime_error("ByteBuffer.WriteBytes: too many bytes");
    PutLE(data_, static_cast<std::int32_t>(v.size()));
    data_.insert(data_.end(), v.begin(), v.end());
}

std::uint8_t ByteBuffer::ReadByte() {
    return *Take(1);
}
std::uint16_t ByteBuffer::ReadShort() {
    return GetLE<std::uint16_t>(Take(2));
}
std::int32_t ByteBuffer::ReadInt() {
    return GetLE<std::int32_t>(Take(4));
}
std::int64_t ByteBuffer::ReadLong() {
    return GetLE<std::int64_t>(Take(8));
}

float ByteBuffer::ReadFloat() {
    const std::uint8_t* p = Take(4);
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u = (u << 8) | p[i];
    return std::bit_cast<float>(u);
}

double ByteBuffer::ReadDouble() {
    const std::uint8_t* p = Take(8);
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u = (u << 8) | p[i];
    return std::bit_cast<double>(u);
}

std::string ByteBuffer::ReadString() {
    // The prefix counts bytes, not characters. If the text is cut short, Take throws with the
    // prefix already consumed.
    std::uint16_t n = ReadShort();
    const std::uint8_t* p = Take(n);
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::vector<std::uint8_t> ByteBuffer::ReadBytes() {
    std::int32_t n = ReadInt();
    // Tested before the cast, which would turn -1 into a huge count.
    if (n < 0) throw std::runtime_error("ByteBuffer.ReadBytes: negative byte count");
    const std::uint8_t* p = Take(static_cast<std::size_t>(n));
    return std::vector<std::uint8_t>(p, p + n);
}

// Returns a copy, so writing can go on afterwards.
std::vector<std::uint8_t> ByteBuffer::ToBytes() {
    RequireWriter();
    return data_;
}

// Writes go straight into data_, so only the mode is checked.
void ByteBuffer::Flush() {
    RequireWriter();
}

// Can be called in any mode and more than once; later reads and writes throw.
void ByteBuffer::Close() {
    mode_ = Mode::Closed;
    data_.clear();
    data_.shrink_to_fit();
    pos_ = 0;
}

}  // namespace ZenthoBind
