#pragma once
// A small binary writer or reader that the Lua scripts use to build or take apart byte strings. Integers
// are little-endian; floats and doubles big-endian. A buffer made without bytes is a writer, one made over
// bytes a reader. Misuse (reading past the end, writing on a reader, reading on a writer, any use after
// Close) throws std::runtime_error, a Lua error for Lua callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZenthoBind {

class ByteBuffer {
  public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::optional<std::vector<std::uint8_t>> bytes);

    void WriteByte(std::uint8_t v);
    void WriteShort(std::uint16_t v);
    void WriteInt(std::int32_t v);
    void WriteLong(std::int64_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    // A 16-bit byte count, then the UTF-8 bytes; a text longer than 65,535 bytes is refused.
    void WriteString(const std::string& v);
    void WriteBytes(const std::vector<std::uint8_t>& v);

    std::uint8_t ReadByte();
    std::uint16_t ReadShort();
    std::int32_t ReadInt();
    std::int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    std::string ReadString();
    std::vector<std::uint8_t> ReadBytes();

    std::vector<std::uint8_t> ToBytes();
    void Flush();
    void Close();
    bool isReader() const { return mode_ == Mode::Reader; }

  private:
    enum class Mode { Writer, Reader, Closed };
    void RequireWriter() const;
    const std::uint8_t* Take(std::size_t n);
    Mode mode_ = Mode::Writer;
    std::vector<std::uint8_t> data_;
    std::size_t pos_ = 0;
};

}  // namespace ZenthoBind
