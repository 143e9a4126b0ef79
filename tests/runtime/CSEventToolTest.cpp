/*
 * Pins down the dispatch rules of the event bus: ids, walk order, changes made while a send is
 * running, nested sends, failing listeners and the queue that carries events to the main thread.
 * Add, Remove and Send work on one static table. While a send is running, additions and removals
 * by id are held back, and they are applied when the outermost send ends. SendMain only queues an
 * event, and a later OnUpdate delivers it on the thread that calls OnUpdate. Dispose empties table
 * and queue and restarts the ids.
 */
#include "runtime/CSEventTool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "RuntimeTestSupport.h"
#include "foundation/LoggerHelper.h"

namespace {

using rt_test::RuntimeTest;

class CSEventToolTest : public RuntimeTest {};

TEST_F(CSEventToolTest, IdsStartAtOneAndRestartAfterDispose) {
    // One counter serves all names, so the first listener of "B" gets 2, not 1. After Dispose the
    // numbers are handed out afresh, and an id kept from before can then match a different
    // listener.
    EXPECT_EQ(CSEventTool::Add("A", [](const ObjectArray&) {}), 1);
    EXPECT_EQ(CSEventTool::Add("B", [](const ObjectArray&) {}), 2);
    CSEventTool::Dispose();
    EXPECT_EQ(CSEventTool::Add("A", [](const ObjectArray&) {}), 1);
    EXPECT_FALSE(CSEventTool::HasEvent("B", 2));
}

TEST_F(CSEventToolTest, NamesAreCaseSensitive) {
    int calls = 0;
    CSEventTool::Add("SEND_CMD", [&](const ObjectArray&) { ++calls; });
    CSEventTool::Send("send_cmd");
    EXPECT_EQ(calls, 0);
    CSEventTool::Send("SEND_CMD");
    EXPECT_EQ(calls, 1);
}

TEST_F(CSEventToolTest, SendingAnUnheardNameChangesNothing) {
    CSEventTool::Send("NOBODY");
    EXPECT_FALSE(CSEventTool::IsDispatching());
    EXPECT_EQ(CSEventTool::DispatchDepth(), 0);
}

TEST_F(CSEventToolTest, ListenersAlwaysReceiveAnArray) {
    std::vector<std::size_t> sizes;
    CSEventTool::Add("A", [&](const ObjectArray& a) { sizes.push_back(a.size()); });
    // A send without arguments and one with an empty array look the same to a listener, both of
    // size 0, so it can read the size without checking first whether anything was passed.
    CSEventTool::Send("A");
    CSEventTool::Send("A", ObjectArray{});
    CSEventTool::Send("A", ObjectArray{std::int32_t{7}, std::string("x")});
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 0, 2}));
}

TEST_F(CSEventToolTest, WalksInRegistrationOrderReusingTheLastFreedPlace) {
    std::string order;
    double a = CSEventTool::Add("E", [&](const ObjectArray&) { order += 'a'; });
    CSEventTool::Add("E", [&](const ObjectArray&) { order += 'b'; });
    double c = CSEventTool::Add("E", [&](const ObjectArray&) { order += 'c'; });
    // Freed places are reused last in, first out. Removing a (place 0) and then c (place 2) puts 2
    // on top, so d lands in 2 and e in 0. The walk goes by place and gives e, b, d: registration
    // order holds only as long as no freed place is filled again.
    CSEventTool::Remove("E", a);
    CSEventTool::Remove("E", c);
    CSEventTool::Add("E", [&](const ObjectArray&) { order += 'd'; });  // takes c's place
    CSEventTool::Add("E", [&](const ObjectArray&) { order += 'e'; });  // takes a's place
    CSEventTool::Send("E");
    EXPECT_EQ(order, "ebd");
}

TEST_F(CSEventToolTest, ListenerAddedDuringDispatchIsHeardOnlyByLaterDispatches) {
    std::string order;
    bool added = false;
    double lateId = -1;
    CSEventTool::Add("A", [&](const ObjectArray&) {
        order += 'f';
        if (!added) {
            added = true;
            lateId = CSEventTool::Add("A", [&](const ObjectArray&) { order += 'g'; });
            // The new listener already has its id but is not in the table yet, so HasEvent answers
            // false until the outer send has ended.
            EXPECT_FALSE(CSEventTool::HasEvent("A", lateId));
            CSEventTool::Send("A");  // nested: hears g after the table's listeners
        }
    });
    // The outer send calls f, which adds g and sends again. The nested send calls f, now past its
    // added check, and then the held-back g. The outer walk does not pick g up, which gives "ffg"
    // and not "ffgg".
    CSEventTool::Send("A");
    EXPECT_EQ(order, "ffg");
    EXPECT_TRUE(CSEventTool::HasEvent("A", lateId));
    order.clear();
    CSEventTool::Send("A");
    EXPECT_EQ(order, "fg");
}

TEST_F(CSEventToolTest, ListenerRemovedDuringDispatchIsNotCalledButStaysUntilTheEnd) {
    std::string order;
    double second = -1;
    CSEventTool::Add("A", [&](const ObjectArray&) {
        order += '1';
        // The variable is captured by reference because the second listener is registered after
        // this one; by the time the send runs it holds the real id instead of -1.
        CSEventTool::Remove("A", second);
        EXPECT_TRUE(CSEventTool::HasEvent("A", second));
    });
    second = CSEventTool::Add("A", [&](const ObjectArray&) { order += '2'; });
    CSEventTool::Send("A");
    EXPECT_EQ(order, "1");
    EXPECT_FALSE(CSEventTool::HasEvent("A", second));
}

TEST_F(CSEventToolTest, ChangesWaitForTheOutermostDispatchNotTheEndOfANestedOne) {
    std::string order;
    double second = -1;
    CSEventTool::Add("NESTED", [&](const ObjectArray&) { order += 'n'; });
    CSEventTool::Add("A", [&](const ObjectArray&) {
        order += '1';
        CSEventTool::Remove("A", second);
        // The nested send ends while the walk of "A" is still going on. Its end must not apply the
        // pending removal, so second is still listed on the next line.
        CSEventTool::Send("NESTED");
        EXPECT_TRUE(CSEventTool::HasEvent("A", second));
        // Would take second's freed place, and so join this walk, were the changes applied already.
        CSEventTool::Add("A", [&](const ObjectArray&) { order += '3'; });
    });
    second = CSEventTool::Add("A", [&](const ObjectArray&) { order += '2'; });
    CSEventTool::Send("A");
    // Applying the changes at the end of the nested send would give "1n3" here.
    EXPECT_EQ(order, "1n");
    EXPECT_FALSE(CSEventTool::HasEvent("A", second));
}

TEST_F(CSEventToolTest, RemovingAHeldBackRegistrationKeepsItOutOfTheTable) {
    double late = -1;
    int lateCalls = 0;
    CSEventTool::Add("A", [&](const ObjectArray&) {
        // The id doubles as a run-once flag: ids start at 1, so after the first Add it is no
        // longer negative.
        if (late < 0) {
            late = CSEventTool::Add("B", [&](const ObjectArray&) { ++lateCalls; });
            // Addition and removal are both pending at this point. The removal has to cancel the
            // addition twice over: for the nested send on the next line, and when the held-back
            // changes reach the table.
            CSEventTool::Remove("B", late);
            CSEventTool::Send("B");
        }
    });
    CSEventTool::Send("A");
    EXPECT_FALSE(CSEventTool::HasEvent("B", late));
    CSEventTool::Send("B");
    EXPECT_EQ(lateCalls, 0);
}

// Held-back listeners are found again by (name, id): dropping an earlier held-back record in between must
// not make another listener answer in the dropped one's place.
TEST_F(CSEventToolTest, HeldBackListenersAreDeliveredByNameAndId) {
    std::vector<std::string> heard;
    double x = -1;
    bool setUp = false;
    CSEventTool::Add("OUTER", [&](const ObjectArray&) {
        if (setUp) return;
        setUp = true;
        x = CSEventTool::Add("B", [&](const ObjectArray&) { heard.push_back("x"); });
        CSEventTool::Add("B", [&](const ObjectArray&) { heard.push_back("y"); });
        CSEventTool::Add("C", [&](const ObjectArray&) {});
        CSEventTool::Send("B");  // hears x and y
        heard.push_back("|");
        // C's listener records nothing, so an entry after "|" would mean that x or y had answered
        // in its place.
        CSEventTool::Send("C");
    });
    // A listener of "B" in the table removes the held-back x while B's nested dispatch runs.
    CSEventTool::Add("B", [&](const ObjectArray&) {
        // Listeners in the table run before held-back ones, so x is dropped before its turn comes
        // and the nested send of "B" records only y. The check on x skips the removal while x is
        // still -1.
        if (x > 0) CSEventTool::Remove("B", x);
    });
    CSEventTool::Send("OUTER");
    EXPECT_EQ(heard, (std::vector<std::string>{"y", "|"}));
}

// A listener reached through the held-back road fails as loudly as one in the table: logged, and the
// others still hear the send.
TEST_F(CSEventToolTest, AHeldBackListenerThatFailsIsLogged) {
    std::vector<std::string> heard;
    bool setUp = false;
    CSEventTool::Add("OUTER", [&](const ObjectArray&) {
        if (setUp) return;
        setUp = true;
        CSEventTool::Add("B", [&](const ObjectArray&) {
            heard.push_back("bad");
            throw std::runtime_error("held back and broken");
        });
        CSEventTool::Add("B", [&](const ObjectArray&) { heard.push_back("good"); });
        CSEventTool::Send("B");
    });
    CSEventTool::Send("OUTER");
    EXPECT_EQ(heard, (std::vector<std::string>{"bad", "good"}));
    // An assertion that ends the test is needed here, as the lines below read element 0.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("DispatchEvent error,type:B,"), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find("held back and broken"), std::string::npos) << log.Errors()[0];
}

TEST_F(CSEventToolTest, NestingIsCappedAtFiftyWithAnErrorLine) {
    int deliveries = 0;
    double late = -1;
    CSEventTool::Add("LOOP", [&](const ObjectArray&) {
        ++deliveries;
        if (late < 0) late = CSEventTool::Add("OTHER", [](const ObjectArray&) {});
        CSEventTool::Send("LOOP");
    });
    CSEventTool::Send("LOOP");
    // The send from the test is level 1 and each delivery sends one level deeper. The 50th
    // delivery therefore asks for level 51, which is refused with a single error line and calls no
    // listener.
    EXPECT_EQ(deliveries, 50);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"----------dispatchCount>50-----------:LOOP"}));
    // The refused send must leave the depth balanced. One count too many would keep the bus in its
    // dispatching state, and the listener held back for "OTHER" would not reach the table.
    EXPECT_EQ(CSEventTool::DispatchDepth(), 0);
    EXPECT_FALSE(CSEventTool::IsDispatching());
    EXPECT_TRUE(CSEventTool::HasEvent("OTHER", late));
}

TEST_F(CSEventToolTest, FailingListenerIsLoggedAndTheOthersStillRun) {
    int after = 0;
    CSEventTool::Add("A", [](const ObjectArray&) { throw std::runtime_error("boom"); });
    CSEventTool::Add("A", [&](const ObjectArray&) { ++after; });
    CSEventTool::Send("A");
    // The exception ends only the listener that threw it: the walk goes on to the next one, and
    // Send returns normally to the test.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"DispatchEvent error,type:A,boom"}));
    EXPECT_EQ(CSEventTool::DispatchDepth(), 0);
}

TEST_F(CSEventToolTest, ListenerFailureReachesTheClientLogAsAnErrorLine) {
    std::vector<std::string> lines;
    Zentho::util::LoggerHelper::testDebugLog = [&](const std::string& line, Zentho::util::LogLevel) {
        lines.push_back(line);
    };
    CSEventTool::Add("A", [](const ObjectArray&) { throw std::runtime_error("boom"); });
    CSEventTool::Send("A");
    // The hook is static and its lambda refers to the local lines, so it is cleared before a
    // failing ASSERT can leave the function.
    Zentho::util::LoggerHelper::testDebugLog = nullptr;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" [ERROR]: DispatchEvent error,type:A,boom\n"), std::string::npos) << lines[0];
}

// A bulk removal from inside a dispatch stops the listeners that walk has not reached yet, as a removal by
// id does; the dropped table stays readable until the walk ends.
TEST_F(CSEventToolTest, RemovalDuringADispatchStopsTheRestOfTheWalkByIdByNameOrByDispose) {
    struct Case {
        const char* name;
        // A plain function pointer cannot carry captures, so the id to remove comes in as an
        // argument; the two bulk cases ignore it.
        void (*remove)(double later);
    };
    const Case cases[] = {
        {"by id", [](double later) { CSEventTool::Remove("A", later); }},
        {"RemoveAllThisType", [](double) { CSEventTool::RemoveAllThisType("A"); }},
        {"Dispose", [](double) { CSEventTool::Dispose(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSEventTool::Dispose();
        std::string order;
        double later = -1;
        CSEventTool::Add("A", [&](const ObjectArray&) {
            order += '1';
            c.remove(later);
        });
        later = CSEventTool::Add("A", [&](const ObjectArray&) { order += '2'; });
        CSEventTool::Add("A", [&](const ObjectArray&) { order += '3'; });
        CSEventTool::Send("A");
        // Removing by id stops only '2', so '3' is still heard and two listeners remain. The bulk
        // removals stop both and leave none.
        const bool all = std::string(c.name) != "by id";
        EXPECT_EQ(order, all ? "1" : "13");
        EXPECT_EQ(CSEventTool::ListenerCount("A"), all ? 0u : 2u);
    }
    // The last case called Dispose from inside a walk, and the ids must start again at 1 even so.
    EXPECT_EQ(CSEventTool::Add("A", [](const ObjectArray&) {}), 1);
}

TEST_F(CSEventToolTest, DumpListsNamesWithSixOrMoreListeners) {
    // Five is the largest count left out and six the smallest listed, so the two names sit on
    // either side of the limit.
    for (int i = 0; i < 5; ++i) CSEventTool::Add("FIVE", [](const ObjectArray&) {});
    for (int i = 0; i < 6; ++i) CSEventTool::Add("SIX", [](const ObjectArray&) {});
    EXPECT_EQ(CSEventTool::Dump(), "dump event:\nSIX:6\n");
}

TEST_F(CSEventToolTest, DisposeEmptiesTableQueueAndHeldBackLists) {
    int calls = 0;
    CSEventTool::Add("A", [&](const ObjectArray&) { ++calls; });
    CSEventTool::SendMain("A");
    CSEventTool::Dispose();
    EXPECT_EQ(CSEventTool::QueuedCount(), 0u);
    // Both ways to a listener are tried after Dispose: the pass over the queue, which must have
    // lost the event, and a direct send, which must find no listener.
    CSEventTool::OnUpdate();
    CSEventTool::Send("A");
    EXPECT_EQ(calls, 0);
}

TEST_F(CSEventToolTest, QueuePassDeliversOnlyWhatWasQueuedBeforeIt) {
    std::vector<int> seen;
    CSEventTool::Add("Q", [&](const ObjectArray& a) {
        // any_cast wants the exact stored type: {1} is stored as an int, and reading it as another
        // type throws.
        int v = std::any_cast<int>(a.at(0));
        seen.push_back(v);
        if (v == 1) CSEventTool::SendMain("Q", {3});  // waits for the next frame
    });
    CSEventTool::SendMain("Q", {1});
    CSEventTool::SendMain("Q", {2});
    // The pass starts with 1 and 2 in the queue. Delivering 1 puts 3 behind them, but the pass
    // leaves it there; otherwise a listener that queues its own event again could keep one frame
    // busy without end.
    CSEventTool::OnUpdate();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    CSEventTool::OnUpdate();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// 100 events from a worker, listeners taking 4 ms each: the fourth crosses 15 ms and ends the frame's pass.
TEST_F(CSEventToolTest, QueuePassStopsAfterTheEventThatCrossesFifteenMs) {
    std::vector<int> seen;
    CSEventTool::Add("SLOW", [&](const ObjectArray& a) {
        seen.push_back(std::any_cast<int>(a.at(0)));
        clock.AdvanceMs(4);
    });
    std::thread worker([] {
        for (int i = 0; i < 100; ++i) CSEventTool::SendMain("SLOW", {i});
    });
    // Joining first puts all 100 events in the queue before the pumping starts, so only the time
    // limit decides how many a frame delivers.
    worker.join();
    // The time used is 4, 8 and 12 ms after the first three events, still under the limit, and 16
    // ms after the fourth. At four a frame, 100 events take 25 frames.
    CSEventTool::OnUpdate();
    EXPECT_EQ(seen.size(), 4u);
    CSEventTool::OnUpdate();
    EXPECT_EQ(seen.size(), 8u);
    while (CSEventTool::QueuedCount() > 0) CSEventTool::OnUpdate();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(CSEventToolTest, QueuePassDeliversAtLeastOneEventPerFrame) {
    int calls = 0;
    CSEventTool::Add("HUGE", [&](const ObjectArray&) {
        ++calls;
        clock.AdvanceMs(100);
    });
    CSEventTool::SendMain("HUGE");
    CSEventTool::SendMain("HUGE");
    // One event alone uses 100 ms, far over the frame's limit, yet it is delivered. Were nothing
    // sent when an event is too slow, the queue would stop draining.
    CSEventTool::OnUpdate();
    EXPECT_EQ(calls, 1);
    CSEventTool::OnUpdate();
    EXPECT_EQ(calls, 2);
}

// Eight producers post while the main thread pumps: every event arrives once, each producer's in order.
TEST(CSEventToolStress, EightThreadsSendMainWhileTheMainThreadPumps) {
    // This test runs without the fixture, so it empties the shared bus itself, here and at the
    // end.
    CSEventTool::Dispose();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    // Listeners run inside OnUpdate on the main thread, so seen and total are touched by that
    // thread alone and need no lock; the workers only call SendMain.
    std::vector<std::vector<int>> seen(kThreads);
    std::size_t total = 0;
    CSEventTool::Add("STRESS", [&](const ObjectArray& a) {
        int t = std::any_cast<int>(a.at(0));
        seen[static_cast<std::size_t>(t)].push_back(std::any_cast<int>(a.at(1)));
        ++total;
    });
    // The producers spin on this flag until all eight exist, so that their posts overlap instead
    // of running one thread after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([t, &go] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) CSEventTool::SendMain("STRESS", {t, i});
        });
    }
    go = true;
    const std::size_t expected = static_cast<std::size_t>(kThreads) * kPerThread;
    while (total < expected) CSEventTool::OnUpdate();
    for (auto& p : producers) p.join();
    // All 16,000 events have been heard by now. One more pass after the join would push total past
    // that number if an event had been queued twice.
    CSEventTool::OnUpdate();
    EXPECT_EQ(total, expected);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i);
    }
    // The listener refers to seen and total on this stack, so it must leave the static table
    // before they go out of scope.
    CSEventTool::Dispose();
    Zentho::util::TimeCtrl::DisposeClass();
}

}  // namespace
