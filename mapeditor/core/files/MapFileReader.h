#pragma once
// Bounds-checked reader of the binary map files (little-endian int32, bytes, uint16-counted UTF-8 texts
// with a 0 byte after them). A read past the end yields 0 or "" and clears `ok`, so a short file is told
// apart from one that holds zeros. Main thread; the reader borrows the bytes.

#include <cstdint>
#include <span>
#include <string>

namespace VorlinMapEditor {

class MapFileReader {
  public:
    explicit MapFileReader(std::span<const std::uint8_t> bytes) : b_(bytes) {}

    std::int32_t ReadInt() {
        if (!Need(4)) return 0;
        std::uint32_t v = std::uint32_t(b_[pos_]) | std::uint32_t(b_[pos_ + 1]) << 8 |
                          std::uint32_t(b_[pos_ + 2]) << 16 | std::uint32_t(b_[pos_ + 3]) << 24;
        pos_ += 4;
        return static_cast<std::int32_t>(v);
    }
    std::uint8_t ReadByte() {
        if (!Need(1)) return 0;
        return b_[pos_++];
    }
    std::string ReadString() {
        if (!Need(2)) return {};
        std::size_t n = std::size_t(b_[pos_]) | std::size_t(b_[pos_ + 1]) << 8;
        if (!Need(2 + n + 1)) return {};
        std::string s(reinterpret_cast<const char*>(b_.data() + pos_ + 2), n);
        pos_ += 2 + n + 1;
        return s;
    }
    // The next n bytes, advancing past them; null when fewer remain.
    const std::uint8_t* Take(std::size_t n) {
        if (!Need(n)) return nullptr;
        const std::uint8_t* p = b_.data() + pos_;
        pos_ += n;
        return p;
    }
    bool ok() const { return ok_; }
    std::size_t remaining() const { return b_.size() - pos_; }
    bool AtEnd() const { return pos_ == b_.size(); }

  private:
    bool Need(std::size_t n) {
        if (ok_ && b_.size() - pos_ >= n) return true;
        ok_ = false;
        return false;
    }
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace VorlinMapEditor
