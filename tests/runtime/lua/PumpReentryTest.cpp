// Every pump Lua can drive, against callbacks that call back in: a pass started from inside its own pass
// does nothing, an entry leaves its queue before it runs (a callback that adds itself again runs once a
// pass), and what a callback removes runs no more.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

using lua_test::LuaHostTest;

struct Pump {
    const char* name;
    const char* setup;   // run once before the case
    const char* arm;     // makes an entry for the function @
    const char* remove;  // removes the entry of @ (empty for an entry that runs once anyway)
    const char* tick;    // one pass
    bool periodic;       // the entry runs every pass until removed
    bool addedRunsNow;   // an entry added by a callback runs in the same pass
};

struct Mode {
    const char* name;
    const char*
        body;  // what cb does besides counting; TICK, ARM_OTHER, ARM_SELF and REMOVE_SELF are replaced
};

std::string Replace(std::string s, const std::string& what, const std::string& with) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

TEST_F(LuaHostTest, PumpsRunEachEntryOncePerPassWhateverItsCallbackDoes) {
    const Pump pumps[] = {
        {"TimerManager2 next frame", "", "TimerManager2.CallNextFrame(@)", "", "TimerManager2.Tick()", false,
         true},
        {"TimerManager2 one-shot", "", "TimerManager2.AddTimer(0, 0, @)", "TimerManager2.DelTimer(@)",
         "TimerManager2.Tick()", false, false},
        {"TimerManager2 periodic", "", "TimerManager2.AddTimer(0, 1, @)", "TimerManager2.DelTimer(@)",
         "TimerManager2.Tick()", true, false},
        {"TimerManager next frame", "", "TimerManager.CallNextFrame(@)", "", "TimerManager.Tick()", false,
         true},
        {"TimerManager one-shot", "", "ids[@] = TimerManager.AddTimer(0, 0, @)",
         "TimerManager.DelTimer(ids[@])", "TimerManager.Tick()", false, false},
        {"TimerManager periodic", "", "ids[@] = TimerManager.AddTimer(0, 1, @)",
         "TimerManager.DelTimer(ids[@])", "TimerManager.Tick()", true, false},
        {"TimeCtrl every ms", "", "ids[@] = TimeCtrl.Instance:SetEveryMs(@)",
         "TimeCtrl.Instance:RemoveTime(ids[@])", "Zentho.util.TimeCtrl.Tick()", true, false},
        {"TimeCtrl count-down", "", "ids[@] = TimeCtrl.Instance:SetCountDownMs(1, @)",
         "TimeCtrl.Instance:RemoveTime(ids[@])", "Zentho.util.TimeCtrl.Tick()", false, false},
        {"bus main-thread queue",
         "CSEventTool.Add('PUMP_CB', function() cb() end) CSEventTool.Add('PUMP_OTHER', function() other() "
         "end)",
         "CSEventTool.SendMain(@ == cb and 'PUMP_CB' or 'PUMP_OTHER')", "", "CSEventTool.OnUpdate()", false,
         false},
    };
    const Mode modes[] = {
        {"ticks always", "TICK"},
        {"ticks once", "if runs == 1 then TICK end"},
        {"adds another", "if runs == 1 then ARM_OTHER end"},
        {"adds itself again", "ARM_SELF"},
        {"removes itself", "REMOVE_SELF"},
    };
    for (const Pump& p : pumps) {
        for (const Mode& m : modes) {
            // Re-adding itself to an entry that repeats anyway would make a second entry.
            if (p.periodic && std::string(m.name) == "adds itself again") continue;
            SCOPED_TRACE(std::string(p.name) + " / " + m.name);
            auto with = [&](const char* code, const char* fn) { return Replace(code, "@", fn); };
            std::string body = m.body;
            body = Replace(body, "TICK", p.tick);
            body = Replace(body, "ARM_OTHER", with(p.arm, "other"));
            body = Replace(body, "ARM_SELF", with(p.arm, "cb"));
            body = Replace(body, "REMOVE_SELF", with(p.remove, "cb"));
            Run("runs, others, ids = 0, 0, {}\n"
                "function other() others = others + 1 end\n"
                "function cb() runs = runs + 1 " +
                body + " end\n" + p.setup + "\n" + with(p.arm, "cb"));
            std::vector<double> runs, others;
            for (int pass = 0; pass < 3; ++pass) {
                clock_.AdvanceMs(10);
                Run(p.tick);
                runs.push_back(Number("runs"));
                others.push_back(Number("others"));
            }
            const std::string mode = m.name;
            if (mode == "removes itself") {
                EXPECT_EQ(runs, (std::vector<double>{1, 1, 1}));
            } else if (mode == "adds itself again" || p.periodic) {
                EXPECT_EQ(runs, (std::vector<double>{1, 2, 3}));
            } else {
                EXPECT_EQ(runs, (std::vector<double>{1, 1, 1}));
            }
            if (mode == "adds another") {
                EXPECT_EQ(others[0], p.addedRunsNow ? 1 : 0);
                EXPECT_EQ(others[1], 1);
            }
            // Clean slate for the next case.
            Run("cb = function() end other = function() end TimeCtrl.Instance:Clear()");
            Run("TimerManager2.Reset() TimerManager.Reset() TimerManager2.Tick() TimerManager.Tick() "
                "CSEventTool.OnUpdate() Zentho.util.TimeCtrl.Tick()");
            Run("CSEventTool.RemoveAllThisType('PUMP_CB') CSEventTool.RemoveAllThisType('PUMP_OTHER')");
        }
    }
}

}  // namespace
