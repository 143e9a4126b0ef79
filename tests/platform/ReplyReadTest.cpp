// Channel and hall replies read as JSON objects: a peer's nesting is refused before the parser walks it.

#include <gtest/gtest.h>

#include <string>

#include "platform/BaseHomeController.h"

namespace {

using namespace Zentho::Sys;

TEST(ReplyRead, NestingPastTheDepthIsRefusedAndStringsDoNotCount) {
    struct Case {
        std::string text;
        bool read;
    };
    auto nested = [](int depth) {
        return R"({"a":)" + std::string(static_cast<std::size_t>(depth - 1), '[') +
               std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
    };
    const Case cases[] = {
        {nested(64), true},
        {nested(65), false},
        {nested(1 << 20), false},  // a MiB of nesting: one scan, no recursion
        {R"({"a":")" + std::string(1000, '[') + R"("})", true},
        {R"({"a":"\")" + std::string(1000, '{') + R"("})", true},
        {"[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        if (c.read) {
            EXPECT_NO_THROW(reply::ParseObject(c.text));
        } else {
            EXPECT_THROW(reply::ParseObject(c.text), ReplyError);
        }
    }
}

}  // namespace
