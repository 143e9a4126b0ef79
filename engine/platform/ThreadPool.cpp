/*
 * Runs queued callables on a fixed set of threads. Post appends under the mutex and wakes one
 * worker, which pops from the front, runs the item unlocked and then signals WaitIdle if nothing
 * is left. Shutdown raises stopping_, and workers leave only once the queue is empty.
 */
#include "engine/platform/ThreadPool.h"

#include <algorithm>

#include "engine/platform/Log.h"

namespace Engine {

std::size_t ThreadPool::DefaultThreadCount() {
    unsigned n = std::thread::hardware_concurrency();
    // An unknown count (0) gives 2 threads, 1 is raised to 2 and 16 is cut to 8.
    return std::clamp<std::size_t>(n == 0 ? 2 : n, 2, 8);
}

ThreadPool::ThreadPool(std::size_t threads) {
    if (threads == 0) threads = 1;
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        workers_.emplace_back([this](std::stop_token st) { WorkerLoop(st); });
}

ThreadPool::~ThreadPool() {
    Shutdown();
}

bool ThreadPool::Post(std::function<void()> work) {
    // Checked before wrapping, since the lambda below is never empty itself.
    if (!work) return false;
    return Post(std::function<void(std::stop_token)>([w = std::move(work)](std::stop_token) { w(); }));
}

bool ThreadPool::Post(std::function<void(std::stop_token)> work) {
    if (!work) return false;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
    return true;
}

// A work item must not call this: its own busy_ count would keep the wait from ending.
void ThreadPool::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
}

void ThreadPool::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && workers_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_)
        if (w.joinable()) w.join();
    workers_.clear();
}

void ThreadPool::WorkerLoop(std::stop_token) {
    for (;;) {
        std::function<void(std::stop_token)> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping and drained
            work = std::move(queue_.front());
            queue_.pop_front();
            // Raised under the pop's lock, so WaitIdle never sees an empty queue with this item
            // uncounted.
            ++busy_;
        }
        // An exception leaving a thread's function would end the process.
        try {
            work(stop_.get_token());
        } catch (const std::exception& e) {
            Log::Exception(std::string("ThreadPool work failed: ") + e.what());
        } catch (...) {
            Log::Exception("ThreadPool work failed");
        }
        {
            std::lock_guard lock(mutex_);
            --busy_;
            if (queue_.empty() && busy_ == 0) idle_.notify_all();
        }
    }
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool;
    return pool;
}

}  // namespace Engine
