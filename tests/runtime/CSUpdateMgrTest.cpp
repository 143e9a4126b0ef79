/*
 * Tests the per-frame pump, a component on a persistent scene object that walks an ordered list of
 * callbacks, either in a direct Update or in a player step. Callbacks may add or remove entries,
 * throw or ask for another pass during the walk; most effects are read from a shared string to
 * which the callbacks append marks. Init registers the standard callbacks, whose order decides
 * what happens first within a frame. The pump is a singleton and outlives a test unless disposed,
 * so the fixture empties and drops it each time.
 */
#include "runtime/CSUpdateMgr.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RuntimeTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "foundation/LogWriter.h"
#include "foundation/LoggerHelper.h"
#include "runtime/TimeCtrl.h"
#include "runtime/TimerManager2.h"

namespace {

using Callback = CSUpdateMgr::UpdateCallBack;

class CSUpdateMgrTest : public rt_test::RuntimeTest {
  protected:
    void TearDown() override {
        // The server tick is static and may hold a lambda that refers to this fixture, so it is
        // cleared along with the pump.
        CSUpdateMgr::SetServerTick({});
        DropPump();
        RuntimeTest::TearDown();
    }
    // The test's callbacks capture its locals: none may run in the frame that destroys the pump.
    void DropPump() {
        // Instance() creates a pump when there is none, so the check keeps the clean-up from
        // building one just to empty it.
        if (CSUpdateMgr::HasInstance())
            for (auto& cb : CSUpdateMgr::Instance()->Callbacks()) CSUpdateMgr::Instance()->RemoveUpdate(cb);
        CSUpdateMgr::DisposeClass();
        // A step of zero length lets the pending destruction happen without moving time forward.
        player.Step(0);
    }
    std::string order;
    Callback Mark(char c) {
        return [this, c] { order += c; };
    }
};

TEST_F(CSUpdateMgrTest, InstanceLivesUnderThePersistentSystemRoot) {
    CSUpdateMgr* pump = CSUpdateMgr::Instance();
    ASSERT_NE(pump, nullptr);
    EXPECT_EQ(CSUpdateMgr::Instance(), pump);
    EXPECT_EQ(pump->sceneObject()->name(), "CSUpdateMgr");
    EXPECT_EQ(pump->sceneObject()->FullPath(), "nodestroySys/CSUpdateMgr");
    EXPECT_FALSE(pump->HasList());
}

TEST_F(CSUpdateMgrTest, AddingTheSameCallbackTwiceLeavesOneEntry) {
    CSUpdateMgr* pump = CSUpdateMgr::Instance();
    Callback a = Mark('a');
    pump->AddToUpdate(a);
    pump->AddToUpdate(a);
    // A function pointer is recognised as a duplicate just like a stored callback, so four
    // additions leave two entries.
    pump->AddToUpdate(&Zentho::util::TimeCtrl::Tick);
    pump->AddToUpdate(&Zentho::util::TimeCtrl::Tick);
    EXPECT_EQ(pump->Callbacks().size(), 2u);
    player.Step(0.016);
    EXPECT_EQ(order, "a");
}

TEST_F(CSUpdateMgrTest, CallbackAddedDuringAPassRunsInThatPass) {
    CSUpdateMgr* pump = CSUpdateMgr::Instance();
    Callback late = Mark('z');
    pump->AddToUpdate([&] {
        order += 'a';
        // The new entry goes to the end of the list, and the walk's end is not fixed when the pass
        // starts, so it is still reached.
        pump->AddToUpdate(late);
    });
    pump->Update();
    EXPECT_EQ(order, "az");
}

// The walk goes by index, and a removal moves later entries one place to the left. When b at index
// 1 removes itself, c slides to 1 while the walk moves on to 2, which is d: "abd". When c at index
// 2 removes a, d slides to 2 and the walk ends at 3: "abc". A skipped entry is back in the next
// pass.
TEST_F(CSUpdateMgrTest, RemovalsDuringAPassShiftTheWalk) {
    struct Case {
        const char* name;
        int remover;  // index of the callback that removes
        int removed;  // index it removes
        std::string firstPass, secondPass;
    };
    const std::vector<Case> cases = {
        {"removes itself: the next one slips past this frame", 1, 1, "abd", "acd"},
        {"removes the one right behind it", 1, 2, "abd", "abd"},
        {"removes one before it", 2, 0, "abc", "bcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropPump();
        CSUpdateMgr* pump = CSUpdateMgr::Instance();
        order.clear();
        std::vector<Callback> cbs;
        for (int i = 0; i < 4; ++i) cbs.push_back(Mark(static_cast<char>('a' + i)));
        bool done = false;
        // A copy is needed because the slot is overwritten next; calling through cbs would make
        // the wrapper call itself.
        Callback plain = cbs[c.remover];
        cbs[c.remover] = [&, plain, c] {
            plain();
            if (!done) {
                done = true;
                // Read from cbs at call time, so a callback that removes itself passes the wrapper
                // that was registered, not the plain one.
                pump->RemoveUpdate(cbs[c.removed]);
            }
        };
        for (auto& cb : cbs) pump->AddToUpdate(cb);
        pump->Update();
        EXPECT_EQ(order, c.firstPass);
        order.clear();
        pump->Update();
        EXPECT_EQ(order, c.secondPass);
    }
}

TEST_F(CSUpdateMgrTest, AFailingCallbackIsLoggedAndTheEntriesAfterItStillRun) {
    CSUpdateMgr* pump = CSUpdateMgr::Instance();
    bool fail = true;
    std::vector<std::string> lines;
    Zentho::util::LoggerHelper::testDebugLog = [&](const std::string& l, Zentho::util::LogLevel) {
        lines.push_back(l);
    };
    pump->AddToUpdate(Mark('a'));
    pump->AddToUpdate([&] {
        order += 'b';
        if (fail) throw std::runtime_error("frame fault");
    });
    pump->AddToUpdate(Mark('c'));
    pump->AddToUpdate(Mark('d'));
    EXPECT_NO_THROW(pump->Update());
    Zentho::util::LoggerHelper::testDebugLog = nullptr;
    EXPECT_EQ(order, "abcd");
    // Only lines with the exception's text are counted, so unrelated log output does not disturb
    // the result.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("frame fault") != std::string::npos; }),
              1);
    // A failure does not cost a callback its place: b runs again in the second pass, in the same
    // position.
    fail = false;
    order.clear();
    pump->Update();
    EXPECT_EQ(order, "abcd");
}

TEST_F(CSUpdateMgrTest, DisposeClassMakesTheNextInstanceAFreshPump) {
    CSUpdateMgr* first = CSUpdateMgr::Instance();
    // Filling the first pump makes the empty list further down proof that nothing was carried
    // over.
    first->Init();
    CSUpdateMgr::DisposeClass();
    EXPECT_FALSE(CSUpdateMgr::HasInstance());
    CSUpdateMgr* second = CSUpdateMgr::Instance();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->Callbacks().empty());
    player.Step(0.016);  // the first pump's destruction must not unset its successor
    EXPECT_TRUE(CSUpdateMgr::HasInstance());
    EXPECT_EQ(CSUpdateMgr::Instance(), second);
}

TEST_F(CSUpdateMgrTest, InitRegistersTheFourStandardCallbacksInOrderOnce) {
    CSUpdateMgr* pump = CSUpdateMgr::Instance();
    pump->Init();
    pump->Init();
    // The cast chooses the overload of TimerManager2::Tick that takes no arguments.
    const std::vector<Callback> expected = {
        Callback(&CSEventTool::OnUpdate), Callback(&Zentho::util::TimeCtrl::Tick),
        Callback(static_cast<void (*)()>(&Zentho::util::TimerManager2::Tick)),
        Callback(&CSUpdateMgr::ServerHandlerTick)};
    EXPECT_EQ(pump->Callbacks(), expected);
}

TEST_F(CSUpdateMgrTest, LinesWrittenAfterARestartReachTheDayFile) {
    using Zentho::util::LoggerHelper;
    // The process id tells these lines apart from those that earlier runs may have left in the
    // same day file.
    const std::string before = "before restart " + std::to_string(::getpid()),
                      after = "after restart " + std::to_string(::getpid());
    // A writer another test left open may sit on a data root removed since: start from none.
    LoggerHelper::Release();
    CSUpdateMgr::Instance()->Init();
    LoggerHelper::Error(before, false);  // error lines reach the file in release mode too
    LoggerHelper::Release();             // the clean-up before a restart
    CSUpdateMgr::Instance()->Init();     // the restarted boot sequence
    LoggerHelper::Error(after, false);
    Zentho::util::LogWriter* writer = LoggerHelper::logWriter();
    ASSERT_NE(writer, nullptr);
    // Flushing comes before the read, as the file is opened through a separate stream that cannot
    // see lines still buffered in the writer.
    writer->Flush();
    std::ifstream in(writer->dayLogFile());
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find(" [ERROR]: " + before), std::string::npos);
    EXPECT_NE(file.find(" [ERROR]: " + after), std::string::npos);
}

TEST_F(CSUpdateMgrTest, QueuedEventsReachListenersBeforeTheServerCommands) {
    CSUpdateMgr::SetServerTick([&] { order += "command;"; });
    CSUpdateMgr* pump = CSUpdateMgr::Instance();
    pump->Init();
    CSEventTool::Add("FROM_WORKER", [&](const ObjectArray&) { order += "event;"; });
    Zentho::util::TimeCtrl::Instance().SetCountDownMs(0, [&](double) { order += "clock;"; });
    Zentho::util::TimerManager2::AddTimer(0, 0, [&] { order += "timer;"; });
    CSEventTool::SendMain("FROM_WORKER");
    player.Step(0.016);
    // The event, the countdown and the timer each fire once, in the first frame, so the second
    // frame adds only "command;".
    player.Step(0.016);
    // The countdown becomes active in the first frame's clock step and completes there (16 ms > 0 ms).
    EXPECT_EQ(order, "event;clock;timer;command;command;");
}

}  // namespace

namespace {

// A pass started from inside a pass does nothing: the callback that asks for it runs once a frame, and the
// frame's other callbacks once each.
TEST_F(CSUpdateMgrTest, AnUpdateCalledFromAPassDoesNothing) {
    CSUpdateMgr* pump = CSUpdateMgr::Instance();
    pump->AddToUpdate(Mark('a'));
    int reentered = 0;
    pump->AddToUpdate(Callback([&] {
        ++reentered;
        // Were this nested pass to run, it would reach this same callback again and recurse
        // without end. As it returns at once, two passes give two calls and "abab".
        CSUpdateMgr::Instance()->Update();
    }));
    pump->AddToUpdate(Mark('b'));
    pump->Update();
    pump->Update();
    EXPECT_EQ(reentered, 2);
    EXPECT_EQ(order, "abab");
}

}  // namespace
