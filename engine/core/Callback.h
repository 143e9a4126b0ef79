#pragma once
// The one callback type of the client: a callable plus an identity key. Lists that must hold a handler at
// most once (the frame pump, the millisecond timer heap, relays that remove "the same handler") compare keys,
// never the callables themselves. C++ handlers get their key from (target object, method) or the free
// function; the Lua binding layer builds callbacks from Lua function references whose key is the referenced
// function.

#include <array>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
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
        invoke_ = &CallFunction;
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
        // A scene object or component target is remembered weakly, so lists can drop the handler of a
        // destroyed target instead of calling into it.
        if constexpr (requires(T * t) {
                          t->weak_from_this();
                          { t->destroyed() } -> std::convertible_to<bool>;
                      }) {
            owner_ = target->weak_from_this();
            if (!owner_.expired())
                ownerDestroyed_ = [](const void* t) { return static_cast<const T*>(t)->destroyed(); };
        }
        // The key already holds target and member pointer, so the call needs no closure (and no allocation:
        // a member pointer and its target are past the inline room).
        invoke_ = &CallMethod<T, M>;
    }

    // Any other callable: a handler of its own, shared by its copies.
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && !std::is_convertible_v<F, R (*)(A...)> &&
             std::is_invocable_r_v<R, F&, A...>) Callback(F&& f) {
        key_.kind = CallbackKey::Kind::Unique;
        key_.method[0] = detail::NextCallbackSerial();
        stamp();
        hold(std::forward<F>(f));
    }
    // Captureless lambdas also convert to function pointers; they are still one handler per construction.
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && !std::is_pointer_v<std::decay_t<F>> &&
             std::is_convertible_v<F, R (*)(A...)>) Callback(F&& f) {
        key_.kind = CallbackKey::Kind::Unique;
        key_.method[0] = detail::NextCallbackSerial();
        stamp();
        hold(std::forward<F>(f));
    }

    // A script function: the binder names it by (owner, identity), e.g. the Lua state and the function's
    // address, so two wrappers of one Lua function are the same handler.
    template <class F>
    requires std::is_invocable_r_v<R, F&, A...>
    static Callback Script(const void* owner, const void* identity, F&& fn, const char* name = nullptr) {
        Callback c;
        if (IsNone(fn)) return c;
        c.key_.kind = CallbackKey::Kind::Script;
        c.key_.target = owner;
        c.key_.method[0] = reinterpret_cast<std::uintptr_t>(identity);
        c.stamp();
        c.methodName_ = name;
        c.hold(std::forward<F>(fn));
        return c;
    }

    Callback(const Callback& o)
        : key_(o.key_),
          declaringType_(o.declaringType_),
          methodName_(o.methodName_),
          owner_(o.owner_),
          ownerDestroyed_(o.ownerDestroyed_) {
        if (o.manage_) {
            o.manage_(Op::Clone, *this, o);
            manage_ = o.manage_;
        } else {
            std::memcpy(room_, o.room_, sizeof room_);
        }
        invoke_ = o.invoke_;
    }
    // A moved-from callback keeps its key; one that carried a callable no longer calls it.
    Callback(Callback&& o) noexcept
        : invoke_(o.invoke_),
          key_(o.key_),
          manage_(o.manage_),
          declaringType_(o.declaringType_),
          methodName_(o.methodName_),
          owner_(o.owner_),
          ownerDestroyed_(o.ownerDestroyed_) {
        std::memcpy(room_, o.room_, sizeof room_);
        o.release();
    }
    Callback& operator=(const Callback& o) {
        if (this != &o) *this = Callback(o);
        return *this;
    }
    Callback& operator=(Callback&& o) noexcept {
        if (this == &o) return *this;
        if (manage_) manage_(Op::Destroy, *this, *this);
        invoke_ = o.invoke_;
        manage_ = o.manage_;
        std::memcpy(room_, o.room_, sizeof room_);
        key_ = o.key_;
        declaringType_ = o.declaringType_;
        methodName_ = o.methodName_;
        owner_ = o.owner_;
        ownerDestroyed_ = o.ownerDestroyed_;
        o.release();
        return *this;
    }
    ~Callback() {
        if (manage_) manage_(Op::Destroy, *this, *this);
    }

    // One indirect call whatever the handler is: the invoker is always set (to a thrower when there is none).
    R operator()(A... args) const { return invoke_(*this, std::forward<A>(args)...); }

    explicit operator bool() const { return invoke_ != &CallNone; }
    const CallbackKey& Key() const { return key_; }
    const void* Target() const { return key_.target; }
    // Type that declares the method (member callbacks only), and the method's name when the builder gave one.
    const std::type_info* DeclaringType() const { return declaringType_; }
    const char* MethodName() const { return methodName_; }
    // True for a method callback whose target object (scene object or component) has been destroyed since;
    // such a handler must not be called. Other callbacks never report a gone target.
    bool TargetGone() const {
        if (!ownerDestroyed_) return false;
        auto hold = owner_.lock();
        return !hold || ownerDestroyed_(key_.target);
    }

    friend bool operator==(const Callback& a, const Callback& b) { return a.key_ == b.key_; }
    friend bool operator==(const Callback& a, std::nullptr_t) { return a.key_.empty(); }

  private:
    using Invoker = R (*)(const Callback&, A&&...);
    enum class Op { Clone, Destroy };
    using Manager = void (*)(Op, Callback& self, const Callback& from);
    static constexpr std::size_t kRoom = 2 * sizeof(void*);

    // Small callables that copy as bytes live in the callback itself; others on the heap.
    template <class F>
    static constexpr bool kInRoom = sizeof(F) <= kRoom &&
                                    alignof(F) <= alignof(void*) && std::is_trivially_copyable_v<F>;

    void stamp() { key_.signature = &detail::SignatureTag<R(A...)>::tag; }

    // A null function pointer or an empty std::function stays no callable at all.
    template <class F>
    static bool IsNone(const F& f) {
        if constexpr (std::is_pointer_v<F> || std::is_member_pointer_v<F>)
            return f == nullptr;
        else
            return IsNoneFunction(&f);
    }
    template <class S>
    static bool IsNoneFunction(const std::function<S>* f) {
        return !*f;
    }
    static bool IsNoneFunction(const void*) { return false; }

    template <class F>
    void hold(F&& f) {
        using D = std::decay_t<F>;
        if (IsNone(f)) return;
        if constexpr (kInRoom<D>) {
            ::new (static_cast<void*>(room_)) D(std::forward<F>(f));
            invoke_ = &CallInRoom<D>;
        } else {
            heap() = new D(std::forward<F>(f));
            manage_ = &ManageHeap<D>;
            invoke_ = &CallOnHeap<D>;
        }
    }
    // Leaves a moved-from callback without its callable; free functions and methods are called through the
    // key and stay callable.
    void release() {
        manage_ = nullptr;
        if (key_.kind == CallbackKey::Kind::Unique || key_.kind == CallbackKey::Kind::Script)
            invoke_ = &CallNone;
    }
    void*& heap() { return *reinterpret_cast<void**>(room_); }
    void* heap() const { return *reinterpret_cast<void* const*>(room_); }

    template <class F>
    static R Invoke(F& f, A&&... args) {
        if constexpr (std::is_void_v<R>)
            std::invoke(f, std::forward<A>(args)...);
        else
            return std::invoke(f, std::forward<A>(args)...);
    }
    [[noreturn]] static R CallNone(const Callback&, A&&...) { throw std::bad_function_call(); }
    static R CallFunction(const Callback& c, A&&... args) {
        return reinterpret_cast<R (*)(A...)>(c.key_.method[0])(std::forward<A>(args)...);
    }
    template <class T, class M>
    static R CallMethod(const Callback& c, A&&... args) {
        M method;
        std::memcpy(&method, c.key_.method.data(), sizeof(M));
        T* target = static_cast<T*>(const_cast<void*>(c.key_.target));
        return (target->*method)(std::forward<A>(args)...);
    }
    template <class F>
    static R CallInRoom(const Callback& c, A&&... args) {
        F& f = *std::launder(reinterpret_cast<F*>(const_cast<unsigned char*>(c.room_)));
        return Invoke(f, std::forward<A>(args)...);
    }
    template <class F>
    static R CallOnHeap(const Callback& c, A&&... args) {
        return Invoke(*static_cast<F*>(c.heap()), std::forward<A>(args)...);
    }
    template <class F>
    static void ManageHeap(Op op, Callback& self, const Callback& from) {
        if (op == Op::Clone)
            self.heap() = new F(*static_cast<const F*>(from.heap()));
        else
            delete static_cast<F*>(self.heap());
    }

    // The fields a call reads come first.
    Invoker invoke_ = &CallNone;
    alignas(void*) unsigned char room_[kRoom] = {};
    CallbackKey key_;
    Manager manage_ = nullptr;
    const std::type_info* declaringType_ = nullptr;
    const char* methodName_ = nullptr;
    std::weak_ptr<const void> owner_;
    bool (*ownerDestroyed_)(const void* target) = nullptr;
};

}  // namespace Engine

template <>
struct std::hash<Engine::CallbackKey> : Engine::CallbackKeyHash {};
