// The identity rule of the shared callback type, which the pump, the timer heaps and the relays rely on.
#include "engine/core/Callback.h"

#include "engine/core/Object.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Tick and Other share one signature, so a callback on either differs only in the method it names.
// Virtual adds a pointer to a virtual member, which compilers represent differently from a plain
// one. n counts the calls that really arrive.
struct Target {
    int n = 0;
    void Tick() { ++n; }
    void Other() {}
    virtual void Virtual() {}
    virtual ~Target() = default;
};

// Both bodies are empty on purpose of the "other free function" case, which needs two functions of
// one signature whose pointers compare unequal. A linker set to fold identical functions could
// merge them and break that case.
void FreeA() {}
void FreeB() {}

TEST(Callback, SameMethodOnSameTargetIsTheSameHandler) {
    Target a, b;
    using CB = Engine::Callback<void()>;
    struct Case {
        const char* name;
        CB x, y;
        bool equal;
    };
    // FreeA without the ampersand decays to the same pointer as &FreeA, so both spellings must
    // match. The two lambdas read alike, but each lambda expression has its own closure type and
    // they must stay different.
    const Case cases[] = {
        {"same method, same target", CB(&a, &Target::Tick), CB(&a, &Target::Tick), true},
        {"same virtual method", CB(&a, &Target::Virtual), CB(&a, &Target::Virtual), true},
        {"other target", CB(&a, &Target::Tick), CB(&b, &Target::Tick), false},
        {"other method", CB(&a, &Target::Tick), CB(&a, &Target::Other), false},
        {"same free function", CB(&FreeA), CB(FreeA), true},
        {"other free function", CB(&FreeA), CB(&FreeB), false},
        {"two lambdas", CB([] {}), CB([] {}), false},
        {"none and none", CB(), CB(nullptr), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.x == c.y, c.equal);
        // Equal keys must hash alike, or a hashed container would miss a handler it holds. The
        // reverse isn't demanded: unequal keys may collide, so their hashes aren't compared.
        if (c.equal) {
            EXPECT_EQ(std::hash<Engine::CallbackKey>{}(c.x.Key()),
                      std::hash<Engine::CallbackKey>{}(c.y.Key()));
        }
    }
}

// Identity is passed on by copying, not worked out from the text or captures of a lambda. Code
// that wants to unsubscribe a lambda therefore has to keep the callback or a copy of it.
TEST(Callback, CopiesOfALambdaShareItsIdentity) {
    int calls = 0;
    Engine::Callback<void()> a([&] { ++calls; });
    Engine::Callback<void()> b = a;
    EXPECT_EQ(a, b);
    b();
    EXPECT_EQ(calls, 1);
}

TEST(Callback, ScriptFunctionsCompareByOwnerAndReferencedFunction) {
    int state = 0, fnA = 0, fnB = 0;
    // The three callables come from three lambda expressions with different types, so x equal to y
    // shows that the callable takes no part in the comparison. Only the two addresses decide it.
    auto x = Engine::Callback<void()>::Script(&state, &fnA, [] {});
    auto y = Engine::Callback<void()>::Script(&state, &fnA, [] {});
    auto z = Engine::Callback<void()>::Script(&state, &fnB, [] {});
    EXPECT_EQ(x, y);
    EXPECT_NE(x, z);
}

TEST(Callback, SignaturesNeverMatchAcrossTypes) {
    int state = 0, fn = 0;
    auto noArgs = Engine::Callback<void()>::Script(&state, &fn, [] {});
    auto oneArg = Engine::Callback<void(int)>::Script(&state, &fn, [](int) {});
    // Owner and function are the same here, so the signature alone must make the keys differ. Keys
    // are compared because the two callbacks are of different types.
    EXPECT_NE(noArgs.Key(), oneArg.Key());
}

TEST(Callback, NoneIsEmptyAndThrowsWhenCalled) {
    Engine::Callback<void()> none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none.Key().empty());
    EXPECT_THROW(none(), std::bad_function_call);
    // A null target with a valid method gives an empty callback, so the failure shows in a bool
    // test and not in a call through null.
    Target* nobody = nullptr;
    EXPECT_FALSE(Engine::Callback<void()>(nobody, &Target::Tick));
}

TEST(Callback, MemberCallbackCallsItsTarget) {
    Target t;
    Engine::Callback<void()> cb(&t, &Target::Tick, "Tick");
    cb();
    EXPECT_EQ(t.n, 1);
    EXPECT_STREQ(cb.MethodName(), "Tick");
    // DeclaringType yields a pointer, dereferenced here so that the type_info objects are compared
    // and not their addresses.
    EXPECT_EQ(*cb.DeclaringType(), typeid(Target));
}

TEST(Callback, EveryKindOfCallableIsCalledAndReturnsItsResult) {
    Target t;
    // The string has 11 characters, so the case that captures it expects 11 + 1 = 12.
    auto big = std::make_shared<std::string>("eleven char");
    int counter = 0;
    using CB = Engine::Callback<int(int)>;
    struct Case {
        const char* name;
        CB cb;
        int arg, result;
    };
    // The three captured longs add up to 6, and argument 4 makes 10. The captured shared_ptr needs
    // its copy constructor, since copying its bytes would leave the reference count wrong. The
    // counter starts at 0, so its case holds only for a single call: 0 + 4 = 4.
    Case cases[] = {
        {"free function", CB(+[](int x) { return x + 1; }), 1, 2},
        {"captureless lambda", CB([](int x) { return x * 2; }), 3, 6},
        {"small capture", CB([&counter](int x) { return counter += x; }), 4, 4},
        {"capture past the inline room",
         CB([a = 1L, b = 2L, c = 3L](int x) { return static_cast<int>(a + b + c) + x; }), 4, 10},
        {"capture that must be copied by its type",
         CB([big](int x) { return static_cast<int>(big->size()) + x; }), 1, 12},
        {"script", CB::Script(&t, &t, [](int x) { return -x; }), 5, -5},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops before the call, because an empty callback would throw.
        ASSERT_TRUE(c.cb);
        EXPECT_EQ(c.cb(c.arg), c.result);
    }
}

TEST(Callback, CopiesOwnTheirCallableAndOutliveTheOriginal) {
    auto text = std::make_shared<std::string>("kept");
    std::optional<Engine::Callback<std::string()>> original;
    // The mutable n lives inside the callable, so the number in the returned text tells which copy
    // was called and how often. The optional lets the test destroy the original while the copy
    // lives on.
    original.emplace([text, n = 0]() mutable { return *text + std::to_string(++n); });
    Engine::Callback<std::string()> copy = *original;
    EXPECT_EQ((*original)(), "kept1");
    original.reset();
    // After this the string is held only through the captured pointer inside the copy.
    text.reset();
    // Each copy carries its own state, as a copied std::function does.
    EXPECT_EQ(copy(), "kept1");
    EXPECT_EQ(copy(), "kept2");
    Engine::Callback<std::string()> assigned;
    // The copy has counted to 2 by now and hands that state on, so the first call of the new one
    // gives 3.
    assigned = copy;
    EXPECT_EQ(assigned, copy);
    EXPECT_EQ(assigned(), "kept3");
}

TEST(Callback, AnEmptyFunctionObjectIsNoCallable) {
    // The braces matter: with parentheses after the type this line would declare a function.
    Engine::Callback<void()> fromEmpty(std::function<void()>{});
    EXPECT_FALSE(fromEmpty);
    EXPECT_THROW(fromEmpty(), std::bad_function_call);
    int state = 0;
    auto script = Engine::Callback<void()>::Script(&state, &state, std::function<void()>{});
    EXPECT_FALSE(script);
    EXPECT_TRUE(script.Key().empty());
    void (*none)() = nullptr;
    EXPECT_FALSE(Engine::Callback<void()>(none));
}

TEST(Callback, MovedCallbacksCallFromTheirNewPlace) {
    int calls = 0;
    Target t;
    std::vector<Engine::Callback<void()>> list;
    // No space is reserved, so the growing vector moves earlier callbacks to new storage. Odd
    // rounds add a lambda and even ones a method, 20 of each. A lambda counts only if its captured
    // string still has 32 characters.
    for (int i = 0; i < 40; ++i) {
        if (i % 2)
            list.emplace_back([&calls, pad = std::string(32, 'x')] { calls += pad.size() == 32 ? 1 : 0; });
        else
            list.emplace_back(&t, &Target::Tick);
    }
    for (const auto& cb : list) cb();
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(t.n, 20);
}

struct Owned : Engine::Object {
    void Tick() {}
};

TEST(Callback, AnObjectTargetIsRememberedWeakly) {
    using CB = Engine::Callback<void()>;
    struct Case {
        const char* name;
        bool destroy, release;  // mark destroyed; drop the last owner
        bool gone;
    };
    const Case cases[] = {
        {"alive", false, false, false},
        {"destroyed", true, false, true},
        {"freed", false, true, true},
    };
    for (const auto& c : cases) {
        auto obj = std::make_shared<Owned>();
        const CB original(obj.get(), &Owned::Tick);
        const CB copy = original;
        const CB moved = CB(original);
        if (c.destroy) Engine::Object::DestroyImmediate(obj.get());
        if (c.release) obj.reset();
        // In the freed case the object no longer exists, so TargetGone has to answer without
        // reading it. It also shows that none of the three callbacks kept the object alive.
        for (const CB* cb : {&original, &copy, &moved}) EXPECT_EQ(cb->TargetGone(), c.gone) << c.name;
    }
    Target plain;
    EXPECT_FALSE(CB(&plain, &Target::Tick).TargetGone());  // not an engine object: never reported gone
    EXPECT_FALSE(CB([] {}).TargetGone());
    Owned unowned;  // not held by a shared pointer: nothing to watch
    EXPECT_FALSE(CB(&unowned, &Owned::Tick).TargetGone());
}

}  // namespace
