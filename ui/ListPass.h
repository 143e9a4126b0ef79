#pragma once
// The one rule every list follows while it walks its items and calls out to its callbacks (fillers,
// factories, disposers, hooks, render listeners): a new draw asked from inside a callback ends the walk
// under way (the walk stops at its next check, it never recurses); a change of the list's data asked from
// inside a callback is kept and made once the outermost walk has ended; a callback's error is logged and
// the walk goes on. Main thread only.

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ScriptCalls.h"
#include "engine/platform/Log.h"

namespace User {

class ListPass {
  public:
    // A walk in scope. Ended() is true once a new draw began after it started.
    class Walk {
      public:
        explicit Walk(ListPass& p) : p_(p), serial_(p.serial_) { ++p_.depth_; }
        ~Walk() {
            if (--p_.depth_ == 0) p_.RunDeferred();
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        bool Ended() const { return serial_ != p_.serial_; }

      private:
        ListPass& p_;
        unsigned serial_;
    };

    // A new draw begins: the walk under way, if any, ends at its next check.
    void Restart() { ++serial_; }
    unsigned serial() const { return serial_; }
    bool Walking() const { return depth_ > 0; }

    // Keeps f for the end of the walk under way and answers true; false (f not kept) outside a walk. With a
    // key, f takes the place of the one kept under that key (a later layout or draw replaces the earlier).
    bool Defer(std::function<void()> f, const void* key = nullptr) {
        if (!Walking()) return false;
        if (key)
            for (auto& [k, g] : deferred_)
                if (k == key) {
                    g = std::move(f);
                    return true;
                }
        deferred_.emplace_back(key, std::move(f));
        return true;
    }
    bool HasDeferred() const { return !deferred_.empty(); }

    // Makes the kept changes. Each may walk and keep more; a few rounds run now, the rest wait for the
    // next call (the list's next frame), so a callback that always asks again cannot hold the frame.
    void RunDeferred() {
        if (running_ || depth_ > 0) return;
        running_ = true;
        for (int round = 0; round < kRounds && !deferred_.empty(); ++round) {
            auto batch = std::move(deferred_);
            deferred_.clear();
            for (auto& [key, f] : batch) Call("list change", f);
        }
        running_ = false;
    }

    // Calls f; an error it raises is logged under `what` and answered false, and so is a failed script call
    // f makes (the gate has logged that one).
    template <class F>
    static bool Call(const char* what, F&& f) {
        try {
            Engine::ScriptCallWatch watch;
            std::forward<F>(f)();
            return !watch.failed();
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string(what) + " error: " + e.what());
            return false;
        } catch (...) {
            Engine::Log::Error(std::string(what) + " error");
            return false;
        }
    }

  private:
    static constexpr int kRounds = 8;
    unsigned serial_ = 0;
    int depth_ = 0;
    bool running_ = false;
    std::vector<std::pair<const void*, std::function<void()>>> deferred_;
};

}  // namespace User
