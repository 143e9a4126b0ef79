// The identity rule of the shared callback type, which the pump, the timer heaps and the relays rely on.
#include "engine/core/Callback.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

struct Target {
    int n = 0;
    void Tick() { ++n; }
    void Other() {}
    virtual void Virtual() {}
    virtual ~Target() = default;
};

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
        if (c.equal) {
            EXPECT_EQ(std::hash<Engine::CallbackKey>{}(c.x.Key()),
                      std::hash<Engine::CallbackKey>{}(c.y.Key()));
        }
    }
}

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
    EXPECT_NE(noArgs.Key(), oneArg.Key());
}

TEST(Callback, NoneIsEmptyAndThrowsWhenCalled) {
    Engine::Callback<void()> none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none.Key().empty());
    EXPECT_THROW(none(), std::bad_function_call);
    Target* nobody = nullptr;
    EXPECT_FALSE(Engine::Callback<void()>(nobody, &Target::Tick));
}

TEST(Callback, MemberCallbackCallsItsTarget) {
    Target t;
    Engine::Callback<void()> cb(&t, &Target::Tick, "Tick");
    cb();
    EXPECT_EQ(t.n, 1);
    EXPECT_STREQ(cb.MethodName(), "Tick");
    EXPECT_EQ(*cb.DeclaringType(), typeid(Target));
}

}  // namespace
