#pragma once
// A typed listener table with permanent names, listeners that answer a value, and a hook through which the
// Lua side may answer first (`ZenthoLua::LuaMessenger` installs itself there). Nothing of the framework
// registers here. Main thread only.

#include <any>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "runtime/InsertionOrderedMap.h"
#include "runtime/ObjectArray.h"

class Messenger {
  public:
    using Callback = Engine::Callback<void()>;
    using CallbackReturn = Engine::Callback<std::any()>;
    // Answers (name, args); an empty std::any is "none" and lets the C++ listeners run.
    using LuaCallback = Engine::Callback<std::any(std::string_view, const ObjectArray&)>;

    class ListenerException : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };
    class BroadcastException : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    static LuaCallback luaCallback;

    static void AddListener(std::string_view name, Callback listener);
    static void AddReturnListener(std::string_view name, CallbackReturn listener);
    static void RemoveListener(std::string_view name, const Callback& listener);
    static void RemoveReturnListener(std::string_view name, const CallbackReturn& listener);
    static void Broadcast(std::string_view name);
    // Calls the stored chain with the array as its arguments; failures (a count mismatch included) are
    // logged.
    static void LuaBroadcast(std::string_view name, const ObjectArray& args);
    static std::any RequireValue(std::string_view name);
    static void MarkAsPermanent(std::string_view name);
    static void Cleanup();
    static void PrintEventTable();

    static bool HasEntry(std::string_view name);

  private:
    struct Chain {
        enum class Kind { Empty, Plain, Return } kind = Kind::Empty;
        std::vector<Callback> plain;
        std::vector<CallbackReturn> returns;
        bool empty() const { return kind == Kind::Empty; }
    };
    static Zentho::detail::InsertionOrderedMap<std::string, Chain, Zentho::detail::StringHash>& Table();
    static std::vector<std::string>& Permanent();
    static Chain& EntryForAdd(std::string_view name, Chain::Kind adding);
    static Chain* EntryForRemove(std::string_view name, Chain::Kind removing);
};
