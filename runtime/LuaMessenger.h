#pragma once
// Lua functions per event name, answering `Messenger` broadcasts before the C++ listeners do. The binding
// layer hands in Lua functions as callbacks keyed by the referenced function; a function answers with its
// result list, or nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "runtime/InsertionOrderedMap.h"
#include "runtime/ObjectArray.h"

namespace ZenthoLua {

class LuaMessenger {
  public:
    // Receives the array's elements as its arguments; answers its result list, or nullopt for none.
    using LuaFunction = Engine::Callback<std::optional<ObjectArray>(const ObjectArray&)>;

    static void AddListener(std::string_view name, LuaFunction fn);
    static void RemoveListener(std::string_view name, const LuaFunction& fn);
    static void Broadcast(std::string_view name, const ObjectArray& args);
    static void Cleanup();
    // The hook installed as `Messenger::luaCallback`: the first value of the last answering function.
    static std::any onLuaCallback(std::string_view name, const ObjectArray& args);

    static std::size_t Count(std::string_view name);

  private:
    static Zentho::detail::InsertionOrderedMap<std::string, std::vector<LuaFunction>,
                                               Zentho::detail::StringHash>&
    Table();
};

}  // namespace ZenthoLua
