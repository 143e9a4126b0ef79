#pragma once
// The one callback type of the client: a callable plus an identity key. Lists that must hold a handler at
// most once (the frame pump, the millisecond timer heap, relays that remove "the same handler") compare keys,
// never the callables themselves. C++ handlers get their key from (target object, method) or the free
// function; the Lua binding layer builds callbacks from Lua function references whose key is the referenced
// function.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Engine {

// Who a callback is. Equal keys mean "the same handler", whatever closure carries the call.
struct CallbackKey {
    enum class Kind : std::uint8_t {
        None,      // no handler at all; refused wherever a handler is required
        Function,  // a free or static function: identity is its address
        Method,    // a member function on a target object: identity is (target, member pointer)
        Script,    // a script function (Lua): identity is (owner, referenced function), given by the binder
        Unique,    // any other callable (lambda, functor): each construction is its own handler, copies share
                   // it
    };

    Kind kind = Kind::None;
    const void* target = nullptr;            // Method: the object; Script: the owner (e.g. the Lua state)
    std::array<std::uintptr_t, 2> method{};  // Method: member-pointer bytes; Function: address; Script:
                                             // identity; Unique: serial number
    const void* signature = nullptr;         // one tag per call signature: void() and void(int) never match

    bool empty() const { return kind == Kind::None; }
    friend bool operator==(const CallbackKey&, const CallbackKey&) = default;
};

struct CallbackKeyHash {
    // Each word times an odd constant, folded together and mixed once more: a handful of instructions, as the
    // timer heap hashes a key on every add.
    std::size_t operator()(const CallbackKey& k) const noexcept {
        std::uint64_t h =
            static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k.target)) * 0x9E3779B97F4A7C15ULL;
        h ^= (static_cast<std::uint64_t>(k.method[0]) + static_cast<std::uint64_t>(k.kind)) *
             0xC2B2AE3D27D4EB4FULL;
        h ^= static_cast<std::uint64_t>(k.method[1]) * 0x165667B19E3779F9ULL;
        h ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k.signature));
        h *= 0xFF51AFD7ED558CCDULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

namespace detail {
template <class Sig>
struct SignatureTag {
    static constexpr char tag = 0;
};
inline std::uintptr_t NextCallbackSerial() {
    static std::atomic<std::uintptr_t> serial{0};
    return ++serial;
}
}  // namespace detail

template <class Sig>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
  public:
    using Signature = R(A...);

    // No handler; calling it throws std::bad_function_call.
    Callback() = default;
    Callback(std::nullptr_t) {}

    // Free or static function.
    Callback(R (*fn)(A...)) {
        if (!fn) return;
        key_.kind = CallbackKey::Kind::Function;
        key_.method[0] = reinterpret_cast<std::uintptr_t>(fn);
        stamp();
        thunk_ = &CallFunction;
    }

    // The same method on the same target compares equal, however often the callback is built.
    template <class T, class M>
    requires std::is_member_function_pointer_v<M> Callback(T* target, M method,
                                                           const char* methodName = nullptr) {
        if (!target || !method) return;
        static_assert(sizeof(M) <= sizeof(key_.method), "member pointer too wide for the key");
        key_.kind = CallbackKey::Kind::Method;
        key_.target = static_cast<const void*>(target);
        std::memcpy(key_.method.data(), &method, sizeof(M));
        stamp();
        declaringType_ = &typeid(T);
        methodName_ = methodName;
        // The key already holds target and member pointer, so the call needs no closure (and no allocation:
        // a member pointer and its target are past std::function's inline room).
        thunk_ = &CallMethod<T, M>;
    }

    // Any other callable: a handler of its own, shared by its copies.
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && !std::is_convertible_v<F, R (*)(A...)> &&
             std::is_invocable_r_v<R, F&, A...>) Callback(F&& f)
        : fn_(std::forward<F>(f)) {
        key_.kind = CallbackKey::Kind::Unique;
        key_.method[0] = detail::NextCallbackSerial();
        stamp();
    }
    // Captureless lambdas also convert to function pointers; they are still one handler per construction.
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && !std::is_pointer_v<std::decay_t<F>> &&
             std::is_convertible_v<F, R (*)(A...)>) Callback(F&& f)
        : fn_(std::forward<F>(f)) {
        key_.kind = CallbackKey::Kind::Unique;
        key_.method[0] = detail::NextCallbackSerial();
        stamp();
    }

    // A script function: the binder names it by (owner, identity), e.g. the Lua state and the function's
    // address, so two wrappers of one Lua function are the same handler.
    static Callback Script(const void* owner, const void* identity, std::function<R(A...)> fn,
                           const char* name = nullptr) {
        Callback c;
        if (!fn) return c;
        c.key_.kind = CallbackKey::Kind::Script;
        c.key_.target = owner;
        c.key_.method[0] = reinterpret_cast<std::uintptr_t>(identity);
        c.stamp();
        c.methodName_ = name;
        c.fn_ = std::move(fn);
        return c;
    }

    R operator()(A... args) const {
        if (thunk_) return thunk_(*this, std::forward<A>(args)...);
        return fn_(std::forward<A>(args)...);
    }

    explicit operator bool() const { return thunk_ || static_cast<bool>(fn_); }
    const CallbackKey& Key() const { return key_; }
    const void* Target() const { return key_.target; }
    // Type that declares the method (member callbacks only), and the method's name when the builder gave one.
    const std::type_info* DeclaringType() const { return declaringType_; }
    const char* MethodName() const { return methodName_; }

    friend bool operator==(const Callback& a, const Callback& b) { return a.key_ == b.key_; }
    friend bool operator==(const Callback& a, std::nullptr_t) { return a.key_.empty(); }

  private:
    void stamp() { key_.signature = &detail::SignatureTag<R(A...)>::tag; }

    static R CallFunction(const Callback& c, A... args) {
        return reinterpret_cast<R (*)(A...)>(c.key_.method[0])(std::forward<A>(args)...);
    }
    template <class T, class M>
    static R CallMethod(const Callback& c, A... args) {
        M method;
        std::memcpy(&method, c.key_.method.data(), sizeof(M));
        T* target = static_cast<T*>(const_cast<void*>(c.key_.target));
        return (target->*method)(std::forward<A>(args)...);
    }

    CallbackKey key_;
    // Free functions and methods are called through the key; every other handler through fn_.
    R (*thunk_)(const Callback&, A...) = nullptr;
    std::function<R(A...)> fn_;
    const std::type_info* declaringType_ = nullptr;
    const char* methodName_ = nullptr;
};

}  // namespace Engine

template <>
struct std::hash<Engine::CallbackKey> : Engine::CallbackKeyHash {};
