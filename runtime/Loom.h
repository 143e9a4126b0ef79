#pragma once
// A small bridge between worker threads and the main thread: any thread may queue an action for the main
// thread (now or after a delay in game seconds), and the main thread may start an action on a pooled worker
// with at most `maxThreads` running at once. Lives on a scene object "Loom" made on first use. The framework
// itself posts through `CSEventTool::SendMain`; nothing of it uses this class.

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/core/Component.h"

namespace Zentho::util {

class Loom : public Engine::Component {
  public:
    using Action = std::function<void()>;

    static constexpr int maxThreads = 8;
    static int NumThreads() { return numThreads_.load(); }

    // Creates the instance when needed (once, and only while a Player runs).
    static Loom* Current();
    static bool Initialized() { return initialized_; }

    static void QueueOnMainThread(Action action);
    // With time 0 as above; otherwise due at the engine's game time plus `time` seconds.
    static void QueueOnMainThread(Action action, float time);
    // Blocks while `maxThreads` actions run, then runs `action` on a pooled thread (failures are dropped).
    static void RunAsync(Action action);

    void Awake() override;
    void Update() override;
    void OnDisable() override;

    // Drops the "made once" state, for tests that start a fresh Player.
    static void ResetForTests();

  private:
    struct Delayed {
        float time;
        Action action;
    };
    static void Initialize();

    static inline std::atomic<int> numThreads_{0};
    static inline Loom* current_ = nullptr;
    static inline bool initialized_ = false;

    static std::mutex& ActionsLock();
    static std::vector<Action>& Actions();
    static std::mutex& DelayedLock();
    static std::vector<Delayed>& DelayedList();

    std::vector<Action> currentActions_;
    std::vector<Delayed> currentDelayed_;
};

}  // namespace Zentho::util
