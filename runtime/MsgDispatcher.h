#pragma once
// A small publish-and-subscribe relay beside the bus: an event name maps to a chain of handlers. Nothing of
// the framework registers here; it serves code that does. Main thread only; handlers are not guarded.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "runtime/InsertionOrderedMap.h"
#include "runtime/ObjectArray.h"

class MsgDispatcher {
  public:
    using EventHandler = Engine::Callback<void(const ObjectArray&)>;

    static MsgDispatcher& Instance();

    static void AddEventListener(std::string_view name, EventHandler handler);
    static void AddEvent(std::string_view name, EventHandler handler) {
        AddEventListener(name, std::move(handler));
    }
    // Removes the last occurrence of the handler; a name left without handlers is dropped.
    static void RemoveEventListener(std::string_view name, const EventHandler& handler);
    static void RemoveEvent(std::string_view name, const EventHandler& handler) {
        RemoveEventListener(name, handler);
    }
    static bool HasEventListener(std::string_view name);
    // Calls the chain in order; a handler's exception stops the rest and reaches the caller.
    static void SendMessage(std::string_view name, const ObjectArray& args);
    static void SendMessage(std::string_view name);
    static void Execute(std::string_view name, const ObjectArray& args) { SendMessage(name, args); }

  private:
    Zentho::detail::InsertionOrderedMap<std::string, std::vector<EventHandler>, Zentho::detail::StringHash>
        events_;
};
