// The client's zlib (RFC 1950) compression class: the hot update's version list, downloaded data files,
// the word-filter dictionary and Lua pass through it. Inflate failures log "zlib uncompress error:" and
// answer none/false. The byte-array, stream and keyed file forms share one inflater and are main-thread
// only; Compress and DecompressThread share nothing.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace CommonLib::zlib {

class ZlibUtil {
  public:
    static constexpr int32_t BUFF_SIZE = 102400;

    // Deflate at level 6 through a 512-byte output buffer; none on failure, never logs.
    static std::optional<std::vector<uint8_t>> Compress(std::span<const uint8_t> data);

    // Every inflate is given the most it may write, `maxOutput` bytes, and fails (logged "output over N
    // bytes") as soon as it would pass it: a bomb costs at most that much memory or disk. There is no form
    // without one; callers pass the cap of their kind.
    static std::optional<std::vector<uint8_t>> Decompress(std::span<const uint8_t> data, size_t maxOutput);
    // Writes each inflated chunk to dest; total counts what was written, also after a failure. `overCap`
    // (when given) tells a stream stopped at the cap from a broken one.
    static bool DecompressToStream(std::span<const uint8_t> data, std::ostream& dest, int32_t& total,
                                   size_t maxOutput, bool* overCap = nullptr);
    // File to file; a non-empty key XORs every output byte n with the low byte of key unit n mod key length.
    static bool Decompress(const std::string& src, const std::string& dest, const std::string& encryptKey,
                           size_t maxOutput);
    // File to file with an inflater of its own and the caller's chunk buffer: for worker threads.
    static bool DecompressThread(const std::string& src, const std::string& dest, std::span<uint8_t> decBuff,
                                 size_t maxOutput);

    // The cap of a file inflated from a download or the package (resources, background parts, the word
    // filter's dictionary): ZENTHO_FILE_MAX_INFLATE, read once.
    static size_t FileInflateCap();

  private:
    static void decodeByte(uint8_t* data, int32_t dataLen, int64_t encOffset, const std::u16string& key);
};

}  // namespace CommonLib::zlib
