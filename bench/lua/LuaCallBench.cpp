// C++ -> Lua calls through the host against two floors: a bare lua_pcall of the same Lua function from a
// registry reference, and the same dotted-name lookup done with the bare C API. Also a bus event delivered
// to a Lua listener.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/PeerReport.h"
#include "bench/common/TempDir.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "foundation/FileUtilNew.h"
#include "runtime/CSEventTool.h"
#include "runtime/lua/LuaManager.h"

namespace {

const char kScript[] = R"LUA(
Bench = { n = 0 }
function Bench.OnCall(a) Bench.n = Bench.n + a end
function Bench.OnCall3(a, b, c) Bench.n = Bench.n + a + b + c end
CSEventTool.Add("BENCH_EVENT", function(a) Bench.n = Bench.n + a end)
for i = 0, 999 do Bench["F" .. i] = function(a) Bench.n = Bench.n + a end end
)LUA";

constexpr int kNames = 1000;

struct Host {
    Engine::FakeClock clock{0};
    std::unique_ptr<Engine::Player> player;
    ZenthoLua::LuaManager* manager = nullptr;
    int ref = LUA_NOREF;
    int ref3 = LUA_NOREF;

    Host() {
        const auto& root = Zentho::bench::RunTempDir("zentho-lua-bench");
        std::filesystem::create_directories(root);
        Zentho::util::FileUtilNew::SetDataRootOverride(root.string());
        player = std::make_unique<Engine::Player>(clock);
        manager = Engine::SceneObject::Create("GameLoader")->AddComponent<ZenthoLua::LuaManager>();
        manager->lua()->DoString(kScript, "=bench");
        lua_State* L = manager->lua()->L();
        manager->lua()->PushFunction("Bench.OnCall");
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
        manager->lua()->PushFunction("Bench.OnCall3");
        ref3 = luaL_ref(L, LUA_REGISTRYINDEX);
    }
};

Host& TheHost() {
    static Host host;
    return host;
}

// The peers' own error handler, kept in the registry and pushed under every call as ours is: a failing
// call reports where it failed.
int PeerTraceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    luaL_traceback(L, L, msg ? msg : "(error object is not a string)", 1);
    return 1;
}
int PeerHandlerRef(lua_State* L) {
    static const int ref = [L] {
        lua_pushcfunction(L, PeerTraceback);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }();
    return ref;
}
// The function and its `nargs` arguments on top: call it under the handler and clear the stack.
void PeerPcall(lua_State* L, int nargs) {
    const int base = lua_gettop(L) - nargs;  // the function's slot
    lua_rawgeti(L, LUA_REGISTRYINDEX, PeerHandlerRef(L));
    lua_insert(L, base);
    if (lua_pcall(L, nargs, 0, base) != 0) lua_pop(L, 1);
    lua_pop(L, 1);
}

// Each CallFunction case stands beside two floors: a lua_pcall of a stored reference (no lookup at all),
// and the same dotted-name lookup done with the bare C API (lua_getglobal + lua_getfield) before lua_pcall,
// both under an error handler as ours.
void StoredRefCall(benchmark::State& state) {
    Host& h = TheHost();
    lua_State* L = h.manager->lua()->L();
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, h.ref);
        lua_pushnumber(L, 1);
        PeerPcall(L, 1);
    }
}
void NameLookupCall(benchmark::State& state) {
    Host& h = TheHost();
    lua_State* L = h.manager->lua()->L();
    for (auto _ : state) {
        lua_getglobal(L, "Bench");
        lua_getfield(L, -1, "OnCall");
        lua_remove(L, -2);
        lua_pushnumber(L, 1);
        PeerPcall(L, 1);
    }
}
void CallFunction1(benchmark::State& state) {
    Host& h = TheHost();
    for (auto _ : state) h.manager->CallFunction("Bench.OnCall", 1.0);
}
BENCHMARK(CallFunction1)->Name("BM_CallFunctionVsStoredRef_Ours");
BENCHMARK(StoredRefCall)->Name("BM_CallFunctionVsStoredRef_Peer");
BENCHMARK(CallFunction1)->Name("BM_CallFunctionVsNameLookup_Ours");
BENCHMARK(NameLookupCall)->Name("BM_CallFunctionVsNameLookup_Peer");

// Three arguments, against the same two floors.
void StoredRefCall3(benchmark::State& state) {
    Host& h = TheHost();
    lua_State* L = h.manager->lua()->L();
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, h.ref3);
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        lua_pushnumber(L, 3);
        PeerPcall(L, 3);
    }
}
void NameLookupCall3(benchmark::State& state) {
    Host& h = TheHost();
    lua_State* L = h.manager->lua()->L();
    for (auto _ : state) {
        lua_getglobal(L, "Bench");
        lua_getfield(L, -1, "OnCall3");
        lua_remove(L, -2);
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        lua_pushnumber(L, 3);
        PeerPcall(L, 3);
    }
}
void CallFunction3(benchmark::State& state) {
    Host& h = TheHost();
    for (auto _ : state) h.manager->CallFunction("Bench.OnCall3", 1.0, 2.0, 3.0);
}
BENCHMARK(CallFunction3)->Name("BM_CallFunction3VsStoredRef_Ours");
BENCHMARK(StoredRefCall3)->Name("BM_CallFunction3VsStoredRef_Peer");
BENCHMARK(CallFunction3)->Name("BM_CallFunction3VsNameLookup_Ours");
BENCHMARK(NameLookupCall3)->Name("BM_CallFunction3VsNameLookup_Peer");

// 1,000 distinct names made at run time, as scripts make them, called in turn: no call repeats the name
// (or the string) before it. The floor takes the same dotted names and walks each one with the bare C API.
const std::vector<std::string>& ManyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kNames; ++i) v.push_back("Bench.F" + std::to_string(i));
        return v;
    }();
    return names;
}
void CallFunctionMany(benchmark::State& state) {
    Host& h = TheHost();
    const auto& names = ManyNames();
    std::size_t i = 0;
    for (auto _ : state) {
        h.manager->CallFunction(names[i], 1.0);
        if (++i == names.size()) i = 0;
    }
}
void NameLookupMany(benchmark::State& state) {
    Host& h = TheHost();
    lua_State* L = h.manager->lua()->L();
    const auto& names = ManyNames();
    std::size_t i = 0;
    for (auto _ : state) {
        // Walk "A.B.C": the global A, then each field in turn; a missing link is no call.
        const std::string& name = names[i];
        std::size_t dot = name.find('.');
        lua_pushlstring(L, name.data(), std::min(dot, name.size()));
        lua_gettable(L, LUA_GLOBALSINDEX);
        while (dot != std::string::npos && lua_istable(L, -1)) {
            const std::size_t from = dot + 1;
            dot = name.find('.', from);
            lua_pushlstring(L, name.data() + from, (dot == std::string::npos ? name.size() : dot) - from);
            lua_gettable(L, -2);
            lua_remove(L, -2);
        }
        if (dot == std::string::npos && lua_isfunction(L, -1)) {
            lua_pushnumber(L, 1);
            PeerPcall(L, 1);
        } else {
            lua_pop(L, 1);
        }
        if (++i == names.size()) i = 0;
    }
}
BENCHMARK(CallFunctionMany)->Name("BM_CallFunction1000NamesVsNameLookup_Ours");
BENCHMARK(NameLookupMany)->Name("BM_CallFunction1000NamesVsNameLookup_Peer");

// A name whose function does not exist: looked up, not called; the floor looks it up the same way.
void CallFunctionMissing(benchmark::State& state) {
    Host& h = TheHost();
    for (auto _ : state) h.manager->CallFunction("Bench.Absent", 1.0);
}
void NameLookupMissing(benchmark::State& state) {
    Host& h = TheHost();
    lua_State* L = h.manager->lua()->L();
    for (auto _ : state) {
        lua_getglobal(L, "Bench");
        lua_getfield(L, -1, "Absent");
        if (lua_isfunction(L, -1)) std::abort();
        lua_pop(L, 2);
    }
}
BENCHMARK(CallFunctionMissing)->Name("BM_CallFunctionMissing_Ours");
BENCHMARK(NameLookupMissing)->Name("BM_CallFunctionMissing_Peer");

// A bus event delivered to a Lua listener, and the two halves of CallFunction, to show where its time goes.
void BM_BusEventToLuaListener(benchmark::State& state) {
    TheHost();
    const ObjectArray args{1.0};
    for (auto _ : state) CSEventTool::Send("BENCH_EVENT", args);
}
BENCHMARK(BM_BusEventToLuaListener);

void BM_DottedLookupOnly(benchmark::State& state) {
    Host& h = TheHost();
    lua_State* L = h.manager->lua()->L();
    for (auto _ : state) {
        h.manager->lua()->PushFunction("Bench.OnCall");
        lua_pop(L, 1);
    }
}
BENCHMARK(BM_DottedLookupOnly);
void BM_ProtectedCallOnly(benchmark::State& state) {
    Host& h = TheHost();
    lua_State* L = h.manager->lua()->L();
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, h.ref);
        lua_pushnumber(L, 1);
        h.manager->lua()->Call(1, 0);
    }
}
BENCHMARK(BM_ProtectedCallOnly);
}  // namespace

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        r.Aim("BM_CallFunctionVsStoredRef", 1.3);
        r.Aim("BM_CallFunction3VsStoredRef", 1.5);
        r.Aim("BM_CallFunctionVsNameLookup", 1.0);
        r.Aim("BM_CallFunction3VsNameLookup", 1.0);
        r.Aim("BM_CallFunction1000NamesVsNameLookup", 1.0);
    });
}
