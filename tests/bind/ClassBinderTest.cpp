/*
 * Binds four small C++ classes to Lua and checks, from scripts and through the C++ stack
 * functions, how their objects behave on both sides. Each test opens its own LuaState and calls
 * BindTestClasses before pushing anything. The tests then differ in who owns the object: Lua
 * itself, C++ by plain reference or shared handle, or the engine. In every case where the object
 * is gone, access must end in a Lua error or a null pointer and never reach the old memory.
 */
#include <gtest/gtest.h>

#include <memory>

#include "bind/ClassBinder.h"
#include "bind/LuaState.h"
#include "bind/Stack.h"
#include "engine/core/Component.h"

namespace {

using namespace ZenthoBind;

struct Animal {
    virtual ~Animal() = default;
    int legs = 4;
};
struct Dog : Animal {
    std::string name = "rex";
};
struct Counter : Engine::Object {
    int value = 0;
};
// Owned by its world: Lua never keeps one alive.
struct Part : Engine::Component {
    int value = 0;
};

// Shared by all tests in the process, so the test that changes it sets it back to 5.
int gStatic = 5;

// Each lambda returns how many results it left on the Lua stack: 1 after a push, 0 for a setter.
// Instance setters find the new value at index 2, after the object, but a static setter has no
// object and reads index 1.
void BindTestClasses(lua_State* L) {
    BindClass<Animal>(L, "Zoo.Animal")
        .Property(
            "legs", [](lua_State* L) { return Push(L, Check<Animal>(L, 1)->legs), 1; },
            [](lua_State* L) { return Check<Animal>(L, 1)->legs = CheckInt(L, 2), 0; })
        .Method("Twice", [](lua_State* L) { return Push(L, Check<Animal>(L, 1)->legs * 2), 1; });
    // Naming Animal as the base is what lets a Dog answer to legs and Twice, which are bound only
    // on Animal.
    BindClass<Dog, Animal>(L, "Zoo.Dog")
        .Property("name", [](lua_State* L) { return Push(L, Check<Dog>(L, 1)->name), 1; })
        .Static("New", [](lua_State* L) { return PushOwned(L, std::make_unique<Dog>()), 1; })
        .StaticProperty(
            "count", [](lua_State* L) { return Push(L, gStatic), 1; },
            [](lua_State* L) { return gStatic = CheckInt(L, 1), 0; })
        .Constant("KIND", 2)
        .Alias("Dog");
    BindClass<Counter>(L, "Zoo.Counter").Property("value", [](lua_State* L) {
        return Push(L, Check<Counter>(L, 1)->value), 1;
    });
    BindClass<Part>(L, "Zoo.Part").Property("value", [](lua_State* L) {
        return Push(L, Check<Part>(L, 1)->value), 1;
    });
}

TEST(ClassBinder, PropertiesMethodsStaticsAndInheritance) {
    gStatic = 5;  // the static the script reads first and then sets
    LuaState s;
    BindTestClasses(s.L());
    s.DoString(R"LUA(
        local d = Zoo.Dog.New()
        assert(d.name == "rex" and d.legs == 4)
        d.legs = 3
        assert(d:Twice() == 6)
        assert(Zoo.Dog.count == 5)
        Zoo.Dog.count = 8
        assert(Zoo.Dog.KIND == 2 and Dog == Zoo.Dog)
        assert(not pcall(function() d.name = "x" end))
        assert(not pcall(function() Zoo.Animal.Twice({}) end))
    )LUA");
    EXPECT_EQ(gStatic, 8);
    // Scripts must leave the stack as they found it, or later index-based checks would hit the
    // wrong value.
    EXPECT_EQ(lua_gettop(s.L()), 0);
    gStatic = 5;
}

TEST(ClassBinder, OneObjectIsOneUserdataWhileLuaHoldsIt) {
    LuaState s;
    BindTestClasses(s.L());
    Dog dog;
    PushRef(s.L(), &dog);
    lua_setglobal(s.L(), "a");
    PushRef(s.L(), &dog);
    lua_setglobal(s.L(), "b");
    // Table keys compare by raw identity, so t[b] finds the entry stored under a only if both
    // pushes gave the same userdata.
    s.DoString("assert(rawequal(a, b)); local t = {[a] = 1}; assert(t[b] == 1)");
}

TEST(ClassBinder, AHandleOfADisposedManagerReadsAsMissingEvenWhenItsAddressIsReused) {
    LuaState s;
    BindTestClasses(s.L());
    Dog storage;  // one address for both managers, as a reused allocation would give
    // The empty deleter is needed because storage lives on the C++ stack. Both shared pointers
    // have the same address but separate counts, so an address alone cannot tell the managers
    // apart.
    auto first = std::shared_ptr<Dog>(&storage, [](Dog*) {});
    PushHandle(s.L(), first);
    lua_setglobal(s.L(), "kept");
    s.DoString("assert(kept.name == 'rex' and kept:Twice() == 8)");
    first.reset();  // disposed
    auto second = std::shared_ptr<Dog>(&storage, [](Dog*) {});
    PushHandle(s.L(), second);
    lua_setglobal(s.L(), "fresh");
    s.DoString(R"(
        assert(fresh.name == 'rex')
        assert(kept ~= fresh and not rawequal(kept, fresh))
        local ok, err = pcall(function() return kept.name end)
        assert(not ok and err:find('disposed or destroyed Zoo.Dog', 1, true), err)
        ok, err = pcall(kept.Twice, kept)
        assert(not ok and err:find('Zoo.Animal expected', 1, true), err)
    )");
    // The comma expression pushes kept and then yields -1, its index. To reports the expired
    // handle as null, where a script gets an error.
    EXPECT_EQ(To<Dog>(s.L(), (lua_getglobal(s.L(), "kept"), -1)), nullptr);
    lua_pop(s.L(), 1);
}

TEST(ClassBinder, DestroyedAndFreedEngineObjectsReadAsMissing) {
    LuaState s;
    BindTestClasses(s.L());
    auto c = std::make_shared<Part>();
    c->value = 3;
    PushObject(s.L(), c.get());
    // Keeps a second reference on the stack, so the C++ checks and the script look at the same
    // box.
    lua_pushvalue(s.L(), -1);
    lua_setglobal(s.L(), "c");
    EXPECT_EQ(To<Part>(s.L(), -1), c.get());
    c.reset();  // freed: the box must not dangle
    EXPECT_EQ(To<Part>(s.L(), -1), nullptr);
    EXPECT_FALSE(BoxAlive(s.L(), -1));
    lua_settop(s.L(), 0);
    s.DoString("assert(not pcall(function() return c.value end))");
}

TEST(ClassBinder, AnAssetLuaHoldsStaysAliveUntilLuaLetsGoOrItIsDestroyed) {
    LuaState s;
    BindTestClasses(s.L());
    auto c = std::make_shared<Counter>();
    c->value = 3;
    // Watches the object without sharing ownership, so expired() shows whether Lua still holds a
    // share.
    std::weak_ptr<Counter> watch = c;
    PushObject(s.L(), c.get());
    lua_setglobal(s.L(), "c");
    c.reset();  // C++ lets go; the script's share keeps it
    s.DoString("assert(c.value == 3)");
    ASSERT_FALSE(watch.expired());
    // Destroying ends the object's use but not its memory: the script already fails on it while
    // its share still exists.
    Engine::Object::DestroyImmediate(watch.lock().get());
    s.DoString("assert(not pcall(function() return c.value end))");
    // The first collection runs the userdata's finalizer, which gives up the share; the second
    // clears away what that left.
    s.DoString("c = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(watch.expired());
}

TEST(ClassBinder, ReleasedOwnedObjectFailsCleanly) {
    LuaState s;
    BindTestClasses(s.L());
    s.DoString("d = Zoo.Dog.New()");
    lua_getglobal(s.L(), "d");
    // Frees the Dog early while the script still holds d, so the next call must fail with a
    // message saying "closed".
    ReleaseBox(s.L(), -1);
    lua_settop(s.L(), 0);
    s.DoString(
        "local ok, err = pcall(function() return d:Twice() end); assert(not ok and err:find('closed'))");
}

}  // namespace
