/*
 * Holds one chain of listeners per event name, and a chain takes either plain listeners or
 * value-returning ones, not both. The EntryFor helpers enforce that rule by throwing, and removing
 * the last listener erases the name. Broadcast and RequireValue ask the Lua hook first and go on
 * to the C++ chain only when it gives no value. Chains are copied before they are called, so a
 * listener may add or remove others while a call is under way.
 */
#include "runtime/Messenger.h"

#include <algorithm>

#include "runtime/detail/RuntimeLog.h"

namespace {

const char* KindName(int kind) {
    return kind == 2 ? "CallbackReturn" : "Callback";
}

// Replaces the first occurrence of {0}, {1} and {2} in turn; a token that the pattern lacks is
// passed over.
std::string Format3(std::string_view pattern, std::string_view a, std::string_view b, std::string_view c) {
    std::string out(pattern);
    const std::string_view args[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        std::string token = "{" + std::to_string(i) + "}";
        auto pos = out.find(token);
        if (pos != std::string::npos) out.replace(pos, token.size(), args[i]);
    }
    return out;
}

// Searches from the back, so [A, B, A] without A becomes [A, B]. An item that is not found leaves
// the chain as it was.
template <class T>
void RemoveLast(std::vector<T>& chain, const T& item) {
    for (auto i = chain.size(); i-- > 0;) {
        if (chain[i] == item) {
            chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

}  // namespace

Messenger::LuaCallback Messenger::luaCallback;

Zentho::detail::InsertionOrderedMap<std::string, Messenger::Chain, Zentho::detail::StringHash>&
Messenger::Table() {
    static auto* table =
        new Zentho::detail::InsertionOrderedMap<std::string, Chain, Zentho::detail::StringHash>;
    return *table;
}

std::vector<std::string>& Messenger::Permanent() {
    static auto* names = new std::vector<std::string>;
    return *names;
}

Messenger::Chain& Messenger::EntryForAdd(std::string_view name, Chain::Kind adding) {
    Zentho::detail::RuntimeLogDebugStackFrame("addMessage eventType:" + std::string(name));
    Chain* chain = Table().Find(name);
    // A new entry starts as Kind::Empty, which passes the check below whichever kind is being
    // added.
    if (!chain) chain = &Table().Set(std::string(name), Chain{});
    if (!chain->empty() && chain->kind != adding) {
        throw ListenerException(
            Format3("Attempting to add listener with inconsistent signature for event type {0}. Current "
                    "listeners have "
                    "type {1} and listener being added has type {2}",
                    name, KindName(static_cast<int>(chain->kind)), KindName(static_cast<int>(adding))));
    }
    // From here the name is bound to this kind until its last listener is removed and the entry
    // erased.
    chain->kind = adding;
    return *chain;
}

// An unknown name gives null, which the callers treat as nothing to do; a name bound to the other
// kind throws.
Messenger::Chain* Messenger::EntryForRemove(std::string_view name, Chain::Kind removing) {
    Chain* chain = Table().Find(name);
    if (!chain) return nullptr;
    if (chain->empty()) {
        throw ListenerException("Attempting to remove listener with for event type \"" + std::string(name) +
                                "\" but current listener is null.");
    }
    if (chain->kind != removing) {
        throw ListenerException(Format3(
            "Attempting to remove listener with inconsistent signature for event type {0}. Current listeners "
            "have type {1} and listener being removed has type {2}",
            name, KindName(static_cast<int>(chain->kind)), KindName(static_cast<int>(removing))));
    }
    return chain;
}

void Messenger::AddListener(std::string_view name, Callback listener) {
    EntryForAdd(name, Chain::Kind::Plain).plain.push_back(std::move(listener));
}

void Messenger::AddReturnListener(std::string_view name, CallbackReturn listener) {
    EntryForAdd(name, Chain::Kind::Return).returns.push_back(std::move(listener));
}

void Messenger::RemoveListener(std::string_view name, const Callback& listener) {
    Chain* chain = EntryForRemove(name, Chain::Kind::Plain);
    if (!chain) return;
    RemoveLast(chain->plain, listener);
    // Dropping the name makes HasEntry false and lets the next listener be of either kind.
    if (chain->plain.empty()) Table().Erase(name);
}

void Messenger::RemoveReturnListener(std::string_view name, const CallbackReturn& listener) {
    Chain* chain = EntryForRemove(name, Chain::Kind::Return);
    if (!chain) return;
    RemoveLast(chain->returns, listener);
    if (chain->returns.empty()) Table().Erase(name);
}

void Messenger::Broadcast(std::string_view name) {
    if (luaCallback) {
        // Not guarded: a Lua failure here reaches the caller.
        std::any answer = luaCallback(name, ObjectArray{});
        // Any value from the Lua side, whatever it holds, ends the broadcast before the C++
        // listeners.
        if (answer.has_value()) return;
    }
    Chain* chain = Table().Find(name);
    if (!chain) return;
    // A mismatch is logged here, while RequireValue throws for it.
    if (chain->kind != Chain::Kind::Plain) {
        Zentho::detail::RuntimeLogError("Signature error:" + std::string(name), true);
        return;
    }
    std::vector<Callback> listeners = chain->plain;
    // One guard covers the whole loop: a listener that throws is logged, and those after it are
    // not called.
    try {
        for (auto& l : listeners) l();
    } catch (...) {
        Zentho::detail::RuntimeLogError(
            "broadcast error:" + Zentho::detail::CurrentExceptionText(std::current_exception()), true);
    }
}

// Does not consult luaCallback, so a broadcast sent from Lua is not handed back to the Lua
// listeners.
void Messenger::LuaBroadcast(std::string_view name, const ObjectArray& args) {
    Chain* chain = Table().Find(name);
    if (!chain || chain->empty()) return;
    Chain copy = *chain;
    try {
        // Stored listeners take no arguments: any argument is a count mismatch, as a dynamic call reports.
        if (!args.empty()) throw std::invalid_argument("Parameter count mismatch.");
        // Both kinds can be called from Lua; the values of returning listeners are discarded.
        if (copy.kind == Chain::Kind::Plain)
            for (auto& l : copy.plain) l();
        else
            for (auto& l : copy.returns) l();
    } catch (...) {
        Zentho::detail::RuntimeLogError(
            "broadcast error:" + Zentho::detail::CurrentExceptionText(std::current_exception()), true);
    }
}

std::any Messenger::RequireValue(std::string_view name) {
    if (luaCallback) {
        std::any answer = luaCallback(name, ObjectArray{});
        if (answer.has_value()) return answer;
    }
    Chain* chain = Table().Find(name);
    if (!chain) return {};
    if (chain->kind != Chain::Kind::Return) {
        throw BroadcastException("Broadcasting message \"" + std::string(name) +
                                 "\" but listeners have a different signature than the broadcaster.");
    }
    std::vector<CallbackReturn> listeners = chain->returns;
    std::any result;
    // All listeners run and the last value wins: answers 1 and then 2 give 2. A listener's
    // exception reaches the caller.
    for (auto& l : listeners) result = l();
    return result;
}

void Messenger::MarkAsPermanent(std::string_view name) {
    // Marking a name twice is harmless, as Cleanup only tests for membership. The name needs no
    // listeners yet, and the mark itself survives Cleanup.
    Permanent().emplace_back(name);
}

void Messenger::Cleanup() {
    auto& perm = Permanent();
    for (const std::string& name : Table().KeysInOrder())
        if (std::find(perm.begin(), perm.end(), name) == perm.end()) Table().Erase(name);
}

void Messenger::PrintEventTable() {
    Table().ForEach([](const std::string&, const Chain&) {});
}

bool Messenger::HasEntry(std::string_view name) {
    return Table().Contains(name);
}
