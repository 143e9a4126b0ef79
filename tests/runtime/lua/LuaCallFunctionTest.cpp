// CallFunction resolves its dotted name at every call: what Lua changes between two calls is what the next
// call sees, whatever the host remembers to make the lookup cheap.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

using lua_test::LuaHostTest;

TEST_F(LuaHostTest, CallFunctionFollowsWhatLuaChangesBetweenCalls) {
    Run(R"LUA(
        hits = ""
        Mod = { Fn = function() hits = hits .. "a" end }
        keep = Mod
    )LUA");
    struct Step {
        const char* change;  // Lua run before the call
        const char* after;   // hits after the call
    };
    const Step steps[] = {
        {"", "a"},
        {"Mod.Fn = function() hits = hits .. 'b' end", "ab"},
        {"Mod = { Fn = function() hits = hits .. 'c' end }", "abc"},
        {"Mod = nil", "abc"},
        {"Mod = 7", "abc"},
        {"Mod = 'text'", "abc"},
        {"Mod = keep; Mod.Fn = 12", "abc"},
        {"Mod.Fn = setmetatable({}, { __call = function() hits = hits .. 'x' end })", "abc"},
        {"Mod.Fn = function() hits = hits .. 'd' end", "abcd"},
        {"Mod = setmetatable({}, { __index = { Fn = function() hits = hits .. 'e' end } })", "abcde"},
        {"Mod = keep", "abcded"},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        Run(s.change);
        // Alternate the arities: each has a lookup of its own.
        if (i++ % 2 == 0)
            EXPECT_NO_THROW(manager_->CallFunction("Mod.Fn"));
        else
            EXPECT_NO_THROW(manager_->CallFunction("Mod.Fn", 1.0));
        lua_getglobal(lua().L(), "hits");
        EXPECT_EQ(std::string(lua_tostring(lua().L(), -1)), s.after);
        lua_pop(lua().L(), 1);
        EXPECT_EQ(lua_gettop(lua().L()), 0);
    }
}

TEST_F(LuaHostTest, CallFunctionPassesExactlyItsArguments) {
    Run("function Count(...) counted = select('#', ...) joined = table.concat({...}, ',') end");
    manager_->CallFunction("Count");
    EXPECT_EQ(Number("counted"), 0);
    manager_->CallFunction("Count", 1);
    EXPECT_EQ(Number("counted"), 1);
    manager_->CallFunction("Count", 1, std::string("two"));
    EXPECT_EQ(Number("counted"), 2);
    manager_->CallFunction("Count", 1, 2, 3);
    EXPECT_EQ(Number("counted"), 3);
    Run("assert(joined == '1,2,3', joined)");
}

TEST_F(LuaHostTest, CallFunctionReadsTheNameNotTheTextAddress) {
    Run("First = { Fn = function() which = 1 end } Other = { Fn = function() which = 2 end }");
    std::string name = "First.Fn";
    manager_->CallFunction(name);
    EXPECT_EQ(Number("which"), 1);
    name = "Other.Fn";  // same buffer and length, another name
    manager_->CallFunction(name);
    EXPECT_EQ(Number("which"), 2);
    name.assign("First.Fn");
    manager_->CallFunction(name);
    EXPECT_EQ(Number("which"), 1);
}

TEST_F(LuaHostTest, CallFunctionIsNotFooledByTablesThatCompareEqual) {
    // Two tables sharing an __eq that says "equal": the second lacks the function and must not be called.
    Run(R"LUA(
        local same = { __eq = function() return true end }
        A = setmetatable({ Fn = function() called = (called or 0) + 1 end }, same)
        B = setmetatable({ Fn = 5 }, same)
    )LUA");
    manager_->CallFunction("A.Fn");
    Run("A = B");
    EXPECT_NO_THROW(manager_->CallFunction("A.Fn"));
    EXPECT_EQ(Number("called"), 1);
}

TEST_F(LuaHostTest, CallFunctionLookupErrorsAndDeepNames) {
    Run("Bad = setmetatable({}, { __index = function() error('lookup refused') end })");
    EXPECT_FALSE(manager_->CallFunction("Bad.Fn", 1));
    EXPECT_TRUE(Logged("Lua error in Bad.Fn:"));
    EXPECT_TRUE(Logged("lookup refused"));
    EXPECT_EQ(lua_gettop(lua().L()), 0);

    // Deeper than a closure's upvalues allow for the remembered levels.
    std::string name = "D";
    std::string build = "D = {}\nlocal t = D\n";
    for (int i = 0; i < 40; ++i) {
        name += ".n" + std::to_string(i);
        build += "t.n" + std::to_string(i) + " = {}\nt = t.n" + std::to_string(i) + "\n";
    }
    name += ".Fn";
    build += "t.Fn = function(a) deep = a end\n";
    Run(build);
    manager_->CallFunction(name, 9);
    EXPECT_EQ(Number("deep"), 9);
    Run("D.n0 = nil");
    EXPECT_NO_THROW(manager_->CallFunction(name, 10));
    EXPECT_EQ(Number("deep"), 9);
}

// Names of one shape (same depth, same arity) each reach their own function and keep their own memory of
// what passed the tests: a change under one name leaves the others alone.
TEST_F(LuaHostTest, CallFunctionKeepsNamesOfOneShapeApart) {
    Run(R"LUA(
        got = {}
        for i = 1, 50 do
            _G["M" .. i] = { Fn = function(a) got[#got + 1] = i * 100 + a end }
        end
    )LUA");
    struct Step {
        const char* change;  // Lua run before the calls
        int callee;          // the module called after it
        const char* got;     // what it records, as text
    };
    const Step steps[] = {
        {"", 1, "101"},
        {"", 50, "5001"},
        {"M2 = M1", 2, "101"},  // M2 now holds M1's table
        {"", 3, "301"},
        {"M3.Fn = 4", 3, ""},  // not a function any more: no call
        {"", 1, "101"},
        {"M1 = nil", 2, "101"},  // M2 still holds the table M1 held
        {"M3.Fn = function(a) got[#got + 1] = -a end", 3, "-1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        Run(s.change);
        Run("got = {}");
        const std::string name = "M" + std::to_string(s.callee) + ".Fn";  // made at run time
        EXPECT_NO_THROW(manager_->CallFunction(name, 1));
        lua_getglobal(lua().L(), "got");
        lua_rawgeti(lua().L(), -1, 1);
        const std::string got = lua_isnil(lua().L(), -1) ? "" : lua_tostring(lua().L(), -1);
        lua_pop(lua().L(), 2);
        EXPECT_EQ(got, s.got);
        EXPECT_EQ(lua_gettop(lua().L()), 0);
    }
}

}  // namespace

// A name of any depth is looked up, not compiled into code with a local per level; a missing function at any
// depth is no error, for every arity.
TEST_F(LuaHostTest, CallFunctionWalksNamesOfAnyDepth) {
    Run(R"LUA(
        hits = 0
        function Nest(n)
            local root = {}
            local t = root
            for i = 2, n - 1 do t["p" .. i] = {} t = t["p" .. i] end
            if n > 1 then t["p" .. n] = function(...) hits = hits + 1 + select('#', ...) end end
            return root
        end
        Deep = {}
    )LUA");
    auto name = [](int parts) {
        std::string s = parts == 1 ? "Flat" : "Deep";
        if (parts > 1) {
            s += std::to_string(parts);
            for (int i = 2; i <= parts; ++i) s += ".p" + std::to_string(i);
        }
        return s;
    };
    struct Case {
        std::string name;
        const char* setup;    // Lua run before the calls
        double hitsPerRound;  // what the four calls (0 to 3 arguments) add
    };
    const std::vector<Case> cases = {
        {name(1), "Flat = function(...) hits = hits + 1 + select('#', ...) end", 10},
        {name(199), "Deep199 = Nest(199)", 10},
        {name(1000), "Deep1000 = Nest(1000)", 10},
        {name(199), "Deep199 = nil", 0},
        {name(1000), "Deep1000.p2.p3 = 5", 0},
        {name(17), "Deep17 = Nest(17)", 10},
        {name(17) + ".more", "", 0},
        {"", "", 0},
        {".", "", 0},
        {"a..b", "", 0},
        {"Deep.", "", 0},
        {std::string("Nul\0Name", 8), "", 0},
        {std::string(300, '.'), "", 0},
        {"Deep1000" + std::string(".x", 2) + std::string(2000, '.'), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40) + " (" + std::to_string(c.name.size()) + " bytes)");
        Run(c.setup);
        const double before = Number("hits");
        EXPECT_NO_THROW(manager_->CallFunction(c.name));
        EXPECT_NO_THROW(manager_->CallFunction(c.name, 1.0));
        EXPECT_NO_THROW(manager_->CallFunction(c.name, 1.0, 2.0));
        EXPECT_NO_THROW(manager_->CallFunction(c.name, 1.0, 2.0, 3.0));
        EXPECT_EQ(Number("hits") - before, c.hitsPerRound);
        EXPECT_EQ(lua_gettop(lua().L()), 0);
    }
}
