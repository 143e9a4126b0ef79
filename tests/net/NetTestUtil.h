#pragma once
// Shared pieces of the connection tests: bounded waits that pump the bus's main-thread queue, an event
// recorder, and a reset of the process-wide state the session touches.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/ServerHandler.h"
#include "runtime/CSEventTool.h"
#include "runtime/TimerManager2.h"

namespace nettest {

// Pumps the main-thread queue until `done` holds or the bound passes; the loopback peers answer in
// milliseconds, the bound only keeps a broken build from hanging.
inline bool PumpUntil(const std::function<bool()>& done, int boundMs = 60000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (std::chrono::steady_clock::now() < until) {
        CSEventTool::OnUpdate();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    CSEventTool::OnUpdate();
    return done();
}

// Records every raise of the named events, in order.
class EventLog {
  public:
    explicit EventLog(std::vector<std::string> names) : names_(std::move(names)) {
        for (const auto& n : names_)
            ids_.push_back(CSEventTool::Add(n, CSEventTool::EventBack([this, n](const ObjectArray& a) {
                                                seen.push_back(n);
                                                args.push_back(a);
                                            })));
    }
    ~EventLog() {
        for (size_t i = 0; i < names_.size(); ++i) CSEventTool::Remove(names_[i], ids_[i]);
    }
    size_t Count(const std::string& name) const {
        size_t n = 0;
        for (const auto& s : seen) n += s == name;
        return n;
    }
    std::vector<std::string> seen;
    std::vector<ObjectArray> args;

  private:
    std::vector<std::string> names_;
    std::vector<double> ids_;
};

inline void ResetSession() {
    Zentho::net::ServerHandler::DisposeClass();
    Zentho::net::ServerHandler::SetRecvResolver(nullptr);
    Zentho::util::TimerManager2::Reset();
    CSEventTool::Dispose();
}

}  // namespace nettest
