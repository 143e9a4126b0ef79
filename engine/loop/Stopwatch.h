#pragma once
// Elapsed-time measurement on a Clock: the frame budgets (15 ms, 20 ms, 0.02 s) and throttle windows read
// one of these, so tests drive them with a FakeClock.

#include <cstdint>

#include "engine/loop/Clock.h"

namespace Engine {

class Stopwatch {
  public:
    explicit Stopwatch(const Clock& clock = Clock::Current()) : clock_(&clock) {}

    static Stopwatch StartNew(const Clock& clock = Clock::Current()) {
        Stopwatch sw(clock);
        sw.Start();
        return sw;
    }

    void Start() {
        if (running_) return;
        startTicks_ = clock_->Ticks();
        running_ = true;
    }
    void Stop() {
        if (!running_) return;
        accumulated_ += clock_->Ticks() - startTicks_;
        running_ = false;
    }
    void Reset() {
        accumulated_ = 0;
        running_ = false;
    }
    void Restart() {
        Reset();
        Start();
    }
    bool IsRunning() const { return running_; }
    // The clock and its reading at the last start, for loops that test a budget against the raw ticks.
    const Clock& GetClock() const { return *clock_; }
    std::int64_t StartTicks() const { return startTicks_; }

    std::int64_t ElapsedTicks() const {
        return accumulated_ + (running_ ? clock_->Ticks() - startTicks_ : 0);
    }
    std::int64_t ElapsedMilliseconds() const { return ElapsedTicks() * 1000 / clock_->TicksPerSecond(); }
    double ElapsedSeconds() const {
        return static_cast<double>(ElapsedTicks()) / static_cast<double>(clock_->TicksPerSecond());
    }
    std::int64_t Frequency() const { return clock_->TicksPerSecond(); }

  private:
    const Clock* clock_;
    std::int64_t startTicks_ = 0;
    std::int64_t accumulated_ = 0;
    bool running_ = false;
};

}  // namespace Engine
