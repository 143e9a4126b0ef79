/*
 * Relays a named message to an ordered chain of handlers held by one shared instance that is never
 * deleted. A handler added twice is called twice. Sending walks a copy of the chain, so handlers
 * may add or remove others, and the change counts from the next message.
 */
#include "runtime/MsgDispatcher.h"

MsgDispatcher& MsgDispatcher::Instance() {
    static MsgDispatcher* instance = new MsgDispatcher;
    return *instance;
}

void MsgDispatcher::AddEventListener(std::string_view name, EventHandler handler) {
    auto& events = Instance().events_;
    auto* chain = events.Find(name);
    if (!chain) chain = &events.Set(std::string(name), {});
    chain->push_back(std::move(handler));
}

void MsgDispatcher::RemoveEventListener(std::string_view name, const EventHandler& handler) {
    auto& events = Instance().events_;
    auto* chain = events.Find(name);
    // Removing from an unknown name does nothing.
    if (!chain) return;
    for (auto i = chain->size(); i-- > 0;) {
        if ((*chain)[i] == handler) {
            chain->erase(chain->begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    // Erasing the empty chain is what turns HasEventListener false, since that tests for the name
    // alone.
    if (chain->empty()) events.Erase(name);
}

bool MsgDispatcher::HasEventListener(std::string_view name) {
    return Instance().events_.Contains(name);
}

void MsgDispatcher::SendMessage(std::string_view name, const ObjectArray& args) {
    auto* chain = Instance().events_.Find(name);
    if (!chain) return;
    // The chain as it stood when the message was sent, as a multicast call sees it.
    std::vector<EventHandler> handlers = *chain;
    for (auto& h : handlers) h(args);
}

void MsgDispatcher::SendMessage(std::string_view name) {
    SendMessage(name, ObjectArray{});
}
