#pragma once
// The client's one event bus: a static table from event name to listeners, shared by components, Lua and
// worker threads. `Send` delivers at once on the caller's thread; `SendMain` (the only thread-safe entry)
// queues the event for the frame pump, which drains the queue in `OnUpdate` within a 15 ms budget.
// Changes of the table made while a dispatch runs wait until the outermost dispatch ends.

#include <string>
#include <string_view>

#include "engine/core/Callback.h"
#include "runtime/ObjectArray.h"
#include "runtime/detail/BusHot.h"

class CSEventTool {
  public:
    // A listener: receives the sender's array (never none). A listener's exception is logged and the
    // dispatch goes on; Lua delegates report a Lua error by throwing.
    using EventBack = Zentho::detail::BusListener;

    // Returns the new listener id (1, 2, 3 …; doubles so that Lua numbers carry them).
    static double Add(std::string_view type, EventBack listener);
    static void Remove(std::string_view type, double id);
    static void Send(std::string_view type);
    static void Send(std::string_view type, const ObjectArray& args);
    // Safe from any thread; delivered by the next `OnUpdate`.
    static void SendMain(std::string_view type, ObjectArray args = {});
    // The main-thread queue pass; registered first in the frame pump. Called from a listener of the pass, it
    // does nothing: the pass goes on in order.
    static void OnUpdate();
    static bool HasEvent(std::string_view type, double id);
    static void RemoveAllThisType(std::string_view type);
    static void Dispose();
    static std::string Dump();

    // Introspection for tests and diagnostics.
    static int DispatchDepth();
    static bool IsDispatching();
    static std::size_t QueuedCount();
    static std::size_t ListenerCount(std::string_view type);

    static constexpr int kMaxDispatchDepth = 50;
    static constexpr double kQueueBudgetMs = 15;

  private:
    static void SendFull(std::string_view type, const ObjectArray& args);
    static void ListenerFailed(std::string_view type, int depthBefore);
    static void ApplyHeldBack();
};

// Inline: a call into the bus's file costs as much as the usual send (the last name, to its lone listener).
inline void CSEventTool::Send(std::string_view type, const ObjectArray& args) {
    Zentho::detail::BusHot& h = Zentho::detail::g_busHot;
    if (h.lastSize != type.size() || !Zentho::detail::BusSameLetters(h.lastName, type.data(), type.size()) ||
        !h.lastOne || h.dispatchCount >= kMaxDispatchDepth) [[unlikely]]
        return SendFull(type, args);
    const int depth = h.dispatchCount;
    h.dispatchCount = depth + 1;
    try {
        (*h.lastOne)(args);
    } catch (...) {
        ListenerFailed(type, depth);
    }
    h.dispatchCount = depth;
    if (depth == 0 && h.heldBack) [[unlikely]]
        ApplyHeldBack();
}

inline void CSEventTool::Send(std::string_view type) {
    Send(type, Zentho::detail::g_busNoArgs);
}
