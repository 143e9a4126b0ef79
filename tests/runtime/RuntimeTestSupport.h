#pragma once
// Shared fixtures of the runtime tests: a fake clock installed for the test, the lines the runtime logged,
// and a reset of the static runtime state between tests.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "runtime/TimeCtrl.h"
#include "runtime/TimerManager2.h"
#include "runtime/detail/RuntimeLog.h"

namespace rt_test {

// The device zone is fixed to UTC before anything reads it, so local dates and offsets are known.
inline const bool kUtc = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

// The log writer's thread is stopped before the process winds down its statics.
class StopLogWriter : public ::testing::Environment {
  public:
    void TearDown() override { Zentho::util::LoggerHelper::Release(); }
};
inline ::testing::Environment* const kStopLogWriter = ::testing::AddGlobalTestEnvironment(new StopLogWriter);

// Wall clock of the fake: 2023-11-14 22:13:20 UTC.
inline constexpr std::int64_t kWallStartSeconds = 1'700'000'000;

class LogCapture {
  public:
    LogCapture() {
        Zentho::detail::SetRuntimeLogObserver(
            [this](Zentho::detail::RuntimeLogLevel level, const std::string& text) {
                lines.emplace_back(level, text);
            });
    }
    ~LogCapture() { Zentho::detail::SetRuntimeLogObserver({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Texts(Zentho::detail::RuntimeLogLevel level) const {
        std::vector<std::string> out;
        for (auto& [l, t] : lines)
            if (l == level) out.push_back(t);
        return out;
    }
    std::vector<std::string> Errors() const { return Texts(Zentho::detail::RuntimeLogLevel::Error); }

    std::vector<std::pair<Zentho::detail::RuntimeLogLevel, std::string>> lines;
};

// A fresh fake clock and a Player on it (engine time starts at 0), and an empty bus, clock and timer heaps.
class RuntimeTest : public ::testing::Test {
  protected:
    RuntimeTest()
        : clock(0, std::chrono::system_clock::time_point{std::chrono::seconds{kWallStartSeconds}}),
          player(clock) {}

    void SetUp() override {
        (void)kUtc;
        ResetRuntime();
    }
    void TearDown() override { ResetRuntime(); }

    static void ResetRuntime() {
        CSEventTool::Dispose();
        Zentho::util::TimeCtrl::DisposeClass();
        // Runs what is left for the next frame, then zeroes the counters with the stopwatch on our clock.
        Zentho::util::TimerManager2::Reset();
        Zentho::util::TimerManager2::Tick();
        Zentho::util::TimerManager2::Reset();
        Zentho::util::TimerManager::Reset();
        Zentho::util::TimerManager::Tick();
        Zentho::util::TimerManager::Reset();
    }

    Engine::FakeClock clock;
    Engine::Player player;
    LogCapture log;
};

}  // namespace rt_test
