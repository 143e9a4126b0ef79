#pragma once
// Routines spread over frames: a C++20 coroutine owned by a component and resumed by the Player.
//
//   Engine::Routine Blink(Light* l) {
//       for (;;) { l->Toggle(); co_await Engine::WaitSeconds{0.5}; }
//   }
//   component->StartRoutine(Blink(light));
//
// A routine runs at once up to its first wait; it stops when its object is deactivated or destroyed.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/AsyncOperation.h"

namespace Engine {

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, Frames, Seconds, RealSeconds, EndOfFrame, Until, Operation };
    Kind kind = Kind::None;
    std::int64_t frames = 0;                    // Frames: how many routine passes to skip (1 = next frame)
    double seconds = 0;                         // Seconds / RealSeconds: duration
    std::function<bool()> until;                // Until: resume when true
    std::shared_ptr<AsyncOperation> operation;  // Operation: resume when done
};

// Awaitables: `co_await NextFrame{}` etc.
struct NextFrame {};
struct WaitFrames {
    std::int64_t count = 1;
};
struct WaitSeconds {
    double seconds = 0;  // scaled game time
};
struct WaitRealSeconds {
    double seconds = 0;  // unscaled real time
};
struct WaitEndOfFrame {};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};
struct WaitFor {
    std::shared_ptr<AsyncOperation> operation;
};

class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(NextFrame) { return SetFrames(1); }
        std::suspend_always await_transform(WaitFrames w) { return SetFrames(w.count < 1 ? 1 : w.count); }
        std::suspend_always await_transform(WaitSeconds w) {
            RoutineWait r;
            r.kind = RoutineWait::Kind::Seconds;
            r.seconds = w.seconds;
            return Set(std::move(r));
        }
        std::suspend_always await_transform(WaitRealSeconds w) {
            RoutineWait r;
            r.kind = RoutineWait::Kind::RealSeconds;
            r.seconds = w.seconds;
            return Set(std::move(r));
        }
        std::suspend_always await_transform(WaitEndOfFrame) {
            RoutineWait r;
            r.kind = RoutineWait::Kind::EndOfFrame;
            return Set(std::move(r));
        }
        std::suspend_always await_transform(WaitUntil w) {
            RoutineWait r;
            r.kind = RoutineWait::Kind::Until;
            r.until = std::move(w.predicate);
            return Set(std::move(r));
        }
        std::suspend_always await_transform(WaitWhile w) {
            RoutineWait r;
            r.kind = RoutineWait::Kind::Until;
            r.until = [p = std::move(w.predicate)] { return !p(); };
            return Set(std::move(r));
        }
        std::suspend_always await_transform(WaitFor w) {
            RoutineWait r;
            r.kind = RoutineWait::Kind::Operation;
            r.operation = std::move(w.operation);
            return Set(std::move(r));
        }

      private:
        std::suspend_always SetFrames(std::int64_t n) {
            RoutineWait r;
            r.kind = RoutineWait::Kind::Frames;
            r.frames = n;
            return Set(std::move(r));
        }
        std::suspend_always Set(RoutineWait w) {
            wait = std::move(w);
            return {};
        }
    };

    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    RoutineWait& wait() { return h_.promise().wait; }
    // Runs the body up to its next wait. A failure inside the body is re-thrown here.
    void Resume() {
        if (done()) return;
        h_.promise().wait = {};
        h_.resume();
        if (auto e = std::exchange(h_.promise().error, nullptr)) std::rethrow_exception(e);
    }

  private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Identifies a started routine so that it can be stopped.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

}  // namespace Engine
