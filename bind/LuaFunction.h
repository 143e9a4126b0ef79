#pragma once
// References to Lua functions held by C++ (delegates, cached lookups), and the factory that turns a Lua
// function into the client's callback type. A delegate's identity is (Lua state, referenced function), so
// two delegates made from one Lua function are the same handler for the bus, the timers and the pump.
// A reference outliving its state is inert: pushing or calling it does nothing.

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bind/LuaState.h"
#include "bind/Stack.h"
#include "engine/core/Callback.h"

namespace ZenthoBind {

// Customisation points: specialise for a type to choose how it crosses into Lua and back.
template <class T, class = void>
struct Pusher {
    static void Push(lua_State* L, const T& v) { ZenthoBind::Push(L, v); }
};
template <class T, class = void>
struct Reader;
template <>
struct Reader<bool> {
    static bool Read(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
};
// Logs a number result out of the kept range (a few lines, then one in 1024 with the count); answers 0.
float RefusedResult(lua_Number v);
template <class T>
struct Reader<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    // A result, not an argument: there is no caller to raise an error to, so whole numbers saturate at T's
    // range (NaN gives 0) instead of wrapping.
    static T Read(lua_State* L, int idx) {
        if (!lua_isnumber(L, idx)) return T{};
        const lua_Number v = lua_tonumber(L, idx);
        if constexpr (std::is_integral_v<T>) {
            if (v != v) return T{};
            if (v <= static_cast<lua_Number>(std::numeric_limits<T>::min()))
                return std::numeric_limits<T>::min();
            if (v >= std::ldexp(1.0, std::numeric_limits<T>::digits)) return std::numeric_limits<T>::max();
        }
        // A float answered for C++ to use (a size) passes the bound of every kept number; past it, 0.
        if constexpr (std::is_same_v<T, float>)
            if (!KeptInRange(v)) return RefusedResult(v);
        return static_cast<T>(v);
    }
};
template <>
struct Reader<std::string> {
    static std::string Read(lua_State* L, int idx) {
        std::size_t n = 0;
        const char* s = lua_isstring(L, idx) ? lua_tolstring(L, idx, &n) : nullptr;
        return s ? std::string(s, n) : std::string();
    }
};

template <class T>
void PushValue(lua_State* L, const T& v) {
    Pusher<std::remove_cvref_t<T>>::Push(L, v);
}
inline void PushValue(lua_State* L, const char* v) {
    Push(L, v);
}

class LuaFunctionRef {
  public:
    LuaFunctionRef() = default;
    // A reference to the function at idx; empty when the value is not a function. `member` names the
    // call in the gate's error lines and nesting refusals ("UIToggle.onValueChanged").
    LuaFunctionRef(LuaState& state, int idx, std::string_view member = {});
    ~LuaFunctionRef();
    LuaFunctionRef(LuaFunctionRef&& o) noexcept;
    LuaFunctionRef& operator=(LuaFunctionRef&& o) noexcept;
    LuaFunctionRef(const LuaFunctionRef&) = delete;
    LuaFunctionRef& operator=(const LuaFunctionRef&) = delete;

    // False when empty, released or when its state has been closed.
    bool valid() const { return state_ && ref_ != LUA_NOREF && !token_.expired(); }
    explicit operator bool() const { return valid(); }
    // The function's identity (its address in the state): equal for every reference to it.
    const void* identity() const { return identity_; }
    LuaState* state() const { return valid() ? state_ : nullptr; }
    // Pushes the function; false (nothing pushed) when not valid.
    bool Push() const {
        if (!valid()) return false;
        lua_rawgeti(state_->L(), LUA_REGISTRYINDEX, ref_);
        return true;
    }
    void Release();

    const std::string& member() const { return member_; }
    // A call through the gate with the given arguments: false when invalid or when the call failed (the
    // gate has logged why). Never throws a Lua error.
    template <class... A>
    bool Call(const A&... args) const {
        if (!Push()) return false;
        [[maybe_unused]] lua_State* L = state_->L();
        (PushValue(L, args), ...);
        return state_->TryCall(static_cast<int>(sizeof...(A)), 0, member_);
    }
    // Call returning the first result converted to R; R's default when invalid or when the call failed.
    template <class R, class... A>
    R Invoke(const A&... args) const {
        if (!Push()) return R{};
        [[maybe_unused]] lua_State* L = state_->L();
        (PushValue(L, args), ...);
        if (!state_->TryCall(static_cast<int>(sizeof...(A)), 1, member_)) return R{};
        R r = Reader<R>::Read(L, -1);
        lua_pop(L, 1);
        return r;
    }

  private:
    LuaState* state_ = nullptr;
    std::weak_ptr<void> token_;
    int ref_ = LUA_NOREF;
    const void* identity_ = nullptr;
    std::string member_;
};

// Builds a client callback from the Lua function at idx (an empty callback for anything else). The
// callback keeps the function referenced for as long as any copy lives.
template <class Sig>
Engine::Callback<Sig> MakeDelegate(LuaState& state, int idx, const char* name = nullptr);

template <class Sig>
struct DelegateMaker;
template <class R, class... A>
struct DelegateMaker<R(A...)> {
    static Engine::Callback<R(A...)> Make(LuaState& state, int idx, const char* name) {
        auto ref =
            std::make_shared<LuaFunctionRef>(state, idx, name ? std::string_view(name) : std::string_view());
        if (!ref->valid()) return {};
        const void* id = ref->identity();
        return Engine::Callback<R(A...)>::Script(
            &state, id,
            [ref](A... args) -> R {
                if constexpr (std::is_void_v<R>) {
                    ref->Call(args...);
                } else {
                    return ref->template Invoke<R>(args...);
                }
            },
            name);
    }
};

template <class Sig>
Engine::Callback<Sig> MakeDelegate(LuaState& state, int idx, const char* name) {
    return DelegateMaker<Sig>::Make(state, idx, name);
}

}  // namespace ZenthoBind
