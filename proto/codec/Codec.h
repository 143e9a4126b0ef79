// The one table-driven encoder and decoder of every catalogue record (proto2 wire format with the
// catalogue's rules): fields in ascending tag order, values equal to their declared default left out,
// absent sub-records and byte strings left out, present ones written even when empty, empty packed lists
// left out, unknown fields written back after the declared ones. Decoding is strict: bad input gives an
// error and no record, and nothing is allocated from a count the input claims.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "proto/codec/Record.h"

namespace Zentho::proto {

enum class DecodeError : uint8_t {
    None,
    Truncated,       // the input ends inside a key or a value
    LengthPastEnd,   // a length prefix reaches past the end of its enclosing bytes
    TagZero,         // field number 0 (or above 2^29 - 1)
    OverlongVarint,  // a varint longer than ten bytes or wider than 64 bits
    UInt32Overflow,  // a uint32 field carrying a value of 2^32 or more
    Int32Overflow,   // an int32 field: a 6- to 9-byte or malformed 10-byte varint, a fixed64 out of range
    WrongWireType,   // a declared field with a wire type its kind does not accept
    GroupWireType,   // wire types 3 and 4 (groups)
    BadWireType,     // wire types 6 and 7
    TooDeep,         // sub-records nested past kMaxDepth
};

const char* ToString(DecodeError error);

// Deeper nesting than the catalogue ever uses is refused so hostile input cannot exhaust the stack.
inline constexpr int kMaxDepth = 64;

size_t EncodedSize(const Record& record);
// Appends the body of `record` to `out`.
void EncodeTo(const Record& record, std::string& out);
std::string Encode(const Record& record);

// Merges the body into `into` (a new record gives plain decoding). On failure `into` is left partly
// filled; use Decode to get all-or-nothing.
DecodeError DecodeInto(std::span<const uint8_t> body, Record& into);
DecodeError DecodeInto(std::string_view body, Record& into);

// A new record of `desc` filled from the body, or no record (and `error` set) when the body is bad.
std::optional<Record> Decode(const MessageDesc& desc, std::span<const uint8_t> body,
                             DecodeError* error = nullptr);
std::optional<Record> Decode(const MessageDesc& desc, std::string_view body, DecodeError* error = nullptr);

}  // namespace Zentho::proto
