// A golden body of one record: how to fill a new record, and the exact bytes it must encode to. The same
// bytes must decode back to an equal record and re-encode unchanged.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {

struct GoldenCase {
    const char* label;
    const char* record;
    void (*fill)(Record&);
    const char* hex;
};

// Test listings and failures name the case by its label, not by its bytes.
inline void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.label;
}

inline void ExpectGolden(const GoldenCase& c) {
    SCOPED_TRACE(c.label);
    Record expected = NewRecord(c.record);
    c.fill(expected);
    EXPECT_EQ(EncodeHex(expected), ToHex(Hex(c.hex)));
    DecodeError err = DecodeError::None;
    auto got = DecodeHex(c.record, c.hex, &err);
    ASSERT_TRUE(got.has_value()) << ToString(err);
    EXPECT_TRUE(*got == expected) << "decoded record differs";
    EXPECT_EQ(EncodeHex(*got), ToHex(Hex(c.hex)));
}

}  // namespace Zentho::proto::test
