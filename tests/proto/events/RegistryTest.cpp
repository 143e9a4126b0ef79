// The finished registry: with the guild, event and competition groups in place, `CommandFactory` holds
// exactly the listed keys (tests/proto/catalogue_keys.txt), each key once and each class once, and nothing
// else. Every count is taken from the list, so adding a record is a .proto edit and a list line.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "tests/proto/CatalogueTestKit.h"

namespace Zentho::proto::test {
namespace {

using Cmd::CommandFactory;

std::map<uint32_t, std::string> ListedKeysByKey() {
    std::map<uint32_t, std::string> keys;
    for (const ListedKey& k : ListedKeys()) keys.emplace(k.byCmd * 256 + k.byParam, k.name);
    return keys;
}

TEST(Registry, HoldsExactlyTheListedKeysEachOnceWithEachClassOnce) {
    const auto listed = ListedKeysByKey();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(CommandFactory::size(), listed.size());
    std::set<uint32_t> listedGroups;
    for (const auto& [key, name] : listed) listedGroups.insert(key >> 8);

    std::set<const MessageDesc*> classes;
    std::set<uint32_t> groups;
    uint32_t found = 0;
    for (uint32_t key = 0; key < 65536; ++key) {
        const MessageDesc* d = CommandFactory::getType(key >> 8, key & 0xFF);
        const auto it = listed.find(key);
        if (!d) {
            EXPECT_EQ(it, listed.end())
                << "missing " << (key >> 8) << "/" << (key & 0xFF) << " " << it->second;
            continue;
        }
        ++found;
        ASSERT_NE(it, listed.end()) << "unlisted " << (key >> 8) << "/" << (key & 0xFF) << " " << d->name;
        EXPECT_EQ(std::string_view(d->name), it->second);
        EXPECT_EQ(d->key, key) << d->name;
        EXPECT_NE(key & 0xFF, 0u) << d->name;
        EXPECT_TRUE(classes.insert(d).second) << d->name << " registered twice";
        groups.insert(key >> 8);
    }
    EXPECT_EQ(found, listed.size());
    EXPECT_EQ(groups, listedGroups);

    // Every registered record of the catalogue is reachable through its key; the names are unique.
    std::set<std::string_view> names;
    uint32_t registered = 0;
    for (const MessageDesc& d : Catalogue().messages) {
        EXPECT_TRUE(names.insert(d.name).second) << d.name;
        if (!d.registered()) continue;
        ++registered;
        EXPECT_EQ(CommandFactory::getType(d.type(), d.subtype()), &d) << d.name;
    }
    EXPECT_EQ(registered, listed.size());
}

TEST(Registry, SmallestLargestAndHoles) {
    struct Case {
        uint32_t byCmd, byParam;
        const char* name;  // null: nothing registered
    };
    const Case cases[] = {
        {1, 1, "stUserVerifyVerCmd"},
        {101, 254, "stCodeMsgRespond"},
        {14, 93, "rrForbidTalkTime"},
        {0, 257, "stUserVerifyVerCmd"},  // the key is not masked to bytes
        {9, 24, "s_BizActRqFirstOccpyRank"},
        {12, 184, "s_cRetTacticsTableBuildingCountdown"},
        {60, 42, nullptr},
        {9, 0, nullptr},
        {27, 1, nullptr},
        {65, 1, nullptr},
        {14, 6, nullptr},
        {101, 255, nullptr},
        {256, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.byCmd << "/" << c.byParam);
        const MessageDesc* d = CommandFactory::getType(c.byCmd, c.byParam);
        if (!c.name) {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, c.name);
    }
    for (uint32_t b = 0; b < 256; ++b) EXPECT_EQ(CommandFactory::getType(b, 0), nullptr) << b;
}

}  // namespace
}  // namespace Zentho::proto::test
