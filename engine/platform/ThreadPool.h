#pragma once
// Fire-and-forget work on pooled std::jthread workers. Post never blocks on the work itself. Items run
// in no guaranteed order across workers. Workers never touch engine objects; they post back through
// Player::Post or the runtime's event bus. Joined at destruction (pending items are still run).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace Engine {

class ThreadPool {
  public:
    explicit ThreadPool(std::size_t threads = DefaultThreadCount());
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues `work`; false once the pool is stopping (the work is not run).
    bool Post(std::function<void()> work);
    // Queues work that receives the pool's stop token, for cooperative cancellation.
    bool Post(std::function<void(std::stop_token)> work);
    // Blocks until every queued item has run (tests and orderly shutdown).
    void WaitIdle();
    // Stops accepting work, runs what is queued and joins the workers.
    void Shutdown();
    std::size_t threadCount() const { return workers_.size(); }

    // The process-wide pool for pooled log writes and other short jobs; created on first use.
    static ThreadPool& Shared();
    static std::size_t DefaultThreadCount();

  private:
    void WorkerLoop(std::stop_token st);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::deque<std::function<void(std::stop_token)>> queue_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::stop_source stop_;
    std::vector<std::jthread> workers_;
};

}  // namespace Engine
