// The bus remembers the last name it looked up, and each name's walk of its listeners; these cases change the
// table between two sends of one name and check that the second send sees the change.

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "RuntimeTestSupport.h"
#include "runtime/CSEventTool.h"

namespace {

using rt_test::RuntimeTest;

class CSEventToolLookupTest : public RuntimeTest {};

TEST_F(CSEventToolLookupTest, ANameSentBeforeItsFirstListenerIsHeardOnceOneIsAdded) {
    int calls = 0;
    CSEventTool::Send("LATE");
    EXPECT_EQ(CSEventTool::ListenerCount("LATE"), 0u);
    CSEventTool::Add("LATE", [&](const ObjectArray&) { ++calls; });
    CSEventTool::Send("LATE");
    EXPECT_EQ(calls, 1);
}

int g_oldCalls = 0;
int g_newCalls = 0;

TEST_F(CSEventToolLookupTest, TableChangesBetweenTwoSendsOfOneName) {
    struct Case {
        const char* name;
        void (*change)();
        int newCalls;
        int oldCalls = 1;  // after both sends
    };
    auto listenAgain = [] { CSEventTool::Add("N", [](const ObjectArray&) { ++g_newCalls; }); };
    static void (*again)() = listenAgain;
    const std::vector<Case> cases = {
        {"remove all of the name", [] { CSEventTool::RemoveAllThisType("N"); }, 0},
        {"dispose", [] { CSEventTool::Dispose(); }, 0},
        {"remove all, then listen again",
         [] {
             CSEventTool::RemoveAllThisType("N");
             again();
         },
         1},
        {"dispose, then listen again",
         [] {
             CSEventTool::Dispose();
             again();
         },
         1},
        // The first listener's id is 1.
        {"remove the listener", [] { CSEventTool::Remove("N", 1); }, 0},
        {"listen again beside it", [] { again(); }, 1, 2},
        {"remove the listener, then listen again in its place",
         [] {
             CSEventTool::Remove("N", 1);
             again();
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSEventTool::Dispose();
        log.lines.clear();
        g_oldCalls = g_newCalls = 0;
        CSEventTool::Add("N", [](const ObjectArray&) { ++g_oldCalls; });
        CSEventTool::Send("N");
        ASSERT_EQ(g_oldCalls, 1);
        c.change();
        CSEventTool::Send("N");
        EXPECT_EQ(g_oldCalls, c.oldCalls);
        EXPECT_EQ(g_newCalls, c.newCalls);
        // A walk that still held a removed listener would call an emptied one, which fails and is logged.
        EXPECT_TRUE(log.Errors().empty());
    }
}

TEST_F(CSEventToolLookupTest, AListenerAddedDuringADispatchArrivesUnderItsName) {
    int lateCalls = 0;
    bool added = false;
    CSEventTool::Add("OUTER", [&](const ObjectArray&) {
        if (added) return;
        added = true;
        CSEventTool::Send("FRESH");  // looked up while still absent
        CSEventTool::Add("FRESH", [&](const ObjectArray&) { ++lateCalls; });
    });
    CSEventTool::Send("OUTER");
    CSEventTool::Send("FRESH");
    EXPECT_EQ(lateCalls, 1);
}

// Names that share a prefix, a length or all but one byte reach only their own listeners, whatever was
// looked up just before.
TEST_F(CSEventToolLookupTest, SimilarNamesStayApart) {
    const std::vector<std::string> names = {"",
                                            "A",
                                            "B",
                                            "AB",
                                            "ABC",
                                            "ABD",
                                            "ABCD",
                                            "ABCE",
                                            "ABCDEFG",
                                            "ABCDEFGH",
                                            "ABCDEFGI",
                                            "ABCDEFGHI",
                                            "XBCDEFGHI",
                                            "ON_UI_PINCH_IN",
                                            "ON_UI_PINCH_OUT",
                                            "CHECK_HOT_RESTART_GAME",
                                            "CHECK_HOT_RESTART_GAMF",
                                            "DHECK_HOT_RESTART_GAME"};
    std::vector<std::string> heard;
    for (const std::string& n : names)
        CSEventTool::Add(n, [&heard, n](const ObjectArray&) { heard.push_back(n); });
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            heard.clear();
            CSEventTool::Send(a);
            CSEventTool::Send(b);
            ASSERT_EQ(heard, (std::vector<std::string>{a, b})) << a << " then " << b;
        }
    }
    EXPECT_EQ(CSEventTool::ListenerCount("ABCDEFGH"), 1u);
    EXPECT_EQ(CSEventTool::ListenerCount("ABCDEFGHX"), 0u);
}

// Changes a dispatch held back are applied when it ends; the very next send of the same name must walk the
// changed list, whether the name repeats from a literal or from a buffer rewritten in place.
TEST_F(CSEventToolLookupTest, ChangesHeldBackByADispatchReachTheNextSendOfItsName) {
    int selfCalls = 0;
    int addedCalls = 0;
    double self = 0;
    self = CSEventTool::Add("ONCE", [&](const ObjectArray&) {
        ++selfCalls;
        CSEventTool::Remove("ONCE", self);
        CSEventTool::Add("ONCE", [&](const ObjectArray&) { ++addedCalls; });
    });
    CSEventTool::Send("ONCE");
    CSEventTool::Send("ONCE");
    CSEventTool::Send("ONCE");
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(addedCalls, 2);
    EXPECT_FALSE(CSEventTool::HasEvent("ONCE", self));

    // One buffer, rewritten between sends: the same address must not stand for the same name.
    std::vector<std::string> heard;
    for (const char* n : {"SAME_ADDR_A", "SAME_ADDR_B"})
        CSEventTool::Add(n, [&heard, n](const ObjectArray&) { heard.push_back(n); });
    std::string buffer = "SAME_ADDR_A";
    CSEventTool::Send(buffer);
    buffer.back() = 'B';
    CSEventTool::Send(buffer);
    EXPECT_EQ(heard, (std::vector<std::string>{"SAME_ADDR_A", "SAME_ADDR_B"}));
}

// Names longer than any short-name room, alike but for their last letter, each reach only their own listener.
TEST_F(CSEventToolLookupTest, LongNamesDifferingInTheirLastLetterStayApart) {
    const std::string stem(70, 'x');
    std::vector<std::string> heard;
    for (char last : {'a', 'b'}) {
        const std::string name = stem + last;
        CSEventTool::Add(name, [&heard, name](const ObjectArray&) { heard.push_back(name); });
    }
    for (int round = 0; round < 2; ++round) {
        CSEventTool::Send(stem + 'a');
        CSEventTool::Send(stem + 'a');
        CSEventTool::Send(stem + 'b');
    }
    const std::vector<std::string> expected = {stem + 'a', stem + 'a', stem + 'b',
                                               stem + 'a', stem + 'a', stem + 'b'};
    EXPECT_EQ(heard, expected);
}

// A repeated name with a lone listener takes the shortest road; failures, the depth cap and a listener's own
// changes behave there as on every other road.
TEST_F(CSEventToolLookupTest, TheLastNameToALoneListenerKeepsEveryDispatchRule) {
    CSEventTool::Add("FAIL", [](const ObjectArray&) { throw std::runtime_error("boom"); });
    for (int i = 0; i < 3; ++i) CSEventTool::Send("FAIL");
    EXPECT_EQ(log.Errors(), std::vector<std::string>(3, "DispatchEvent error,type:FAIL,boom"));
    EXPECT_EQ(CSEventTool::DispatchDepth(), 0);
    log.lines.clear();

    int deliveries = 0;
    CSEventTool::Add("LOOP", [&](const ObjectArray&) {
        ++deliveries;
        CSEventTool::Send("LOOP");
    });
    CSEventTool::Send("LOOP");
    EXPECT_EQ(deliveries, 50);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"----------dispatchCount>50-----------:LOOP"}));
    EXPECT_EQ(CSEventTool::DispatchDepth(), 0);

    std::vector<int> seen;
    double self = 0;
    self = CSEventTool::Add("SELF", [&](const ObjectArray& a) {
        seen.push_back(std::any_cast<int>(a.at(0)));
        if (seen.size() == 2) CSEventTool::Remove("SELF", self);
    });
    for (int i = 0; i < 4; ++i) CSEventTool::Send("SELF", ObjectArray{i});
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_FALSE(CSEventTool::HasEvent("SELF", self));
    EXPECT_FALSE(CSEventTool::IsDispatching());
}

}  // namespace
