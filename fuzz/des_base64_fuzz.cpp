// DES-CBC and Base64 on outside bytes: decoding and decrypting only ever throw std::runtime_error, and
// encode/decode and encrypt/decrypt round-trip.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "foundation/DesCipher.h"

namespace des = Zentho::util::des;

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    // Arbitrary text may be refused with runtime_error; an exception of another type escapes and
    // ends the run.
    try {
        des::Base64Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
    }
    // Stands outside the try because the encoder's own output must decode, so a throw here counts
    // as a failure.
    Check(des::Base64Decode(des::Base64Encode(bytes)) == std::vector<uint8_t>(data, data + size));
    // Key and IV take 8 bytes each; exactly 16 bytes leave an empty message, which still goes
    // through both calls below.
    if (size < 16) return 0;
    const auto key = bytes.subspan(0, 8), iv = bytes.subspan(8, 8), rest = bytes.subspan(16);
    try {
        des::CbcDecrypt(key, iv, rest);
    } catch (const std::runtime_error&) {
    }
    Check(des::CbcDecrypt(key, iv, des::CbcEncrypt(key, iv, rest)) ==
          std::vector<uint8_t>(rest.begin(), rest.end()));
    return 0;
}
