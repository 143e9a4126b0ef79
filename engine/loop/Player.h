#pragma once
// Owns the world and the frame loop. Tests call Step(dt); the client calls Run(). Each frame runs, in
// order: posted work, scene loads, input (the next scripted Input frame), Start of new components, fixed
// steps, Update, delayed invokes, routines, LateUpdate, the canvas update (queued layout rebuilds), render
// hooks, the GUI pass, end-of-frame routines, then the destroy queue.
// One Player lives at a time; engine objects are touched only on the thread that steps it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/loop/Clock.h"

namespace Engine {

class World;

class Player {
  public:
    // Installs `clock` as the current clock for its lifetime. With a FakeClock, Step(dt) advances it.
    explicit Player(Clock& clock = SystemClock::Instance());
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player* Current();

    // Runs one frame of `dt` seconds of game time (scaled by Time::timeScale).
    void Step(double dt);
    // Steps `frames` frames of `dt` seconds.
    void StepFrames(int frames, double dt);
    // Runs frames at `targetFps` (Time::targetFrameRate when <= 0, else 30) until Quit; returns the frame
    // count. Real time paces the frames.
    std::int64_t Run(int targetFps = 0);
    // Ends Run after the current frame. Thread-safe.
    void Quit() { quit_.store(true); }
    bool quitting() const { return quit_.load(); }

    // Queues work for the main thread; drained first in the next frame. Thread-safe.
    void Post(std::function<void()> fn);

    // Hooks for subsystems that join the frame (input backend, render, GUI pass).
    enum class Phase { Input, Render, Gui };
    void AddPhaseHook(Phase phase, std::function<void()> fn);

    World& world() { return *world_; }
    Clock& clock() { return clock_; }
    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

  private:
    void DrainPosted();
    void RunHooks(Phase phase);

    Clock& clock_;
    Clock* previousClock_;
    std::unique_ptr<World> world_;
    std::thread::id mainThread_;
    std::atomic<bool> quit_{false};
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::pair<Phase, std::function<void()>>> hooks_;
    double fixedAccumulator_ = 0;
};

}  // namespace Engine
