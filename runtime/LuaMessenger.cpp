/*
 * Keeps an ordered list of Lua callbacks per event name and answers for them when Messenger asks
 * through its luaCallback hook. AddListener installs the hook and Cleanup takes it out along with
 * the lists. Broadcast runs in the other direction: it calls Messenger's C++ listeners and does
 * not reach the functions stored here.
 */
#include "runtime/LuaMessenger.h"

#include <algorithm>

#include "runtime/Messenger.h"
#include "runtime/detail/RuntimeLog.h"

namespace ZenthoLua {

using Table_t = Zentho::detail::InsertionOrderedMap<std::string, std::vector<LuaMessenger::LuaFunction>,
                                                    Zentho::detail::StringHash>;

Table_t& LuaMessenger::Table() {
    static auto* table = new Table_t;
    return *table;
}

void LuaMessenger::AddListener(std::string_view name, LuaFunction fn) {
    auto* list = Table().Find(name);
    if (!list) list = &Table().Set(std::string(name), {});
    // A function added twice under one name is stored once, so a single RemoveListener undoes both
    // calls.
    if (std::find(list->begin(), list->end(), fn) == list->end()) list->push_back(std::move(fn));
    Messenger::luaCallback = &LuaMessenger::onLuaCallback;
}

void LuaMessenger::RemoveListener(std::string_view name, const LuaFunction& fn) {
    auto* list = Table().Find(name);
    if (!list) return;
    auto it = std::find(list->begin(), list->end(), fn);
    if (it != list->end()) list->erase(it);
}

void LuaMessenger::Broadcast(std::string_view name, const ObjectArray& args) {
    Messenger::LuaBroadcast(name, args);
}

void LuaMessenger::Cleanup() {
    Table().Clear();
    Messenger::luaCallback = Messenger::LuaCallback{};
}

std::any LuaMessenger::onLuaCallback(std::string_view name, const ObjectArray& args) {
    auto* list = Table().Find(name);
    if (!list) return {};
    if (name != "lua_Update" && name != "lua_LateUpdate" && name != "lua_FixedUpdate")
        Zentho::detail::RuntimeLogDebug("LuaMessenger.onLuaCallback:" + std::string(name));
    // Walking a copy lets a function add or remove listeners without invalidating the loop.
    std::vector<LuaFunction> fns = *list;
    std::optional<ObjectArray> last;
    // Not guarded: a Lua error reaches the broadcaster.
    for (auto& fn : fns) {
        std::optional<ObjectArray> r = fn(args);
        if (r) last = std::move(r);
    }
    // Answers (1) and then (2, 3) give 2; a later empty list overrides an earlier answer and gives
    // none.
    if (!last || last->empty()) return {};
    return (*last)[0];
}

std::size_t LuaMessenger::Count(std::string_view name) {
    auto* list = Table().Find(name);
    return list ? list->size() : 0;
}

}  // namespace ZenthoLua
