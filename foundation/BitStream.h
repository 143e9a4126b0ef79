// Growable little-endian writer that also reads a given byte array; the world-map files and the Lua
// scripts use it. A text is its uint16 UTF-8 byte count, the bytes and one 0 byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BitStream {
  public:
    BitStream() = default;

    // Inline: the map writers emit millions of single bytes and ints.
    void WriteByte(uint8_t bt) { byteList.push_back(bt); }
    void WriteUShort(uint16_t number);
    void WriteInt(int32_t number) {
        const auto u = static_cast<uint32_t>(number);
        const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                              static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
        byteList.insert(byteList.end(), b, b + 4);
    }
    void WriteString(std::string_view str);

    // The first read snapshots the written bytes; later reads return that same array.
    const std::vector<uint8_t>& bytes();
    void SetBytes(std::vector<uint8_t> bs);

    // Reads on a stream without bytes throw std::logic_error (the stream was never filled or given bytes).
    uint8_t ReadByte();
    uint16_t ReadUShort();
    int32_t ReadInt();
    std::string ReadString();
    // True when the read position is at or past the end of the bytes (`EOF` in Lua).
    bool IsEOF() const;

    int32_t ReadPosition() const { return _bodyLenght; }

  private:
    const std::vector<uint8_t>& need() const;
    bool canRead(int32_t width) const;

    int32_t _bodyLenght = 0;
    std::shared_ptr<std::vector<uint8_t>> _mBytes;
    std::vector<uint8_t> byteList;
};
