// Helpers for golden-byte tests of catalogue records (link zentho_proto_core).
//   Hex("08 01 1a 00") -> bytes (spaces ignored);  ToHex(bytes) -> "08011a00"
//   auto rec = NewRecord("stUserVerifyVerCmd");   rec.setUInt32("version", 5);
//   EXPECT_EQ(ToHex(EncodeHex... ) ...)            EncodeHex(rec) -> lower-case hex of the body
//   auto back = DecodeHex("stUserVerifyVerCmd", "2005");  // std::optional<Record>, nullopt on a bad body
//   ExpectRoundTrip(rec): encode, decode, compare field by field and re-encode to the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "proto/codec/Codec.h"
#include "proto/core/CommandFactory.h"

namespace Zentho::proto::test {

inline std::string Hex(std::string_view hex) {
    std::string out;
    int hi = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' || c == '\n' || c == '\t' || c == ':')
            continue;
        else
            throw std::invalid_argument("bad hex digit");
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<char>(hi * 16 + v));
            hi = -1;
        }
    }
    if (hi >= 0) throw std::invalid_argument("odd number of hex digits");
    return out;
}

inline std::vector<uint8_t> HexBytes(std::string_view hex) {
    const std::string s = Hex(hex);
    return {s.begin(), s.end()};
}

inline std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}
inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    return ToHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The record type by name; fails the test (and throws) when the catalogue lacks it.
inline const MessageDesc& Desc(std::string_view name) {
    const MessageDesc* d = FindMessage(name);
    if (!d) {
        ADD_FAILURE() << "no record named " << name << " in the catalogue";
        throw std::out_of_range(std::string(name));
    }
    return *d;
}

inline Record NewRecord(std::string_view name) {
    return Record(Desc(name));
}

inline std::string EncodeHex(const Record& r) {
    return ToHex(Encode(r));
}

inline std::optional<Record> DecodeHex(std::string_view name, std::string_view hex,
                                       DecodeError* error = nullptr) {
    return Decode(Desc(name), Hex(hex), error);
}

inline void ExpectRoundTrip(const Record& r) {
    const std::string body = Encode(r);
    DecodeError err = DecodeError::None;
    auto back = Decode(r.desc(), body, &err);
    ASSERT_TRUE(back.has_value()) << r.name() << ": " << ToString(err);
    EXPECT_TRUE(*back == r) << r.name() << " differs after a round trip";
    EXPECT_EQ(ToHex(Encode(*back)), ToHex(body)) << r.name();
}

}  // namespace Zentho::proto::test
