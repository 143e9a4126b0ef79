/*
 * Supplies time from one of two sources behind a process-wide pointer: the system clock, or a fake
 * one moved by hand. The fake keeps a single microsecond counter and derives wall time as that
 * counter plus an offset, so advancing moves both while SetWall changes only the offset.
 */
#include "engine/loop/Clock.h"

namespace Engine {

namespace {
std::atomic<Clock*> g_current{nullptr};
}

Clock& Clock::Current() {
    Clock* c = g_current.load(std::memory_order_acquire);
    return c ? *c : SystemClock::Instance();
}

void Clock::SetCurrent(Clock* clock) {
    g_current.store(clock, std::memory_order_release);
}

std::int64_t SystemClock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::Ticks() const {
    using namespace std::chrono;
    // Nanoseconds, to match TicksPerSecond; the two must change together or every elapsed time
    // computed from them is wrong.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::TicksPerSecond() const {
    return 1'000'000'000;
}

std::chrono::system_clock::time_point SystemClock::WallNow() const {
    return std::chrono::system_clock::now();
}

SystemClock& SystemClock::Instance() {
    static SystemClock clock;
    return clock;
}

FakeClock::FakeClock(std::int64_t startMs, std::chrono::system_clock::time_point wallStart)
    : micros_(startMs * 1000),
      wallOffsetMicros_(
          std::chrono::duration_cast<std::chrono::microseconds>(wallStart.time_since_epoch()).count() -
          startMs * 1000) {}

std::int64_t FakeClock::ReadMicros() const {
    std::int64_t step = advancePerRead_.load();
    if (step == 0) return micros_.load();
    // fetch_add returns the value before the addition, so the step is added again: at 1000 with
    // step 250 this read yields 1250.
    return micros_.fetch_add(step) + step;
}

std::int64_t FakeClock::NowMs() const {
    // Integer division drops the remainder: 1999 microseconds read as 1 ms.
    return ReadMicros() / 1000;
}

std::int64_t FakeClock::Ticks() const {
    return ReadMicros();
}

std::chrono::system_clock::time_point FakeClock::WallNow() const {
    // Loads micros_ directly instead of through ReadMicros, so reading wall time does not trigger
    // the per-read advance.
    return std::chrono::system_clock::time_point{
        std::chrono::microseconds{wallOffsetMicros_.load() + micros_.load()}};
}

void FakeClock::AdvanceMs(std::int64_t ms) {
    micros_.fetch_add(ms * 1000);
}

void FakeClock::AdvanceMicros(std::int64_t us) {
    micros_.fetch_add(us);
}

void FakeClock::SetWall(std::chrono::system_clock::time_point wall) {
    wallOffsetMicros_.store(
        std::chrono::duration_cast<std::chrono::microseconds>(wall.time_since_epoch()).count() -
        micros_.load());
}

}  // namespace Engine
