// The generated sweep over the whole Lua surface. It walks the binder's own registry (every class, static,
// method, property and callback field registered in the state the client builds: runtime, UI, scene, assets,
// platform, net and start-up bindings), calls each member with edge arguments and installs callbacks that
// re-enter, destroy, raise, collect, replace themselves and change what is being walked, running frames in
// between. Each member must leave the host whole: every call ends within a step budget, no exception leaves
// a frame, the next frames still deliver a tap and a timer, and nothing created under a destroyed object
// outlives it. A sanitizer report or a crash prints the member and case it happened in.
//
// Settings: ZENTHO_SWEEP_CASES (cases per member, default: every fixed case once plus a few seeded ones),
// ZENTHO_SWEEP_SEED, ZENTHO_SWEEP_ONLY ("Class.member" alone, or "Class." for every member of the class),
// ZENTHO_SWEEP_CASE (one case of it) and ZENTHO_SWEEP_TRACE=1 (prints each case as it starts).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "assets/lua/AssetsLua.h"
#include "bind/ClassBinder.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/EnvSetting.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "net/ServerHandler.h"
#include "net/lua/NetLua.h"
#include "platform/lua/PlatformBindings.h"
#include "proto/core/LuaPb.h"
#include "runtime/CSUpdateMgr.h"
#include "runtime/TimeCtrl.h"
#include "runtime/TimerManager2.h"
#include "runtime/lua/LuaValues.h"
#include "scene/lua/SceneLua.h"
#include "startup/lua/StartupLua.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/lua/UILua.h"

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define ZENTHO_SWEEP_DEATH_CALLBACK 1
#endif
#endif

extern "C" {
#include <luajit.h>
}

namespace {

using Engine::SceneObject;
using ZenthoBind::ClassInfo;
using ZenthoBind::MemberInfo;

constexpr int kShards = 12;
// Lua instructions one case may run (its callbacks and the frames after it included) before it counts as
// one that does not end.
constexpr long kStepBudget = 20'000'000;
constexpr long kHookEvery = 1000;

// Members the sweep does not call, each with its reason. A member is listed here only when calling it
// ends the host by design; an open fault is never hidden here.
struct Skip {
    const char* member;
    const char* reason;
};
const std::vector<Skip> kSkips = {};  // none today

bool Skipped(const std::string& member) {
    for (const auto& s : kSkips)
        if (member == s.member) return true;
    return false;
}

// What is running now, for the crash and sanitizer lines.
std::string gNow;
long gSteps = 0;
bool gOver = false;

void PrintNow() {
    if (!gNow.empty())
        std::fprintf(stderr, "\nsweep: stopped in %s\nsweep: replay alone with %s\n", gNow.c_str(),
                     ("ZENTHO_SWEEP_ONLY=" + gNow.substr(0, gNow.find(' '))).c_str());
}

void Hook(lua_State* L, lua_Debug*) {
    gSteps += kHookEvery;
    if (gSteps > kStepBudget) {
        gOver = true;
        luaL_error(L, "sweep: step budget spent");
    }
}

std::string EnvText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The class of a bound value, or nil.
int ClassOf(lua_State* L) {
    ZenthoBind::Box* b = ZenthoBind::ToBox(L, 1);
    if (!b || !b->tag || b->tag->luaName.empty()) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, b->tag->luaName.c_str());
    return 1;
}

int Alive(lua_State* L) {
    lua_pushboolean(L, ZenthoBind::BoxAlive(L, 1));
    return 1;
}

// The raw function behind a member: (class, "method"|"get"|"set"|"static"|"sget"|"sset", name).
int Member(lua_State* L) {
    std::string cls = luaL_checkstring(L, 1);
    std::string kind = luaL_checkstring(L, 2);
    const char* name = luaL_checkstring(L, 3);
    if (kind == "method" || kind == "get" || kind == "set") {
        luaL_getmetatable(L, ("zentho.mt." + cls).c_str());
        if (!lua_istable(L, -1)) return 0;
        lua_getfield(L, -1, kind == "method" ? "__methods" : kind == "get" ? "__get" : "__set");
        if (!lua_istable(L, -1)) return 0;
        lua_getfield(L, -1, name);
        return 1;
    }
    ZenthoBind::PushPath(L, cls);
    if (!lua_istable(L, -1)) return 0;
    if (kind == "static") {
        lua_getfield(L, -1, name);
        return 1;
    }
    if (!lua_getmetatable(L, -1)) return 0;
    lua_getfield(L, -1, kind == "sget" ? "__sget" : "__sset");
    if (!lua_istable(L, -1)) return 0;
    lua_getfield(L, -1, name);
    return 1;
}

struct Clickable : Engine::UIBehaviour, Engine::IPointerClickHandler {
    int clicks = 0;
    void OnPointerClick(Engine::PointerEventData&) override { ++clicks; }
};

class LuaSweep : public lua_test::LuaHostTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        Zentho::Sys::InstallLuaBindings();
        Zentho::net::ServerHandler::InstallTick();
        Zentho::proto::InstallLuaPb();
        LuaHostTest::SetUp();
        // Thousands of refused calls are logged with their stacks: the sweep judges by the host's state.
        levels_ = Zentho::util::LoggerHelper::CurrentLogLevels.load();
        Zentho::util::LoggerHelper::CurrentLogLevels = static_cast<Zentho::util::LogLevel>(0);
        Engine::Screen::SetSize(1000, 1000);
        SceneObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        CSUpdateMgr::Instance()->Init();
        auto& state = lua();
        Zentho::net::RegisterLuaBindings(state);
        Zentho::Sys::RegisterLuaBindings(state);
        Zentho::net::InstallLuaReceiver();
        Zentho::ui::RegisterLuaBindings(state);
        Zentho::scene::RegisterLuaBindings(state);
        Zentho::Sys::RegisterStartupLuaBindings(state);

        // The members swept sit on a canvas under the probe's, so they never hide the probe's button.
        auto* sweptObj = SceneObject::Create("SweepCanvas");
        swept_ = sweptObj->AddComponent<Engine::RectTransform>();
        sweptObj->AddComponent<Engine::Canvas>()->FitToScreen();
        auto* probeObj = SceneObject::Create("ProbeCanvas");
        auto* probeRt = probeObj->AddComponent<Engine::RectTransform>();
        auto* probeCanvas = probeObj->AddComponent<Engine::Canvas>();
        probeCanvas->sortingOrder = 30000;
        probeCanvas->FitToScreen();
        auto* button = Engine::RectTransform::Of(Engine::CreateUIObject("Probe", probeRt, {60, 60}));
        button->SetPivot({0, 0});  // the top-right corner, away from the widgets at the centre
        button->transform()->SetLocalPosition(probeRt->transform()->InverseTransformPoint({920, 920, 0}));
        button->sceneObject()->AddComponent<Engine::EmptyRaycast>();
        probe_ = button->sceneObject()->AddComponent<Clickable>();
        probeWeak_ = probe_->weak_from_this();
        other_ = SceneObject::Create("SweepOther");

        lua_State* L = state.L();
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);  // the count hook sees every step
        lua_pushcfunction(L, ClassOf);
        lua_setglobal(L, "SweepClassOf");
        lua_pushcfunction(L, Alive);
        lua_setglobal(L, "SweepAlive");
        lua_pushcfunction(L, Member);
        lua_setglobal(L, "SweepMember");
        ZenthoLua::PushEngineObject(L, other_);
        lua_setglobal(L, "SweepOther");
        lua_newtable(L);
        lua_setglobal(L, "SweepDestroyed");
        manager_->Require("app.LuaSweep");
        classes_ = ZenthoBind::RegisteredClasses(L);
        Describe();
        lua_sethook(L, Hook, LUA_MASKCOUNT, kHookEvery);
#ifdef ZENTHO_SWEEP_DEATH_CALLBACK
        __sanitizer_set_death_callback(PrintNow);
#endif
        std::set_terminate([] {
            PrintNow();
            std::abort();
        });
    }

    void TearDown() override {
        gNow.clear();
        lua_sethook(lua().L(), nullptr, 0, 0);
        CSUpdateMgr::DisposeClass();
        Engine::Screen::Reset();
        Zentho::util::LoggerHelper::CurrentLogLevels = levels_;
        LuaHostTest::TearDown();
    }

    // LuaSweep.classes from the registry.
    void Describe() {
        lua_State* L = lua().L();
        lua_getglobal(L, "LuaSweep");
        lua_getfield(L, -1, "classes");
        for (const auto& c : classes_) {
            lua_newtable(L);
            lua_pushstring(L, c.name.c_str());
            lua_setfield(L, -2, "name");
            lua_pushboolean(L, c.instances);
            lua_setfield(L, -2, "instances");
            if (!c.base.empty()) {
                lua_pushstring(L, c.base.c_str());
                lua_setfield(L, -2, "base");
            }
            for (const char* t : {"methods", "props", "propOrder", "statics", "sprops", "isDelegate"}) {
                lua_newtable(L);
                lua_setfield(L, -2, t);
            }
            for (const auto& m : c.members) {
                using K = MemberInfo::Kind;
                auto list = [&](const char* t) {
                    lua_getfield(L, -1, t);
                    lua_pushstring(L, m.name.c_str());
                    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
                    lua_pop(L, 1);
                };
                auto prop = [&](const char* t) {
                    lua_getfield(L, -1, t);
                    lua_newtable(L);
                    lua_pushboolean(L, m.readable);
                    lua_setfield(L, -2, "get");
                    lua_pushboolean(L, m.writable);
                    lua_setfield(L, -2, "set");
                    lua_setfield(L, -2, m.name.c_str());
                    lua_pop(L, 1);
                };
                if (m.kind == K::Method) list("methods");
                if (m.kind == K::Static) list("statics");
                if (m.kind == K::Property || m.kind == K::Delegate) {
                    prop("props");
                    list("propOrder");
                }
                if (m.kind == K::StaticProperty) prop("sprops");
                if (m.kind == K::Delegate) {
                    lua_getfield(L, -1, "isDelegate");
                    lua_pushboolean(L, 1);
                    lua_setfield(L, -2, m.name.c_str());
                    lua_pop(L, 1);
                }
            }
            lua_setfield(L, -2, c.name.c_str());
        }
        lua_pop(L, 2);
    }

    // One frame as the client runs it; an exception leaving it is a fault of the last case.
    bool SafeFrame(std::string& error) {
        try {
            if (auto f = fitter_.lock()) static_cast<Engine::ContentSizeFitter*>(f.get())->SetDirty();
            clock_.AdvanceMs(40);
            player_->Step(0.04);
            return true;
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "a non-standard exception";
        }
        return false;
    }

    // Calls LuaSweep.<fn>(args) under the step budget; false with the message when the harness itself
    // failed (a member's own error is caught inside).
    bool CallSweep(const char* fn, const std::function<int(lua_State*)>& push, std::string* out,
                   std::string& error) {
        lua_State* L = lua().L();
        int top = lua_gettop(L);
        lua_getglobal(L, "LuaSweep");
        lua_getfield(L, -1, fn);
        lua_remove(L, -2);
        int n = push(L);
        bool ok = false;
        try {
            ok = lua_pcall(L, n, 1, 0) == 0;
            if (!ok) error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error)";
            if (ok && out && lua_isstring(L, -1)) *out = lua_tostring(L, -1);
        } catch (const std::exception& e) {
            error = std::string("C++ exception through Lua: ") + e.what();
        }
        lua_settop(L, top);
        return ok;
    }

    // A component class's instance on a fresh object (under a parent, for the callbacks that destroy it),
    // and a destroyed one of the same class; other classes take theirs from what calls handed out.
    void Prepare(const ClassInfo& c, bool fresh = true) {
        lua_State* L = lua().L();
        if (fresh && c.instances && Engine::ComponentRegistry::FindType(c.name)) {
            auto* parent = Engine::CreateUIObject("SweepParent", swept_, {400, 400});
            auto* obj = Engine::CreateUIObject("Swept", Engine::RectTransform::Of(parent), {300, 300});
            // What widgets lean on: a text to hit and to mark up (there before the widget looks for it; gone
            // again when the widget is a graphic itself), and a fitter that asks for their sizes.
            auto* text = obj->AddComponent<Engine::Text>();
            text->fontSize = 20;
            Engine::Component* comp = Engine::ComponentRegistry::Add(obj, c.name);
            if (dynamic_cast<Engine::Graphic*>(comp)) Engine::Object::Destroy(text);
            auto* fit = obj->AddComponent<Engine::ContentSizeFitter>();
            fit->horizontalFit = fit->verticalFit = Engine::ContentSizeFitter::FitMode::PreferredSize;
            fitter_ = fit->weak_from_this();
            lua_getglobal(L, "LuaSweep");
            lua_getfield(L, -1, "pool");
            if (comp) {
                instance_ = comp->weak_from_this();
                ZenthoLua::PushEngineObject(L, comp);
                lua_setfield(L, -2, c.name.c_str());
            }
            lua_pop(L, 2);
            parents_.push_back(parent->weak_from_this());
            auto* dead = Engine::CreateUIObject("SweepDead", swept_, {10, 10});
            Engine::Component* deadComp = Engine::ComponentRegistry::Add(dead, c.name);
            lua_getglobal(L, "SweepDestroyed");
            ZenthoLua::PushEngineObject(L, deadComp);
            lua_setfield(L, -2, c.name.c_str());
            lua_pop(L, 1);
            Engine::Object::Destroy(dead);
        }
        std::string ignored;
        CallSweep(
            "Refresh", [&](lua_State* S) { return lua_pushstring(S, c.name.c_str()), 1; }, nullptr, ignored);
    }

    // Every object still alive whose ancestor was destroyed.
    void FindOrphans(std::vector<std::string>& found) {
        std::function<void(Engine::Transform*, bool)> walk = [&](Engine::Transform* t, bool deadAbove) {
            SceneObject* o = t->sceneObject();
            if (deadAbove && !o->destroyed()) found.push_back(o->name());
            bool dead = deadAbove || o->destroyed();
            for (int i = 0; i < t->childCount(); ++i) walk(t->Child(i), dead);
        };
        if (auto* w = Engine::World::Current())
            for (SceneObject* r : w->roots())
                if (r && r->transform()) walk(r->transform(), false);
    }

    // The shard's classes, members and cases; faults as "Class.member case k (what): fault".
    void Sweep(int shard) {
        const auto only = EnvText("ZENTHO_SWEEP_ONLY");
        const auto onlyCase = Engine::EnvInteger("ZENTHO_SWEEP_CASE", true);
        const auto seed = Engine::PositiveEnvSetting("ZENTHO_SWEEP_SEED", 1);
        const auto extra = Engine::EnvInteger("ZENTHO_SWEEP_CASES", true);
        const bool trace = EnvText("ZENTHO_SWEEP_TRACE") == "1";
        lua_State* L = lua().L();
        std::string err;
        gSteps = 0;
        CallSweep(
            "Harvest", [](lua_State*) { return 0; }, nullptr, err);
        int classes = 0, members = 0, cases = 0;
        std::vector<std::string> faults;
        for (std::size_t ci = 0; ci < classes_.size(); ++ci) {
            const ClassInfo& c = classes_[ci];
            if (static_cast<int>(ci % kShards) != shard) continue;
            bool any = false;
            for (const MemberInfo& m : c.members) {
                if (m.kind == MemberInfo::Kind::Constant) continue;
                const std::string full = c.name + "." + m.name;
                // "Class.member" alone, or every member of "Class." (a name ending in a dot).
                if (!only.empty() && only != full && !(only.back() == '.' && full.rfind(only, 0) == 0))
                    continue;
                if (Skipped(full)) continue;
                any = true;
                ++members;
                const char* kind = ZenthoBind::KindName(m.kind);
                const auto t0 = std::chrono::steady_clock::now();  // for the trace only
                instance_.reset();
                Prepare(c);
                std::string e;
                if (!SafeFrame(e))
                    faults.push_back(full + " before its cases: exception out of a frame: " + e);
                int fixed = 0;
                {
                    lua_getglobal(L, "LuaSweep");
                    lua_getfield(L, -1, "FixedCases");
                    lua_pushstring(L, kind);
                    lua_call(L, 1, 1);
                    fixed = static_cast<int>(lua_tointeger(L, -1));
                    lua_pop(L, 2);
                }
                const int total = extra ? static_cast<int>(*extra) : fixed + 3;
                for (int k = 0; k < total; ++k) {
                    if (onlyCase && *onlyCase != k) continue;
                    ++cases;
                    // A case whose callback destroyed the instance leaves the next one a fresh instance.
                    if (k > 0) {
                        auto inst = instance_.lock();
                        if (!inst || inst->destroyed())
                            Prepare(c);
                        else
                            Prepare(c, false);
                    }
                    gNow = full + " case " + std::to_string(k);
                    if (trace) std::fprintf(stderr, "sweep: %s\n", gNow.c_str());
                    gSteps = 0;
                    gOver = false;
                    std::string what, harness;
                    bool ok = CallSweep(
                        "Case",
                        [&](lua_State* S) {
                            lua_pushstring(S, c.name.c_str());
                            lua_pushstring(S, m.name.c_str());
                            lua_pushstring(S, kind);
                            lua_pushinteger(S, k);
                            lua_pushinteger(S, static_cast<lua_Integer>(seed));
                            return 5;
                        },
                        &what, harness);
                    const std::string at = gNow + " (" + what + ")";
                    if (trace) {
                        lua_getglobal(L, "LuaSweep");
                        lua_getfield(L, -1, "calls");
                        std::fprintf(stderr, "sweep:   %s, %d callback calls so far\n", what.c_str(),
                                     static_cast<int>(lua_tointeger(L, -1)));
                        lua_pop(L, 2);
                    }
                    if (!ok && !gOver) faults.push_back(at + ": the sweep's own call failed: " + harness);
                    // A tap on the member's object now and then (after each callback), so pointer callbacks
                    // run too; after a callback the pointer moves off again, for the exit handlers.
                    const bool callback = m.kind == MemberInfo::Kind::Delegate;
                    if (callback || k % 4 == 3) Engine::Input::Tap({500, 500});
                    if (!SafeFrame(e)) faults.push_back(at + ": exception out of a frame: " + e);
                    if (callback) {
                        if (!SafeFrame(e)) faults.push_back(at + ": exception out of a frame: " + e);
                        Engine::Input::Tap({100, 100});
                        for (int f = 0; f < 2; ++f)
                            if (!SafeFrame(e)) faults.push_back(at + ": exception out of a frame: " + e);
                        // With the callback still set, a tap elsewhere must still arrive.
                        if (!probeWeak_.expired()) {
                            const int before = probe_->clicks;
                            Engine::Input::Tap({950, 950});
                            for (int f = 0; f < 3; ++f)
                                if (!SafeFrame(e)) faults.push_back(at + ": exception out of a frame: " + e);
                            if (probe_->clicks == before)
                                faults.push_back(at + ": a tap elsewhere is not delivered");
                        }
                    }
                    if (gOver)
                        faults.push_back(at + ": did not end within " + std::to_string(kStepBudget) +
                                         " steps");
                    gSteps = 0;
                    gOver = false;
                }
                gNow = full + " after its cases";
                // The next frames must deliver a tap and a timer, while the member's objects live and once
                // they are gone; nothing made under them may outlive them.
                if (!Probe(full, "", faults)) return Report(faults, classes, members, cases);
                for (auto& p : parents_)
                    if (auto sp = p.lock()) Engine::Object::Destroy(sp.get());
                parents_.clear();
                if (!SafeFrame(e))
                    faults.push_back(full + " after its cases: exception out of a frame: " + e);
                std::vector<std::string> orphans;
                FindOrphans(orphans);
                for (auto& o : orphans)
                    faults.push_back(full + ": object '" + o + "' outlived its destroyed parent");
                if (!Probe(full, " once its objects are gone", faults))
                    return Report(faults, classes, members, cases);
                gNow.clear();
                // Timers a member's cases left would keep calling its callbacks in the next member's frames.
                Zentho::util::TimerManager2::Reset();
                Zentho::util::TimerManager::Reset();
                if (Zentho::util::TimeCtrl::HasInstance()) Zentho::util::TimeCtrl::Instance().Clear();
                if (trace)
                    std::fprintf(
                        stderr, "sweep: %s took %.0f ms\n", full.c_str(),
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                            .count());
            }
            if (any) ++classes;
        }
        Report(faults, classes, members, cases);
    }

    // A tap on the probe's button and a timer armed through the scripts' road, over the next frames.
    bool Probe(const std::string& full, const char* when, std::vector<std::string>& faults) {
        if (probeWeak_.expired()) {
            faults.push_back(full + ": the probe was destroyed by the member");
            return false;
        }
        // A member may end the system root and the pump with it (SceneUtil.ClearNoDestroySys does, by
        // design); the client's start makes it again, so does the probe.
        CSUpdateMgr::Instance()->Init();
        int clicks = probe_->clicks;
        gSteps = 0;
        std::string h, e;
        if (!CallSweep(
                "ArmTimer", [](lua_State*) { return 0; }, nullptr, h))
            faults.push_back(full + ": a timer cannot be armed after it" + when + ": " + h);
        Engine::Input::Tap({950, 950});
        for (int f = 0; f < 3; ++f)
            if (!SafeFrame(e)) faults.push_back(full + " after its cases: exception out of a frame: " + e);
        if (probe_->clicks == clicks)
            faults.push_back(full + ": a tap is no longer delivered after it" + when);
        lua_State* L = lua().L();
        lua_getglobal(L, "SweepTimerFired");
        if (!lua_toboolean(L, -1)) faults.push_back(full + ": a timer no longer fires after it" + when);
        lua_pop(L, 1);
        return true;
    }

    void Report(const std::vector<std::string>& faults, int classes, int members, int cases) {
        std::printf("sweep shard %d: %d classes, %d members, %d cases\n", GetParam(), classes, members,
                    cases);
        std::set<std::string> seen;
        for (const auto& f : faults) {
            if (!seen.insert(f).second) continue;
            ADD_FAILURE() << f << "\n  replay: ZENTHO_SWEEP_ONLY=" << f.substr(0, f.find_first_of(" :"))
                          << " (and ZENTHO_SWEEP_CASE=k for one case)";
        }
    }

    Zentho::util::LogLevel levels_{};
    Engine::RectTransform* swept_ = nullptr;
    Clickable* probe_ = nullptr;
    std::weak_ptr<Engine::Object> probeWeak_;
    SceneObject* other_ = nullptr;
    std::vector<ClassInfo> classes_;
    std::vector<std::weak_ptr<Engine::Object>> parents_;
    std::weak_ptr<Engine::Object> fitter_;
    std::weak_ptr<Engine::Object> instance_;
};

TEST_P(LuaSweep, EveryRegisteredMemberLeavesTheHostWhole) {
    Sweep(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shard, LuaSweep, ::testing::Range(0, kShards));

// The registry lists what the layers registered, so the sweep covers a member nobody listed.
TEST_F(LuaSweep, TheRegistryListsEveryLayersClassesAndCallbackFields) {
    auto has = [&](const std::string& cls, const std::string& member, MemberInfo::Kind kind) {
        for (const auto& c : classes_)
            if (c.name == cls)
                for (const auto& m : c.members)
                    if (m.name == member && m.kind == kind) return true;
        return false;
    };
    EXPECT_GT(classes_.size(), 100u);
    EXPECT_TRUE(has("Engine.SceneObject", "AddComponent", MemberInfo::Kind::Method));
    EXPECT_TRUE(has("Engine.SceneObject", "New", MemberInfo::Kind::Static));
    EXPECT_TRUE(has("uiext.ClickListener", "onClick", MemberInfo::Kind::Delegate));
    EXPECT_TRUE(has("Zentho.util.TimerManager2", "CallNextFrame", MemberInfo::Kind::Static));
}

}  // namespace
