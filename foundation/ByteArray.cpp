/*
 * These buffers keep two marks over one shared byte vector: writes and receives append at end_,
 * and reads consume from position_. The marks hold 0 <= position_ <= end_ <= capacity_, and the
 * public calls test their width against it before touching memory. Space already read is not
 * reused until rearrange or reset moves the marks back, so a receive loop has to call one of them
 * to keep room. The two recv methods differ only in the source they hand to recvWith.
 */
#include "foundation/ByteArray.h"

#include <sys/socket.h>

#include <bit>
#include <cstring>
#include <istream>
#include <stdexcept>

#include "foundation/Utf16Text.h"

namespace Zentho::util {

// Both marks stay at 0, so nothing is readable yet and the whole length can be written.
ByteArrayCore::ByteArrayCore(bool isRecv)
    : buffer_(std::make_shared<std::vector<uint8_t>>(isRecv ? kRecvSize : kSendSize, uint8_t{0})),
      capacity_(static_cast<int32_t>(buffer_->size())) {}

ByteArrayCore::ByteArrayCore(std::vector<uint8_t> buff)
    : ByteArrayCore(std::make_shared<std::vector<uint8_t>>(std::move(buff))) {}

// The vector stays shared with whoever else holds the pointer. It starts full: canWrite refuses
// data until reset or rearrange frees room.
ByteArrayCore::ByteArrayCore(std::shared_ptr<std::vector<uint8_t>> buff) : buffer_(std::move(buff)) {
    if (!buffer_) throw std::invalid_argument("buff");
    // The marks are int32_t, so a longer vector could not be addressed.
    if (buffer_->size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("buffer too large");
    capacity_ = end_ = static_cast<int32_t>(buffer_->size());
}

void ByteArrayCore::setEnd(int32_t value) {
    // size() and canRead subtract the marks and rely on this order.
    if (value < position_ || value > capacity_) throw std::out_of_range("end");
    end_ = value;
}

void ByteArrayCore::rearrange() {
    auto& b = *buffer_;
    const int32_t n = end_ - position_;
    // The copy must run upwards because the ranges can overlap. With position 3 and end 5, bytes 3
    // and 4 land at 0 and 1, and end becomes 2.
    for (int32_t i = 0; i < n; ++i) b[static_cast<size_t>(i)] = b[static_cast<size_t>(position_ + i)];
    end_ = n;
    position_ = 0;
}

int32_t ByteArrayCore::recvWith(const std::function<int32_t(uint8_t*, int32_t)>& read) {
    const int32_t want = capacity_ - end_;
    int32_t got = read(buffer_->data() + end_, want);
    if (got <= 0) return got;
    // Clamping keeps end_ within capacity_ even if the callback reports more than it was offered.
    if (got > want) got = want;
    end_ += got;
    return got;
}

// Does no bounds check of its own; callers must pass canRead(width) first.
uint64_t ByteArrayCore::readLE(int width) {
    uint64_t v = 0;
    const uint8_t* p = buffer_->data() + position_;
    // Starts at the highest byte: 34 12 gives 0x12, then 0x1234.
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
    position_ += width;
    return v;
}

void ByteArrayCore::writeLE(uint64_t v, int width) {
    uint8_t* p = buffer_->data() + end_;
    for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    end_ += width;
}

uint8_t ByteArrayCore::readByte() {
    return canRead(1) ? static_cast<uint8_t>(readLE(1)) : 0;
}
uint8_t ByteArrayCore::readUnsignedByte() {
    return readByte();
}
int16_t ByteArrayCore::readShort() {
    return canRead(2) ? static_cast<int16_t>(readLE(2)) : 0;
}
uint16_t ByteArrayCore::readUnsignedShort() {
    return canRead(2) ? static_cast<uint16_t>(readLE(2)) : 0;
}
int32_t ByteArrayCore::readInt() {
    return canRead(4) ? static_cast<int32_t>(readLE(4)) : 0;
}
uint32_t ByteArrayCore::readUnsignedInt() {
    return canRead(4) ? static_cast<uint32_t>(readLE(4)) : 0;
}
uint64_t ByteArrayCore::readUnsignedLong() {
    return canRead(8) ? readLE(8) : 0;
}
float ByteArrayCore::readFloat() {
    // Reinterprets the 32 bits as a float; a numeric cast would change the value.
    return canRead(4) ? std::bit_cast<float>(static_cast<uint32_t>(readLE(4))) : 0.0f;
}

std::string ByteArrayCore::readUTFBytes(int32_t len) {
    if (!canRead(len)) return {};
    const char* p = reinterpret_cast<const char*>(buffer_->data() + position_);
    // Advances by the full len even when the text is cut below, so the next field starts in the
    // right place.
    position_ += len;
    std::string_view raw(p, static_cast<size_t>(len));
    // Zero-padded fields end at their first zero byte (the only UTF-8 form of U+0000).
    if (auto z = raw.find('\0'); z != std::string_view::npos) raw = raw.substr(0, z);
    return SanitizeUtf8(raw);
}

std::string ByteArrayCore::readUTF() {
    if (!canRead(2)) return {};
    const uint16_t n = readUnsignedShort();
    if (n == 0) return {};
    return readUTFBytes(n);
}

void ByteArrayCore::write(uint8_t val) {
    if (canWrite(1)) writeLE(val, 1);
}
void ByteArrayCore::write(int16_t val) {
    if (canWrite(2)) writeLE(static_cast<uint16_t>(val), 2);
}
void ByteArrayCore::write(uint16_t val) {
    if (canWrite(2)) writeLE(val, 2);
}
void ByteArrayCore::write(int32_t val) {
    if (canWrite(4)) writeLE(static_cast<uint32_t>(val), 4);
}
void ByteArrayCore::write(uint32_t val) {
    if (canWrite(4)) writeLE(val, 4);
}
void ByteArrayCore::write(uint64_t val) {
    if (canWrite(8)) writeLE(val, 8);
}
void ByteArrayCore::write(std::span<const uint8_t> bts) {
    if (bts.empty() || !canWrite(static_cast<int64_t>(bts.size()))) return;
    std::memcpy(buffer_->data() + end_, bts.data(), bts.size());
    end_ += static_cast<int32_t>(bts.size());
}

void ByteArrayCore::writeString(std::string_view str, int32_t len) {
    if (!canWrite(len)) return;
    uint8_t* p = buffer_->data() + end_;
    // For "abc", len 5 writes the text and two zero bytes, and len 2 writes "ab".
    const size_t n = std::min(str.size(), static_cast<size_t>(len));
    std::memcpy(p, str.data(), n);
    std::memset(p + n, 0, static_cast<size_t>(len) - n);
    end_ += len;
}

int32_t ByteArray::recv(std::istream& stream) {
    return recvWith([&stream](uint8_t* dst, int32_t max) -> int32_t {
        // A full buffer also answers 0, just like the end of the stream, so callers need free room
        // first.
        if (max <= 0) return 0;
        stream.read(reinterpret_cast<char*>(dst), max);
        return static_cast<int32_t>(stream.gcount());
    });
}

int32_t ByteArray2::recv(int socketFd) {
    return recvWith([socketFd](uint8_t* dst, int32_t max) -> int32_t {
        if (max <= 0) return 0;
        const ssize_t n = ::recv(socketFd, dst, static_cast<size_t>(max), 0);
        // May be fewer bytes than asked for, so a message can take several calls.
        return n < 0 ? -1 : static_cast<int32_t>(n);
    });
}

}  // namespace Zentho::util
