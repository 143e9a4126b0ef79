/*
 * Compares the registered messages with an external list of keys and names, and checks lookups by
 * key. KeyList rereads the list for each test that needs it. The tests go both ways, from the list
 * to the registry and back, so a message under a wrong key or a wrong name shows up on one side.
 * The factory tests use fixed keys and need no list file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "proto/core/CommandFactory.h"

namespace {

using Cmd::CommandFactory;
using Zentho::proto::Catalogue;
using Zentho::proto::FindMessage;
using Zentho::proto::MessageDesc;

struct Key {
    uint32_t byCmd, byParam;
    std::string name;
};

// Reading stops at the end of the file or at the first row that does not parse. A file that cannot
// be opened gives an empty vector, which only the ASSERT_FALSE in the first test reports directly.
std::vector<Key> KeyList() {
    std::ifstream in(ZENTHO_CATALOGUE_KEYS);
    std::vector<Key> keys;
    Key k;
    while (in >> k.byCmd >> k.byParam >> k.name) keys.push_back(k);
    return keys;
}

TEST(CatalogueKeys, ListHoldsTheWholeCatalogue) {
    const auto keys = KeyList();
    ASSERT_FALSE(keys.empty());
    std::set<uint32_t> seen;
    std::set<std::string> names;
    std::map<uint32_t, int> perGroup;
    for (const auto& k : keys) {
        // Packs both ids into one number, for example (14, 93) into 14 * 256 + 93 = 3677. This is
        // unique as long as byParam stays below 256, which the range checks below confirm.
        EXPECT_TRUE(seen.insert(k.byCmd * 256 + k.byParam).second) << k.name;
        EXPECT_TRUE(names.insert(k.name).second) << k.name;
        EXPECT_GE(k.byParam, 1u);
        EXPECT_LE(k.byParam, 254u);
        ++perGroup[k.byCmd];
    }
    // A command group is a main id of 1 to 255; each holds at most the 254 sub ids 1 to 254.
    for (const auto& [group, count] : perGroup) {
        EXPECT_GE(group, 1u);
        EXPECT_LE(group, 255u);
        EXPECT_LE(count, 254) << "group " << group;
    }
}

TEST(CatalogueKeys, EveryRegisteredKeyAndNameIsInTheList) {
    std::map<uint32_t, std::string> listed;
    for (const auto& k : KeyList()) listed[k.byCmd * 256 + k.byParam] = k.name;
    uint32_t registered = 0;
    for (const MessageDesc& d : Catalogue().messages) {
        if (!d.registered()) continue;
        ++registered;
        auto it = listed.find(d.key);
        ASSERT_NE(it, listed.end()) << d.name << " registered under unlisted (" << d.type() << ", "
                                    << d.subtype() << ")";
        EXPECT_EQ(it->second, d.name) << "key (" << d.type() << ", " << d.subtype() << ") in " << d.file;
    }
    EXPECT_EQ(registered, CommandFactory::size());
}

// Equal counts, together with the test above that finds each registered key in the list, leave no
// room for a listed key that is not registered.
TEST(CatalogueKeys, FinishedCatalogueRegistersExactlyTheList) {
    EXPECT_EQ(CommandFactory::size(), KeyList().size());
}

TEST(CatalogueKeys, EveryListedMessageThatIsDefinedIsRegisteredUnderItsKey) {
    for (const auto& k : KeyList()) {
        const MessageDesc* d = FindMessage(k.name);
        if (!d) continue;  // its group is not transcribed yet
        EXPECT_EQ(CommandFactory::getType(k.byCmd, k.byParam), d) << k.name << " in " << d->file;
    }
}

struct Lookup {
    uint32_t byCmd, byParam;
    const char* name;  // nullptr: nothing registered
};

// The arguments are combined without masking, so (0, 257) gives 0 * 256 + 257 = 257, the same key
// as (1, 1). Values far out of range must still end in null.
TEST(CommandFactory, LooksUpKeysHolesAndUnmaskedArguments) {
    const std::vector<Lookup> cases = {
        {1, 1, "stUserVerifyVerCmd"},
        {101, 254, "stCodeMsgRespond"},
        {14, 93, "rrForbidTalkTime"},
        {0, 257, "stUserVerifyVerCmd"},
        {27, 1, nullptr},
        {65, 1, nullptr},
        {14, 6, nullptr},
        {101, 5, nullptr},
        {0, 0, nullptr},
        {255, 255, nullptr},
        {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr},
        {256, 0, nullptr},
    };
    for (const auto& c : cases) {
        const MessageDesc* d = CommandFactory::getType(c.byCmd, c.byParam);
        if (!c.name) {
            EXPECT_EQ(d, nullptr) << c.byCmd << "," << c.byParam << " gave " << (d ? d->name : "");
            continue;
        }
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_STREQ(d->name, c.name);
    }
}

TEST(CommandFactory, ByParamZeroIsNeverRegistered) {
    for (uint32_t b = 0; b < 256; ++b) EXPECT_EQ(CommandFactory::getType(b, 0), nullptr) << b;
}

TEST(CommandFactory, ConcurrentFirstLookupsAgree) {
    std::atomic<int> mismatches{0};
    // Fetched before the threads start, so this pointer is the reference for all 4000 lookups. The
    // counter is atomic because the threads share it, and it is read after the joins.
    const MessageDesc* expected = CommandFactory::getType(1, 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                if (CommandFactory::getType(1, 1) != expected) ++mismatches;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
