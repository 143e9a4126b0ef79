#pragma once
// A reference to any Lua value held by C++ (a UI object's table, a value boxed into an event argument).
// Like LuaFunctionRef it is inert once its state has closed. Copies share one registry reference.

#include <memory>

#include "bind/LuaState.h"

namespace ZenthoBind {

class LuaRef {
  public:
    LuaRef() = default;
    // References the value at idx (nil gives an empty reference).
    LuaRef(LuaState& state, int idx);

    bool valid() const { return slot_ && !slot_->token.expired(); }
    explicit operator bool() const { return valid(); }
    LuaState* state() const { return valid() ? slot_->state : nullptr; }
    // Pushes the value (nil when not valid); returns whether a value was pushed.
    bool Push(lua_State* L) const;
    // The value's Lua type (LUA_TNIL when not valid).
    int type() const;
    // The referenced value's identity (tables, functions, userdata), or null.
    const void* identity() const { return slot_ ? slot_->identity : nullptr; }
    void Release() { slot_.reset(); }
    friend bool operator==(const LuaRef& a, const LuaRef& b) {
        return a.identity() == b.identity() && a.identity();
    }

  private:
    struct Slot {
        LuaState* state = nullptr;
        std::weak_ptr<void> token;
        int ref = LUA_NOREF;
        int type = LUA_TNIL;
        const void* identity = nullptr;
        ~Slot();
    };
    std::shared_ptr<Slot> slot_;
};

}  // namespace ZenthoBind
