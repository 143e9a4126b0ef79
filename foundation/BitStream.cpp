/*
 * Packs and unpacks little-endian integers and texts that carry a length prefix and a closing 0.
 * Writers append to byteList, while readers take from the separate buffer _mBytes, which is either
 * copied from byteList by bytes() or supplied through SetBytes. Both sides share the position
 * _bodyLenght. A read that does not fit returns 0 or an empty text, but reading with no buffer
 * throws.
 */
#include "foundation/BitStream.h"

#include <stdexcept>

#include "foundation/Utf16Text.h"

void BitStream::WriteUShort(uint16_t number) {
    byteList.push_back(static_cast<uint8_t>(number));
    byteList.push_back(static_cast<uint8_t>(number >> 8));
    // The writers of texts and shorts also move the read position; callers either write or read a stream.
    _bodyLenght += 2;
}

// The prefix counts bytes, not characters, and leaves out the closing 0: "abc" becomes 03 00 61 62
// 63 00.
void BitStream::WriteString(std::string_view str) {
    WriteUShort(static_cast<uint16_t>(str.size()));
    byteList.insert(byteList.end(), str.begin(), str.end());
    byteList.push_back(0);
    _bodyLenght += static_cast<int32_t>(str.size());
}

const std::vector<uint8_t>& BitStream::bytes() {
    // The copy is made once, so finish writing before the first call.
    if (!_mBytes) _mBytes = std::make_shared<std::vector<uint8_t>>(byteList);
    return *_mBytes;
}

void BitStream::SetBytes(std::vector<uint8_t> bs) {
    _mBytes = std::make_shared<std::vector<uint8_t>>(std::move(bs));
}

const std::vector<uint8_t>& BitStream::need() const {
    if (!_mBytes) throw std::logic_error("BitStream: no bytes to read");
    return *_mBytes;
}

bool BitStream::canRead(int32_t width) const {
    const auto& b = need();
    // Summed in 64 bits to avoid overflow. With 10 bytes and position 8, width 2 fits and width 4
    // does not.
    return _bodyLenght >= 0 && static_cast<int64_t>(_bodyLenght) + width <= static_cast<int64_t>(b.size());
}

uint8_t BitStream::ReadByte() {
    if (!canRead(1)) return 0;
    return (*_mBytes)[static_cast<size_t>(_bodyLenght++)];
}

uint16_t BitStream::ReadUShort() {
    if (!canRead(2)) return 0;
    const auto& b = *_mBytes;
    const auto p = static_cast<size_t>(_bodyLenght);
    _bodyLenght += 2;
    return static_cast<uint16_t>(b[p] | (b[p + 1] << 8));
}

int32_t BitStream::ReadInt() {
    if (!canRead(4)) return 0;
    const auto& b = *_mBytes;
    const auto p = static_cast<size_t>(_bodyLenght);
    _bodyLenght += 4;
    return static_cast<int32_t>(static_cast<uint32_t>(b[p]) | (static_cast<uint32_t>(b[p + 1]) << 8) |
                                (static_cast<uint32_t>(b[p + 2]) << 16) |
                                (static_cast<uint32_t>(b[p + 3]) << 24));
}

std::string BitStream::ReadString() {
    const uint16_t n = ReadUShort();
    if (n == 0) {
        // Skips the terminator of an empty text; a length that could not be read counts as 0 too.
        ++_bodyLenght;
        return {};
    }
    if (!canRead(n)) return {};
    const auto& b = *_mBytes;
    std::string_view raw(reinterpret_cast<const char*>(b.data()) + _bodyLenght, n);
    // Also steps over the terminator, which canRead(n) did not cover, so the position can end one
    // past the buffer.
    _bodyLenght += n + 1;
    return Zentho::util::SanitizeUtf8(raw);
}

bool BitStream::IsEOF() const {
    return static_cast<size_t>(std::max(_bodyLenght, 0)) >= need().size();
}
