/*
 * Checks the Lua state from the outside: which native modules it opens and in what order, how
 * script files and require get their text, how errors surface as LuaException, and how Lua
 * functions become C++ delegates. Much of the checking is done by Lua asserts inside DoString,
 * where a failed assert becomes an exception that fails the test. Module openers and the SQLite
 * path resolver are set for the whole process, so a test that replaces one puts it back before it
 * ends. A replacement has to be in place before OpenModules runs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <map>
#include <string>

#include "bind/LuaFunction.h"
#include "bind/LuaState.h"
#include "bind/Modules.h"
#include "bind/SqlitePaths.h"

namespace {

using ZenthoBind::LuaException;
using ZenthoBind::LuaState;

// Shared through a function because RecordingOpener is a plain C function for Lua and can capture
// nothing.
std::vector<std::string>& OpenLog() {
    static std::vector<std::string> log;
    return log;
}
// Stands in for a real module: it notes the name it receives as argument 1 and returns an empty
// table as the module.
int RecordingOpener(lua_State* L) {
    OpenLog().push_back(luaL_checkstring(L, 1));
    lua_newtable(L);
    return 1;
}

TEST(LuaModules, OpenInTheFixedOrderOnceEach) {
    const std::vector<std::string> expected = {"pb",  "protobuf_c",  "lpeg",     "cjson", "cjson.safe",
                                               "bit", "socket.core", "lsqlite3", "pdb"};
    std::vector<std::string> names;
    for (const auto& m : ZenthoBind::ModuleOpeners()) names.push_back(m.name);
    EXPECT_EQ(names, expected);

    for (const auto& n : expected) ASSERT_TRUE(ZenthoBind::SetModuleOpener(n, &RecordingOpener));
    // The log is static, so entries from an earlier run in the same process are dropped before
    // counting.
    OpenLog().clear();
    {
        LuaState s;
        EXPECT_EQ(s.OpenModules(), expected);
    }
    // Equality covers order and count together: a module opened twice would make the log longer
    // than the list.
    EXPECT_EQ(OpenLog(), expected);
    ZenthoBind::ResetModuleOpeners();
    // A name outside the fixed list is refused, so an opener cannot add a module, just replace
    // one.
    EXPECT_FALSE(ZenthoBind::SetModuleOpener("lfs", &RecordingOpener));
}

TEST(LuaModules, RealModulesWorkFromScripts) {
    LuaState s;
    s.OpenModules();
    // The safe variant answers nil where plain cjson would raise. An lpeg match returns the
    // position after the match, so "ab" in "abc" gives 3, and 0xF0 band 0x3C gives 0x30. Without a
    // catalogue, pb fails by returning nil and a reason.
    s.DoString(R"LUA(
        local cjson = require "cjson"
        assert(cjson.encode({1, 2}) == "[1,2]")
        local safe = require "cjson.safe"
        assert(safe.decode("{") == nil)
        assert(require("lpeg").match(require("lpeg").P("ab"), "abc") == 3)
        assert(require("bit").band(0xF0, 0x3C) == 0x30)
        assert(require("socket.core") ~= nil)
        local enc, why = require("pb").encode("x", {})
        assert(enc == nil and why:find("no catalogue"))
        local pb = require "pb"
        assert(pb.decode("x", "") == nil and pb.has_catalogue() == false and pb.has("x") == false)
        assert(require("pdb").start ~= nil)
    )LUA");
}

TEST(LuaModules, PbCanBeReplacedBeforeTheStateOpens) {
    ASSERT_TRUE(ZenthoBind::SetModuleOpener("pb", [](lua_State* L) -> int {
        lua_newtable(L);
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, "real");
        return 1;
    }));
    LuaState s;
    s.OpenModules();
    s.DoString("assert(require('pb').real == true)");
    ZenthoBind::ResetModuleOpeners();
}

TEST(LuaModules, Lsqlite3KeepsBigIntegersAndBindsParameters) {
    LuaState s;
    s.OpenModules();
    // A Lua number that is a double is exact up to 2^53, so 2^63 - 1 has to come back as a string,
    // while 7 stays a number. Ordering by name puts "it's" before "max", which fixes which row
    // each step reads.
    s.DoString(R"LUA(
        local sqlite = require "lsqlite3"
        local db = sqlite.open_memory()
        assert(db:exec("CREATE TABLE t(id INTEGER, name TEXT)") == sqlite.OK)
        local ins = db:prepare("INSERT INTO t VALUES(?, ?)")
        ins:bind_values(7, "it's")
        assert(ins:step() == sqlite.DONE)
        ins:finalize()
        assert(db:exec("INSERT INTO t VALUES(9223372036854775807, 'max')") == sqlite.OK)
        local q = db:prepare("SELECT id, name FROM t ORDER BY name")
        assert(q:step() == sqlite.ROW)
        local row = q:get_named_values()
        assert(row.name == "it's" and row.id == 7, tostring(row.id))
        assert(q:step() == sqlite.ROW)
        assert(q:get_values()[1] == "9223372036854775807")
        q:finalize()
        db:close()
        local nodb, why = sqlite.open("../outside.db")
        assert(nodb == nil and why:find("refused"))
    )LUA");
}

// A script's SQL reaches no file but its own database: ATTACH, VACUUM INTO, DETACH, extension loading and
// moving the process's temporary-file folder are refused on every handle; a plain VACUUM still runs.
TEST(LuaModules, Lsqlite3RefusesStatementsThatReachOtherFiles) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const auto outside =
        std::filesystem::temp_directory_path() / ("zentho-sql-outside-" + std::to_string(::getpid()));
    std::filesystem::create_directories(outside);
    const std::string dir = outside.string();
    // The script's own database lives in a folder of its own, as under the data root.
    std::filesystem::create_directories(outside / "own");
    // Maps the script's "own.db" to own/own.db under the test folder. It captures outside by
    // reference, so it must be removed before this test returns.
    ZenthoBind::SetSqlitePathResolver([&](std::string_view name) -> std::optional<std::string> {
        return (outside / "own" / name).string();
    });
    LuaState s;
    s.OpenModules();
    lua_pushstring(s.L(), dir.c_str());
    lua_setglobal(s.L(), "outsideDir");
    s.DoString(R"LUA(
        local sqlite = require "lsqlite3"
        local dir = outsideDir
        for _, db in ipairs({sqlite.open_memory(), sqlite.open("own.db")}) do
            assert(db:exec("CREATE TABLE IF NOT EXISTS t(a)") == sqlite.OK)
            for _, sql in ipairs({
                "ATTACH DATABASE '" .. dir .. "/x.db' AS x",
                "ATTACH DATABASE 'relative.db' AS r",
                "VACUUM INTO '" .. dir .. "/y.db'",
                "DETACH DATABASE main",
                "SELECT load_extension('" .. dir .. "/lib.so')",
                "PRAGMA temp_store_directory = '" .. dir .. "'",
                "PRAGMA data_store_directory = '" .. dir .. "'",
            }) do
                assert(db:exec(sql) ~= sqlite.OK, sql)
            end
            assert(db:exec("VACUUM") == sqlite.OK, db:errmsg())
            db:close()
        end
    )LUA");
    // A refused statement must also leave no file behind; an error code alone would not show that.
    // The relative name is looked for in the working directory, where SQLite would have created
    // it.
    EXPECT_FALSE(std::filesystem::exists(outside / "x.db"));
    EXPECT_FALSE(std::filesystem::exists(outside / "y.db"));
    EXPECT_FALSE(std::filesystem::exists("relative.db"));
    EXPECT_TRUE(std::filesystem::exists(outside / "own" / "own.db"));
    ZenthoBind::SetSqlitePathResolver(nullptr);
    std::filesystem::remove_all(outside);
}

TEST(LuaState, FileReaderServesDoFileAndRequire) {
    std::map<std::string, std::string> files = {
        {"Main", "loaded_main = (loaded_main or 0) + 1; require('util.helper')"},
        {"util.helper", "helper_loaded = (helper_loaded or 0) + 1; return {}"},
    };
    LuaState s;
    // The reader gets the module name with its dots, not a path, and nullopt means there is no
    // such file.
    s.SetFileReader([&](std::string_view name) -> std::optional<std::string> {
        auto it = files.find(std::string(name));
        if (it == files.end()) return std::nullopt;
        return it->second;
    });
    // DoFile runs the text each time, while require runs a module once and keeps its result: two
    // runs of Main give loaded_main 2 and helper_loaded 1.
    s.DoFile("Main");
    s.DoFile("Main");
    s.DoString("assert(loaded_main == 2 and helper_loaded == 1)");
    try {
        // FAIL is reached just when nothing was thrown; the message must name the file that was
        // asked for.
        s.DoFile("Missing");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("Missing"), std::string::npos);
    }
    try {
        s.Require("nope.mod");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("nope.mod"), std::string::npos);
    }
}

TEST(LuaState, ErrorsCarryMessageAndTraceback) {
    LuaState s;
    s.DoString("function Boom() error('kaputt') end", "=test");
    ASSERT_TRUE(s.PushFunction("Boom"));
    try {
        s.Call(0, 0);
        FAIL();
    } catch (const LuaException& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("kaputt"), std::string::npos);
        EXPECT_NE(what.find("stack traceback"), std::string::npos);
    }
    // The failed call leaves neither the function nor the error message on the stack.
    EXPECT_EQ(lua_gettop(s.L()), 0);
}

TEST(LuaState, PushFunctionByDottedName) {
    LuaState s;
    s.DoString("A = { B = { f = function() end, notfn = 3 } }; g = function() end");
    // The misses cover a value that is no function, a missing table in the middle, a step into a
    // function, an empty name and an unknown global. They answer false and do not throw.
    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"A.B.f", true},    {"g", true}, {"A.B.notfn", false}, {"A.C.f", false},
                 {"A.B.f.x", false}, {"", false}, {"Nope", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(s.PushFunction(c.name), c.found) << c.name;
        lua_settop(s.L(), 0);
    }
}

TEST(LuaDelegates, SameLuaFunctionIsTheSameHandler) {
    LuaState s;
    s.DoString("calls = 0; function H(a, b) calls = calls + a + b end; function Other() end");
    s.PushFunction("H");
    // Two delegates made separately from one Lua function compare equal, so a handler can be found
    // again by passing the same function. Both still work after the stack is cleared: 2 + 3 and 1
    // + 1 add up to 7.
    auto d1 = ZenthoBind::MakeDelegate<void(int, int)>(s, -1);
    auto d2 = ZenthoBind::MakeDelegate<void(int, int)>(s, -1);
    lua_settop(s.L(), 0);
    s.PushFunction("Other");
    auto d3 = ZenthoBind::MakeDelegate<void(int, int)>(s, -1);
    lua_settop(s.L(), 0);
    EXPECT_TRUE(d1 == d2);
    EXPECT_FALSE(d1 == d3);
    d1(2, 3);
    d2(1, 1);
    s.DoString("assert(calls == 7)");
    // A value that is no function gives an empty delegate.
    lua_pushnumber(s.L(), 1);
    EXPECT_FALSE(static_cast<bool>(ZenthoBind::MakeDelegate<void()>(s, -1)));
}

TEST(LuaDelegates, InertAfterTheStateCloses) {
    // Held by pointer so that the state can be closed and then destroyed while the delegate lives
    // on; calls after either step do nothing.
    auto s = std::make_unique<LuaState>();
    s->DoString("function H() error('x') end");
    s->PushFunction("H");
    auto d = ZenthoBind::MakeDelegate<void()>(*s, -1);
    EXPECT_NO_THROW(d());  // the gate logs the error; nothing leaves the call
    s->Close();
    EXPECT_NO_THROW(d());
    s.reset();
    EXPECT_NO_THROW(d());
}

}  // namespace
