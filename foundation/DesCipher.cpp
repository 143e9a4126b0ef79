/*
 * Wraps nettle's DES, CBC and Base64 routines in functions that take views and return new buffers.
 * Both cipher directions first go through SetKey, then run CBC on a local copy of the IV.
 * Encryption pads before the cipher runs, and decryption checks and strips the padding afterwards.
 * No state survives a call.
 */
#include "foundation/DesCipher.h"

#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>

#include <stdexcept>

namespace Zentho::util::des {
namespace {

// The sizes are checked first because nettle takes a bare pointer and reads a fixed eight bytes
// from it. The IV is only measured here; the callers copy it themselves.
void SetKey(des_ctx& ctx, std::span<const uint8_t> key8, std::span<const uint8_t> iv8) {
    if (key8.size() != DES_KEY_SIZE)
        throw std::runtime_error("Specified key is not a valid size for this algorithm.");
    if (iv8.size() != DES_BLOCK_SIZE)
        throw std::runtime_error(
            "Specified initialization vector (IV) does not match the block size for this algorithm.");
    // Weak keys are still usable keys here: the return value only reports weakness.
    (void)des_set_key(&ctx, key8.data());
}

// Matches the generic cipher signature that the CBC routine calls, which passes the context as an
// untyped pointer.
void Enc(const void* ctx, size_t len, uint8_t* dst, const uint8_t* src) {
    des_encrypt(static_cast<const des_ctx*>(ctx), len, dst, src);
}
void Dec(const void* ctx, size_t len, uint8_t* dst, const uint8_t* src) {
    des_decrypt(static_cast<const des_ctx*>(ctx), len, dst, src);
}

}  // namespace

std::vector<uint8_t> CbcEncrypt(std::span<const uint8_t> key8, std::span<const uint8_t> iv8,
                                std::span<const uint8_t> plain) {
    des_ctx ctx;
    SetKey(ctx, key8, iv8);
    // The pad is 1 to 8 bytes, never 0: 5 bytes of input get three bytes of value 3, and 8 bytes
    // get a whole extra block.
    const size_t pad = DES_BLOCK_SIZE - plain.size() % DES_BLOCK_SIZE;
    std::vector<uint8_t> buf(plain.begin(), plain.end());
    buf.insert(buf.end(), pad, static_cast<uint8_t>(pad));
    std::vector<uint8_t> out(buf.size());
    uint8_t iv[DES_BLOCK_SIZE];
    // The CBC routine overwrites its IV with the last cipher block, so it works on a copy.
    std::copy(iv8.begin(), iv8.end(), iv);
    cbc_encrypt(&ctx, Enc, DES_BLOCK_SIZE, iv, buf.size(), out.data(), buf.data());
    return out;
}

std::vector<uint8_t> CbcDecrypt(std::span<const uint8_t> key8, std::span<const uint8_t> iv8,
                                std::span<const uint8_t> cipher) {
    des_ctx ctx;
    SetKey(ctx, key8, iv8);
    // Padded output has at least one block, so empty input is refused too; reading the last byte
    // below relies on that.
    if (cipher.empty() || cipher.size() % DES_BLOCK_SIZE != 0)
        throw std::runtime_error("Length of the data to decrypt is invalid.");
    std::vector<uint8_t> out(cipher.size());
    uint8_t iv[DES_BLOCK_SIZE];
    std::copy(iv8.begin(), iv8.end(), iv);
    cbc_decrypt(&ctx, Dec, DES_BLOCK_SIZE, iv, cipher.size(), out.data(), cipher.data());
    const uint8_t pad = out.back();
    // The range test comes before the loop, so a bad count never drives the index outside the
    // buffer.
    bool ok = pad >= 1 && pad <= DES_BLOCK_SIZE;
    for (size_t i = 0; ok && i < pad; ++i) ok = out[out.size() - 1 - i] == pad;
    if (!ok) throw std::runtime_error("Padding is invalid and cannot be removed.");
    out.resize(out.size() - pad);
    return out;
}

std::string Base64Encode(std::span<const uint8_t> bytes) {
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(reinterpret_cast<char*>(out.data()), bytes.size(), bytes.data());
    return out;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
    // The platform decoder insists on whole 4-character groups; nettle alone would also take short tails.
    size_t significant = 0;
    // Counts without white space, so "QUJD" plus a line end counts as 4 and passes, while "QUI"
    // counts as 3 and is refused.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') ++significant;
    if (significant % 4 != 0) throw std::runtime_error("The input is not a valid Base-64 string.");
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    std::vector<uint8_t> out(BASE64_DECODE_LENGTH(text.size()) + 1);
    size_t len = out.size();
    if (!base64_decode_update(&ctx, &len, out.data(), text.size(), text.data()) || !base64_decode_final(&ctx))
        throw std::runtime_error("The input is not a valid Base-64 string.");
    out.resize(len);
    return out;
}

}  // namespace Zentho::util::des
