/*
 * Drives the engine one frame at a time. Step first moves the clock and the Time values, then runs
 * the phases in a fixed order, each wrapped so that an exception is logged and later phases still
 * run. Run repeats Step until Quit and paces it when the clock is real, while StepFrames repeats
 * it without waiting. Other threads hand in work through Post, which the next Step drains before
 * it touches the world.
 */
#include "engine/loop/Player.h"

#include <chrono>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/ImageEffects.h"
#include "engine/render/MouseEvents.h"
#include "engine/ui/Layout.h"

namespace Engine {

namespace {
Player* g_player = nullptr;
constexpr int kMaxFixedStepsPerFrame = 8;

// Runs one phase of the frame: a phase that fails is logged and the rest of the frame still runs.
template <class F>
void RunPhase(const char* name, F&& f) noexcept {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Exception(std::string("Frame phase ") + name + " failed: " + e.what());
    } catch (...) {
        Log::Exception(std::string("Frame phase ") + name + " failed");
    }
}
}  // namespace

Player::Player(Clock& clock) : clock_(clock), previousClock_(&Clock::Current()) {
    // The clock goes in before Time::Reset below, which takes its start time from Clock::Current.
    Clock::SetCurrent(&clock_);
    world_ = std::make_unique<World>();
    mainThread_ = std::this_thread::get_id();
    g_player = this;
    Time::Reset();
    Input::Reset();
    ColliderMouse::Reset();
    CanvasUpdateRegistry::Clear();
}

Player::~Player() {
    // The world is destroyed first, while Player::Current and the installed clock still answer for
    // code that runs during its teardown.
    world_.reset();
    g_player = nullptr;
    Clock::SetCurrent(previousClock_ == &SystemClock::Instance() ? nullptr : previousClock_);
}

Player* Player::Current() {
    return g_player;
}

void Player::Post(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void Player::DrainPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(postMutex_);
        // Swapping under the lock lets the work run unlocked, so a function may itself call Post
        // without deadlock; what it posts waits for the next frame.
        work.swap(posted_);
    }
    for (auto& fn : work) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Exception(std::string("Posted work failed: ") + e.what());
        }
    }
}

void Player::AddPhaseHook(Phase phase, std::function<void()> fn) {
    hooks_.emplace_back(phase, std::move(fn));
}

void Player::RunHooks(Phase phase) {
    for (std::size_t i = 0; i < hooks_.size(); ++i)
        if (hooks_[i].first == phase) RunPhase("hook", [&] { hooks_[i].second(); });
}

void Player::Step(double dt) {
    if (dt < 0) dt = 0;
    // A fake clock moves by the unscaled dt, before any phase reads it: 0.0166667 s becomes 16667
    // microseconds, whatever the time scale.
    if (auto* fake = dynamic_cast<FakeClock*>(&clock_)) fake->AdvanceMicros(std::llround(dt * 1e6));
    ++Time::frameCount_;
    Time::unscaledDelta_ = dt;
    Time::unscaledTime_ += dt;
    Time::delta_ = dt * Time::timeScale_;
    Time::time_ += Time::delta_;

    RunPhase("posted work", [&] { DrainPosted(); });
    RunPhase("scene load", [&] { world_->ApplySceneLoad(); });
    RunPhase("input", [&] { Input::NextFrame(); });
    RunHooks(Phase::Input);
    RunPhase("mouse", [&] { ColliderMouse::Process(); });
    RunPhase("starts", [&] { world_->RunStarts(); });
    // Scaled time is banked here and spent in whole fixed steps. With 0.02 s steps and an empty
    // bank, a delta of 0.05 runs two steps and carries about 0.01 into the next frame; a time
    // scale of 0 adds nothing.
    fixedAccumulator_ += Time::delta_;
    for (int i = 0;
         i < kMaxFixedStepsPerFrame && Time::fixedDelta_ > 0 && fixedAccumulator_ >= Time::fixedDelta_; ++i) {
        fixedAccumulator_ -= Time::fixedDelta_;
        RunPhase("fixed updates", [&] { world_->RunFixedUpdate(); });
    }
    // A 0.3 s frame spends 0.16 in eight steps, and the remaining 0.14 is dropped. A remainder
    // shorter than one step is kept.
    if (fixedAccumulator_ >= Time::fixedDelta_) fixedAccumulator_ = 0;  // never spiral after a long frame
    RunPhase("updates", [&] { world_->RunUpdate(); });
    RunPhase("invokes", [&] { world_->RunInvokes(); });
    RunPhase("routines", [&] { world_->RunRoutines(false); });
    RunPhase("late updates", [&] { world_->RunLateUpdate(); });
    RunPhase("layout", [&] { CanvasUpdateRegistry::PerformUpdate(); });
    if (CameraRendering::enabled) RunPhase("render", [&] { CameraRendering::RenderAll(); });
    RunHooks(Phase::Render);
    RunPhase("gui", [&] { world_->RunGUI(); });
    RunHooks(Phase::Gui);
    RunPhase("end-of-frame routines", [&] { world_->RunRoutines(true); });
    RunPhase("destroy queue", [&] { world_->RunDestroyQueue(); });
}

void Player::StepFrames(int frames, double dt) {
    for (int i = 0; i < frames && !quitting(); ++i) Step(dt);
}

std::int64_t Player::Run(int targetFps) {
    if (targetFps <= 0) targetFps = Time::targetFrameRate() > 0 ? Time::targetFrameRate() : 30;
    const double frame = 1.0 / targetFps;
    bool fake = dynamic_cast<FakeClock*>(&clock_) != nullptr;
    std::int64_t frames = 0;
    auto last = std::chrono::steady_clock::now();
    while (!quitting()) {
        auto start = std::chrono::steady_clock::now();
        // The first frame has no predecessor to measure, and a fake clock must not depend on real
        // speed, so both use the nominal frame length.
        double dt = frames == 0 || fake ? frame : std::chrono::duration<double>(start - last).count();
        last = start;
        Step(dt);
        ++frames;
        // The deadline counts from the start of the frame, so work time is included: at 30 fps, 10
        // ms of work leaves about 23 ms of sleep, and 50 ms of work leaves none.
        if (!fake) std::this_thread::sleep_until(start + std::chrono::duration<double>(frame));
    }
    return frames;
}

}  // namespace Engine
