#pragma once
// The handle of an asynchronous engine operation (scene load, bundle or asset request, web request, unused
// asset sweep). It always completes: a failed operation finishes with an error text.

#include <functional>
#include <string>
#include <vector>

namespace Engine {

class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;

    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : progress_; }
    const std::string& error() const { return error_; }
    bool failed() const { return done_ && !error_.empty(); }
    int priority = 0;
    bool allowSceneActivation = true;

    // Called once on completion (at once when already complete), on the main thread.
    void OnCompleted(std::function<void(AsyncOperation&)> fn) {
        if (done_) {
            fn(*this);
            return;
        }
        completed_.push_back(std::move(fn));
    }

    // For the engine's own producers.
    void SetProgress(float p) { progress_ = p; }
    void Complete(std::string error = {}) {
        if (done_) return;
        done_ = true;
        error_ = std::move(error);
        auto callbacks = std::move(completed_);
        for (auto& fn : callbacks) fn(*this);
    }

  private:
    bool done_ = false;
    float progress_ = 0;
    std::string error_;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

}  // namespace Engine
