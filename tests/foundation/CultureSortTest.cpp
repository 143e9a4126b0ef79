#include "foundation/CultureSort.h"

#include <gtest/gtest.h>

namespace {

using Zentho::util::CultureSortedKeys;
using Keys = std::vector<std::string>;

// Signers on both ends sort with the root collator, which is not byte order: case is a tie-break after the
// letter, and digits come before letters.
TEST(CultureSortTest, KeysFollowTheRootCollatorNotByteOrder) {
    struct Case {
        Keys in;
        Keys sorted;
    } cases[] = {
        {{}, {}},
        {{"sign", "appid", "time"}, {"appid", "sign", "time"}},
        {{"b", "B", "a", "A"}, {"a", "A", "b", "B"}},
        {{"zone", "Zone2", "z1"}, {"z1", "zone", "Zone2"}},
        {{"key_b", "keyb", "key"}, {"key", "key_b", "keyb"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CultureSortedKeys(c.in), c.sorted);
}

}  // namespace
