/*
 * Exercises the static relays that carry a call from a sender to its listeners: MsgDispatcher,
 * Messenger with the LuaMessenger placed before it, and Loom, which hands work between threads.
 * Listeners are registered under a name and reached by sending to that name, so the tests watch
 * which of them run, in what order, and what the caller gets back. All this state outlives a test,
 * so the fixtures clear the two messengers after each test and Loom both before and after. Loom's
 * queued work runs only when the fixture's player is stepped.
 */
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RuntimeTestSupport.h"
#include "engine/core/SceneObject.h"
#include "runtime/Loom.h"
#include "runtime/LuaMessenger.h"
#include "runtime/Messenger.h"
#include "runtime/MsgDispatcher.h"

namespace {

class RelaysTest : public rt_test::RuntimeTest {
  protected:
    void TearDown() override {
        ZenthoLua::LuaMessenger::Cleanup();
        Messenger::Cleanup();
        RuntimeTest::TearDown();
    }
};

// The same handler added twice is held twice and called twice, and each removal takes away one of
// the two. The name goes with the second removal. Removing from a name that has no handlers does
// nothing and does not throw.
TEST_F(RelaysTest, DispatcherDropsANameWhenItsLastHandlerGoes) {
    std::string heard;
    MsgDispatcher::EventHandler h = [&](const ObjectArray&) { heard += 'h'; };
    MsgDispatcher::AddEventListener("m", h);
    MsgDispatcher::AddEventListener("m", h);
    MsgDispatcher::SendMessage("m");
    EXPECT_EQ(heard, "hh");
    MsgDispatcher::RemoveEventListener("m", h);
    EXPECT_TRUE(MsgDispatcher::HasEventListener("m"));
    MsgDispatcher::RemoveEventListener("m", h);
    EXPECT_FALSE(MsgDispatcher::HasEventListener("m"));
    MsgDispatcher::RemoveEventListener("unknown", h);
}

// Handlers run in the order they were added, and Execute lets an exception through, so good never
// gets its turn. This differs from Messenger, which logs a listener's exception instead.
TEST_F(RelaysTest, DispatcherHandlerFailureStopsTheChainAndReachesTheCaller) {
    int after = 0;
    MsgDispatcher::EventHandler bad = [](const ObjectArray&) { throw std::runtime_error("x"); };
    MsgDispatcher::EventHandler good = [&](const ObjectArray&) { ++after; };
    MsgDispatcher::AddEvent("f", bad);
    MsgDispatcher::AddEvent("f", good);
    EXPECT_THROW(MsgDispatcher::Execute("f", {1}), std::runtime_error);
    EXPECT_EQ(after, 0);
    // The fixture's TearDown names only the two messengers, so the test takes its own handlers out
    // of the dispatcher.
    MsgDispatcher::RemoveEvent("f", bad);
    MsgDispatcher::RemoveEvent("f", good);
}

// The first listener fixes the signature for its name. Adding or removing one of another kind then
// throws before anything changes hands, and the message names both kinds.
TEST_F(RelaysTest, MessengerRefusesAListenerOfAnotherSignature) {
    Messenger::AddListener("sig", [] {});
    try {
        Messenger::AddReturnListener("sig", [] { return std::any(1); });
        FAIL() << "no exception";
    } catch (const Messenger::ListenerException& e) {
        EXPECT_STREQ(
            e.what(),
            "Attempting to add listener with inconsistent signature for event type sig. Current listeners "
            "have type Callback and listener being added has type CallbackReturn");
    }
    try {
        Messenger::RemoveReturnListener("sig", [] { return std::any(1); });
        FAIL() << "no exception";
    } catch (const Messenger::ListenerException& e) {
        EXPECT_STREQ(e.what(),
                     "Attempting to remove listener with inconsistent signature for event type sig. Current "
                     "listeners have type Callback and listener being removed has type CallbackReturn");
    }
    EXPECT_EQ(log.Texts(Zentho::detail::RuntimeLogLevel::Debug).at(0), "addMessage eventType:sig");
}

// RequireValue calls the listeners in turn and returns what the last one gave, here "last" and not
// 1. An unknown name yields an empty any, while a name whose listeners return nothing throws.
TEST_F(RelaysTest, MessengerBroadcastAndRequireValue) {
    int calls = 0;
    Messenger::Callback plain = [&] { ++calls; };
    Messenger::AddListener("plain", plain);
    Messenger::Broadcast("plain");
    EXPECT_EQ(calls, 1);
    Messenger::AddReturnListener("value", [] { return std::any(1); });
    Messenger::AddReturnListener("value", [] { return std::any(std::string("last")); });
    EXPECT_EQ(std::any_cast<std::string>(Messenger::RequireValue("value")), "last");
    EXPECT_FALSE(Messenger::RequireValue("unknown").has_value());
    EXPECT_THROW(Messenger::RequireValue("plain"), Messenger::BroadcastException);
    // Broadcasting to listeners that return values is only logged, whereas the mismatch the other
    // way round, in RequireValue, throws.
    Messenger::Broadcast("value");
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Signature error:value"}));
    Messenger::RemoveListener("plain", plain);
    EXPECT_FALSE(Messenger::HasEntry("plain"));
}

// Messenger catches the listener's exception and logs its text. LuaBroadcast checks the argument
// count first: one argument for a listener that takes none is logged as a mismatch and the
// listener does not run, or "listener broke" would appear twice.
TEST_F(RelaysTest, MessengerLogsAFailingListener) {
    Messenger::AddListener("fail", [] { throw std::runtime_error("listener broke"); });
    Messenger::Broadcast("fail");
    Messenger::LuaBroadcast("fail", {1});
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"broadcast error:listener broke",
                                                      "broadcast error:Parameter count mismatch."}));
}

TEST_F(RelaysTest, CleanupKeepsExactlyThePermanentNames) {
    Messenger::AddListener("keep", [] {});
    Messenger::AddListener("drop", [] {});
    Messenger::MarkAsPermanent("keep");
    Messenger::Cleanup();
    EXPECT_TRUE(Messenger::HasEntry("keep"));
    EXPECT_FALSE(Messenger::HasEntry("drop"));
}

// Broadcast asks the Lua listeners first, and an answer from them ends the call before the C++
// listeners.
TEST_F(RelaysTest, LuaAnswerPreemptsTheMessengerListeners) {
    int cpp = 0;
    Messenger::AddListener("ask", [&] { ++cpp; });
    int lua = 0;
    ZenthoLua::LuaMessenger::LuaFunction answer = [&](const ObjectArray&) -> std::optional<ObjectArray> {
        ++lua;
        return ObjectArray{std::string("handled")};
    };
    ZenthoLua::LuaMessenger::AddListener("ask", answer);
    ZenthoLua::LuaMessenger::AddListener("ask", answer);  // already there
    EXPECT_EQ(ZenthoLua::LuaMessenger::Count("ask"), 1u);
    Messenger::Broadcast("ask");
    EXPECT_EQ(lua, 1);
    EXPECT_EQ(cpp, 0);
    ZenthoLua::LuaMessenger::RemoveListener("ask", answer);
    Messenger::Broadcast("ask");  // the Lua list is empty: no answer, the C++ listener runs
    EXPECT_EQ(cpp, 1);
}

// The first listener answers {1, 2} and the second gives no answer, which leaves the earlier one
// standing. Of that answer only the first value, 1, is returned.
TEST_F(RelaysTest, LuaCallbackReturnsTheFirstValueOfTheLastAnswer) {
    ZenthoLua::LuaMessenger::AddListener("q", [](const ObjectArray&) -> std::optional<ObjectArray> {
        return ObjectArray{1, 2};
    });
    ZenthoLua::LuaMessenger::AddListener(
        "q", [](const ObjectArray&) -> std::optional<ObjectArray> { return std::nullopt; });
    std::any r = ZenthoLua::LuaMessenger::onLuaCallback("q", {});
    EXPECT_EQ(std::any_cast<int>(r), 1);
    EXPECT_FALSE(ZenthoLua::LuaMessenger::onLuaCallback("nobody", {}).has_value());
    // The last debug line is still the one for "q", although "nobody" was called after it: a name
    // without listeners adds no line.
    EXPECT_EQ(log.Texts(Zentho::detail::RuntimeLogLevel::Debug).back(), "LuaMessenger.onLuaCallback:q");
}

class LoomTest : public rt_test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Zentho::util::Loom::ResetForTests();
    }
    void TearDown() override {
        Zentho::util::Loom::ResetForTests();
        RuntimeTest::TearDown();
    }
};

// Loom is created on the main thread before the worker queues anything. The join makes ranOn safe
// to read here, and its default id shows that the worker did not run the action itself.
TEST_F(LoomTest, ActionFromAWorkerRunsOnTheMainThreadNextFrame) {
    ASSERT_NE(Zentho::util::Loom::Current(), nullptr);
    EXPECT_NE(Engine::SceneObject::Find("Loom"), nullptr);
    std::thread::id ranOn;
    std::thread worker(
        [&] { Zentho::util::Loom::QueueOnMainThread([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id{});
    player.Step(0.016);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// The steps move game time to 0.25, 0.5 and 0.75. These fractions are exact in binary, so the last
// step truly tests a due time equal to now.
TEST_F(LoomTest, DelayedItemDueExactlyNowRunsInThatFrame) {
    Zentho::util::Loom::Current();
    player.Step(0.25);
    int ran = 0;
    Zentho::util::Loom::QueueOnMainThread([&] { ++ran; }, 0.5f);  // due at 0.75 s of game time
    player.Step(0.25);
    EXPECT_EQ(ran, 0);
    player.Step(0.25);
    EXPECT_EQ(ran, 1);
}

// A ninth action waits for a place: when it starts, one of the eight has finished.
TEST_F(LoomTest, NinthRunAsyncWaitsForAPlace) {
    Zentho::util::Loom::Current();
    std::mutex m;
    std::condition_variable cv;
    int released = 0, finished = 0, running = 0;
    // Each action counts itself as running, then holds its place until it can take one unit of
    // released.
    for (int i = 0; i < 8; ++i) {
        Zentho::util::Loom::RunAsync([&] {
            std::unique_lock lock(m);
            ++running;
            cv.notify_all();
            cv.wait(lock, [&] { return released > 0; });
            --released;
            ++finished;
        });
    }
    {
        // All eight must have started before the ninth is tried, or it could find a free place.
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return running == 8; });
    }
    EXPECT_EQ(Zentho::util::Loom::NumThreads(), 8);
    std::atomic<int> finishedWhenNinthRan{-1};
    // The ninth call is made from a thread of its own, so a RunAsync that waits for a place cannot
    // block the main thread, which has yet to free one.
    std::thread caller([&] {
        Zentho::util::Loom::RunAsync([&] {
            std::lock_guard lock(m);
            finishedWhenNinthRan = finished;
            cv.notify_all();
        });
    });
    {
        std::lock_guard lock(m);
        // One unit frees exactly one action. It raises finished under the lock before its place is
        // given back, so the ninth must read at least 1.
        released = 1;
    }
    cv.notify_all();
    caller.join();
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return finishedWhenNinthRan.load() >= 0; });
        // With the unit already used, seven more let the remaining actions end.
        released = 7;
    }
    cv.notify_all();
    // The loop below keeps the captured mutex, condition variable and counters alive until no
    // action can still touch them.
    EXPECT_GE(finishedWhenNinthRan.load(), 1);
    while (Zentho::util::Loom::NumThreads() > 0) std::this_thread::yield();
}

}  // namespace
