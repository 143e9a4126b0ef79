#pragma once
// The one clock interface of the engine stand-in. Time, Stopwatch, day files and budgets read it, so tests
// drive everything with a FakeClock and never sleep. Milliseconds are 64-bit: no 49.7-day wrap.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Engine {

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary origin.
    virtual std::int64_t NowMs() const = 0;
    // High-resolution monotonic ticks and their frequency.
    virtual std::int64_t Ticks() const = 0;
    virtual std::int64_t TicksPerSecond() const = 0;
    // Wall-clock time for log stamps, day files and device time.
    virtual std::chrono::system_clock::time_point WallNow() const = 0;

    // The process-wide clock every default reader uses; the system clock unless a test installs another.
    static Clock& Current();
    // Installs `clock` (nullptr restores the system clock). The caller keeps it alive while installed.
    static void SetCurrent(Clock* clock);
};

class SystemClock final : public Clock {
  public:
    std::int64_t NowMs() const override;
    std::int64_t Ticks() const override;
    std::int64_t TicksPerSecond() const override;
    std::chrono::system_clock::time_point WallNow() const override;
    static SystemClock& Instance();
};

// A clock that moves only when told. Thread-safe, so worker threads may read it.
// `SetAdvancePerRead` makes every NowMs/Ticks read move it a fixed amount, which lets a budget test cross
// its limit after a known number of reads.
class FakeClock final : public Clock {
  public:
    // One tick is one microsecond.
    static constexpr std::int64_t kTicksPerSecond = 1'000'000;

    explicit FakeClock(std::int64_t startMs = 0,
                       std::chrono::system_clock::time_point wallStart =
                           std::chrono::system_clock::time_point{std::chrono::seconds{1'700'000'000}});

    std::int64_t NowMs() const override;
    std::int64_t Ticks() const override;
    std::int64_t TicksPerSecond() const override { return kTicksPerSecond; }
    std::chrono::system_clock::time_point WallNow() const override;

    // Moves monotonic and wall time together.
    void AdvanceMs(std::int64_t ms);
    void AdvanceMicros(std::int64_t us);
    // Sets the wall clock alone (day changes, time zones); the monotonic time is untouched.
    void SetWall(std::chrono::system_clock::time_point wall);
    void SetAdvancePerRead(std::int64_t micros) { advancePerRead_.store(micros); }

  private:
    std::int64_t ReadMicros() const;

    mutable std::atomic<std::int64_t> micros_;
    std::atomic<std::int64_t> wallOffsetMicros_;  // wall = epoch + this + micros_
    std::atomic<std::int64_t> advancePerRead_{0};
};

}  // namespace Engine
