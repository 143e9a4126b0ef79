// Fixed-size little-endian byte buffers with a read position and an end mark. `ByteArray2` frames the game
// connection; `ByteArray` serves the legacy connection, the word-filter dictionary and the profiler upload.
// Short reads answer 0 / empty and keep the position; writes that do not fit write nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zentho::util {

class ByteArrayCore {
  public:
    static constexpr int32_t kRecvSize = 0x20000;
    static constexpr int32_t kSendSize = 0x10000;

    // A zero-filled buffer of 131072 bytes for receiving, 65536 otherwise.
    explicit ByteArrayCore(bool isRecv);
    // Wraps the bytes without copying them: position 0, end and capacity their length.
    explicit ByteArrayCore(std::vector<uint8_t> buff);
    explicit ByteArrayCore(std::shared_ptr<std::vector<uint8_t>> buff);

    int32_t size() const { return end_ - position_; }
    int32_t remains() const { return capacity_ - end_; }
    int32_t position() const { return position_; }
    int32_t capacity() const { return capacity_; }
    int32_t end() const { return end_; }
    // Throws std::out_of_range unless position <= value <= capacity.
    void setEnd(int32_t value);
    std::vector<uint8_t>& getBuffer() { return *buffer_; }
    const std::shared_ptr<std::vector<uint8_t>>& sharedBuffer() const { return buffer_; }

    void reset() { position_ = end_ = 0; }
    // Moves the unread bytes to the front.
    void rearrange();
    // One read of up to remains() bytes at end(); `read(dst, max)` returns the count (0 or less: ended).
    int32_t recvWith(const std::function<int32_t(uint8_t*, int32_t)>& read);

    static uint16_t ReverseBytes(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
    static uint32_t ReverseBytes(uint32_t v) {
        return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }

    uint8_t readByte();
    uint8_t readUnsignedByte();
    int16_t readShort();
    uint16_t readUnsignedShort();
    int32_t readInt();
    uint32_t readUnsignedInt();
    uint64_t readUnsignedLong();
    float readFloat();
    // UTF-8 of the next len bytes, cut before the first U+0000; empty when fewer than len remain.
    std::string readUTFBytes(int32_t len);
    // uint16 length then the bytes.
    std::string readUTF();

    void write(uint8_t val);
    void write(int16_t val);
    void write(uint16_t val);
    void write(int32_t val);
    void write(uint32_t val);
    void write(uint64_t val);
    void write(std::span<const uint8_t> bts);
    void write(const std::vector<uint8_t>& bts) { write(std::span<const uint8_t>(bts)); }
    // Exactly len bytes: the UTF-8 of str cut or padded with zero bytes.
    void writeString(std::string_view str, int32_t len);
    // Kept for callers of the old interface: writes nothing.
    void writeUTF(std::string_view) {}

  private:
    bool canRead(int32_t width) const { return width >= 0 && end_ - position_ >= width; }
    bool canWrite(int64_t width) const {
        return width >= 0 && static_cast<int64_t>(end_) + width <= capacity_;
    }
    uint64_t readLE(int width);
    void writeLE(uint64_t v, int width);

    std::shared_ptr<std::vector<uint8_t>> buffer_;
    int32_t position_ = 0;
    int32_t end_ = 0;
    int32_t capacity_ = 0;
};

// Buffer of the legacy connection and of file loaders; receives from any stream.
class ByteArray : public ByteArrayCore {
  public:
    using ByteArrayCore::ByteArrayCore;
    int32_t recv(std::istream& stream);
};

// Buffer of the game connection; receives from a connected socket.
class ByteArray2 : public ByteArrayCore {
  public:
    using ByteArrayCore::ByteArrayCore;
    // One ::recv on the socket; 0 when the peer closed, -1 on a socket error.
    int32_t recv(int socketFd);
};

}  // namespace Zentho::util
