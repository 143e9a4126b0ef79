// Single DES in CBC mode with PKCS#7 padding (nettle), and Base64 (nettle): the ciphers of the string
// tools and of CommonUtil. Errors throw std::runtime_error.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zentho::util::des {

std::vector<uint8_t> CbcEncrypt(std::span<const uint8_t> key8, std::span<const uint8_t> iv8,
                                std::span<const uint8_t> plain);
// Throws on a length that is not a whole number of blocks or on bad padding.
std::vector<uint8_t> CbcDecrypt(std::span<const uint8_t> key8, std::span<const uint8_t> iv8,
                                std::span<const uint8_t> cipher);

std::string Base64Encode(std::span<const uint8_t> bytes);
// Standard alphabet with "=" completion; white space is skipped; anything else invalid throws.
std::vector<uint8_t> Base64Decode(std::string_view text);

}  // namespace Zentho::util::des
