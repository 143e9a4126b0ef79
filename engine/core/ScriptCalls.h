#pragma once
// Calls into scripts never throw: the binding layer's gate logs a failing call and answers it as failed.
// Code that must know whether the script calls it made itself failed (a list walk that keeps a row only
// when its filler ran) watches them with a ScriptCallWatch. Main thread only, as scripts are.

namespace Engine {

class ScriptCallWatch;

struct ScriptCalls {
    // Calls into scripts under way, nested inside each other (kept by the gate).
    static inline int depth = 0;
    static inline ScriptCallWatch* watch = nullptr;
    // The gate, after a failed call has returned to its caller.
    static void NoteFailure();
};

// Watches the script calls made directly by the code of its scope (not those nested inside them).
class ScriptCallWatch {
  public:
    ScriptCallWatch() : prev_(ScriptCalls::watch), depth_(ScriptCalls::depth) { ScriptCalls::watch = this; }
    ~ScriptCallWatch() { ScriptCalls::watch = prev_; }
    ScriptCallWatch(const ScriptCallWatch&) = delete;
    ScriptCallWatch& operator=(const ScriptCallWatch&) = delete;
    bool failed() const { return failed_; }

  private:
    friend struct ScriptCalls;
    ScriptCallWatch* prev_;
    int depth_;
    bool failed_ = false;
};

inline void ScriptCalls::NoteFailure() {
    if (watch && watch->depth_ == depth) watch->failed_ = true;
}

}  // namespace Engine
