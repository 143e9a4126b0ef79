/*
 * Two mutex-guarded lists carry work to the main thread, one for immediate actions and one for
 * actions with a due time. Queuing appends under the matching lock; Update moves the ready entries
 * into member buffers under that lock and runs them after releasing it, so an action may queue
 * more without deadlock. RunAsync goes the other way: it takes a place on an atomic counter, posts
 * to a private pool and gives the place back when the action ends. Queuing does not create the
 * instance, so queued actions wait until a Loom is updated.
 */
#include "runtime/Loom.h"

#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/loop/Time.h"
#include "engine/platform/ThreadPool.h"

namespace Zentho::util {

namespace {
// Workers of their own, as many as may run at once, so that the cap (not the pool size) is what waits.
Engine::ThreadPool& Workers() {
    static auto* pool = new Engine::ThreadPool(Loom::maxThreads);
    return *pool;
}
}  // namespace

std::mutex& Loom::ActionsLock() {
    // Allocated once and never deleted, so the lock is still valid for a worker that queues during
    // static destruction.
    static auto* m = new std::mutex;
    return *m;
}
std::vector<Loom::Action>& Loom::Actions() {
    static auto* v = new std::vector<Action>;
    return *v;
}
std::mutex& Loom::DelayedLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<Loom::Delayed>& Loom::DelayedList() {
    static auto* v = new std::vector<Delayed>;
    return *v;
}

void Loom::Initialize() {
    if (initialized_) return;
    if (!Engine::Player::Current()) return;
    // Set before the object is made, so a call to Current() during creation returns at the first
    // check instead of making a second one.
    initialized_ = true;
    Engine::SceneObject* obj = Engine::SceneObject::Create("Loom");
    obj->AddComponent<Loom>();
    if (!current_) current_ = obj->GetComponent<Loom>();
}

Loom* Loom::Current() {
    Initialize();
    return current_;
}

void Loom::Awake() {
    current_ = this;
    initialized_ = true;
}

void Loom::QueueOnMainThread(Action action) {
    QueueOnMainThread(std::move(action), 0.0f);
}

void Loom::QueueOnMainThread(Action action, float time) {
    // A negative delay also takes this branch and is already due when Update next looks.
    if (time != 0.0f) {
        float due = static_cast<float>(Engine::Time::time()) + time;
        std::lock_guard lock(DelayedLock());
        DelayedList().push_back(Delayed{due, std::move(action)});
    } else {
        std::lock_guard lock(ActionsLock());
        Actions().push_back(std::move(action));
    }
}

void Loom::RunAsync(Action action) {
    Initialize();
    // Take a place only while fewer than `maxThreads` run; the compare-exchange keeps two callers from
    // both taking the last place.
    int n = numThreads_.load();
    for (;;) {
        if (n >= maxThreads) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            n = numThreads_.load();
            continue;
        }
        if (numThreads_.compare_exchange_weak(n, n + 1)) break;
    }
    auto shared = std::make_shared<Action>(std::move(action));
    bool posted = Workers().Post([shared] {
        try {
            (*shared)();
        } catch (...) {
        }
        // Reached after a throw too, as the catch swallows it; otherwise the place would stay
        // taken and lower the cap.
        numThreads_.fetch_sub(1);
    });
    if (!posted) numThreads_.fetch_sub(1);
}

void Loom::Update() {
    {
        std::lock_guard lock(ActionsLock());
        // Leftovers of a pass that threw are dropped here; otherwise the swap would put them back
        // into the shared list.
        currentActions_.clear();
        currentActions_.swap(Actions());
    }
    // Not guarded: a failing action ends this frame's pass.
    for (auto& a : currentActions_) a();
    currentActions_.clear();

    const float now = static_cast<float>(Engine::Time::time());
    {
        std::lock_guard lock(DelayedLock());
        currentDelayed_.clear();
        auto& delayed = DelayedList();
        for (auto it = delayed.begin(); it != delayed.end();) {
            // Due entries run in the order queued, not by due time: at now = 5, entries due at 4
            // and then 3 run in that order.
            if (it->time <= now) {
                currentDelayed_.push_back(std::move(*it));
                it = delayed.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& d : currentDelayed_) d.action();
    currentDelayed_.clear();
}

void Loom::OnDisable() {
    if (current_ == this) current_ = nullptr;
}

void Loom::ResetForTests() {
    current_ = nullptr;
    initialized_ = false;
    {
        std::lock_guard lock(ActionsLock());
        Actions().clear();
    }
    std::lock_guard lock(DelayedLock());
    DelayedList().clear();
}

}  // namespace Zentho::util
