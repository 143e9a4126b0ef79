// Lua binding of ZenthoBind.LuaBehaviour, the component that gives a UI object its Lua class.

#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaBehaviour.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;

namespace {

// The receiver of a bound property or method: obj:Method(...) puts the object at index 1, so a
// method's own arguments start at 2. Returning a reference lets the setters write to the component
// itself and not to a copy.
LuaBehaviour& Lb(lua_State* L) {
    return *Check<LuaBehaviour>(L, 1);
}

// {a, b, ...} (or nil) as the argument array.
ObjectArray ArgsTable(lua_State* L, int idx) {
    ObjectArray out;
    if (lua_isnoneornil(L, idx)) return out;
    luaL_checktype(L, idx, LUA_TTABLE);
    // The length is well defined only for a list without gaps; a nil in the middle, as in {1, nil,
    // 3}, may end the list early.
    int n = static_cast<int>(lua_objlen(L, idx));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        // The entry was just pushed, so lua_gettop is its absolute index. The pop that follows
        // keeps the stack from growing with the list.
        out.push_back(ToKeptAny(*LuaState::From(L), lua_gettop(L)));
        lua_pop(L, 1);
    }
    return out;
}

// No value gives a single nil, while an empty array gives no result at all; an array of 3 gives 3
// results. The count must match the values pushed, as Lua takes that many from the top of the
// stack.
int PushResults(lua_State* L, const std::optional<ObjectArray>& r) {
    if (!r) {
        lua_pushnil(L);
        return 1;
    }
    for (const auto& v : *r) PushAny(L, v);
    return static_cast<int>(r->size());
}

// Accepts a scene object or a component on one. Another value gives nullptr without a Lua error,
// and that null is passed on to methods such as AddClick.
Engine::SceneObject* ObjectArg(lua_State* L, int idx) {
    if (auto* o = To<Engine::SceneObject>(L, idx)) return o;
    if (auto* c = To<Engine::Component>(L, idx)) return c->sceneObject();
    return nullptr;
}

std::vector<BindItem> BindItems(lua_State* L, int idx) {
    std::vector<BindItem> items;
    luaL_checktype(L, idx, LUA_TTABLE);
    int n = static_cast<int>(lua_objlen(L, idx));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        // An absolute index stays valid while the three field values pile up above the entry; the
        // lua_settop at the end of the round drops them together with it.
        int t = lua_gettop(L);
        BindItem item;
        lua_getfield(L, t, "name");
        // lua_isstring also accepts a number, so name = 5 becomes "5". The conversion changes the
        // pushed copy, not the script's table. A missing name becomes an empty text.
        item.name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_getfield(L, t, "obj");
        item.obj = To<Engine::Object>(L, -1);
        lua_getfield(L, t, "objArr");
        // A table, even an empty one, engages the optional, while a missing field leaves it unset.
        // PushBindItems keeps the same difference on the way back.
        if (lua_istable(L, -1)) {
            const int arr = lua_gettop(L);
            item.objArr.emplace();
            for (int k = 1; k <= static_cast<int>(lua_objlen(L, arr)); ++k) {
                lua_rawgeti(L, arr, k);
                item.objArr->emplace_back(To<Engine::Object>(L, -1));
                lua_pop(L, 1);
            }
        }
        lua_settop(L, t - 1);
        items.push_back(std::move(item));
    }
    return items;
}

// The references as the scripts write them to SetBindObjsInfo: {name = ..., obj = ..., objArr = {...}}.
int PushBindItems(lua_State* L, const std::vector<BindItem>& items) {
    lua_createtable(L, static_cast<int>(items.size()), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BindItem& item = items[i];
        lua_createtable(L, 0, 3);
        Push(L, item.name);
        lua_setfield(L, -2, "name");
        PushEngineObject(L, item.obj.get());
        lua_setfield(L, -2, "obj");
        if (item.objArr) {
            lua_createtable(L, static_cast<int>(item.objArr->size()), 0);
            for (std::size_t k = 0; k < item.objArr->size(); ++k) {
                PushEngineObject(L, (*item.objArr)[k].get());
                lua_rawseti(L, -2, static_cast<int>(k + 1));
            }
            lua_setfield(L, -2, "objArr");
        }
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

}  // namespace

// Reading bindObjs builds a new table each time, so changes to that table have no effect until it
// is assigned back, which runs SetBindObjsInfo just like the method of that name. closeAct can be
// set, or cleared with nil, but reads as nil. Call goes by the argument count: an explicit nil in
// third place still counts as a flag, unlike an omitted one. The click methods pass stack indexes
// 3 and 4, not values, so those arguments must stay in place until the call.
void BindLuaBehaviour(LuaState& state) {
    lua_State* L0 = state.L();
    BindClass<LuaBehaviour, Engine::Component>(L0, "ZenthoBind.LuaBehaviour")
        .Property("luaFile", ZFN(Push(L, Lb(L).luaFile); return 1;),
                  ZFN(Lb(L).luaFile = CheckString(L, 2); return 0;))
        .Property("bindObjs", ZFN(return PushBindItems(L, Lb(L).bindObjs);),
                  ZFN(Lb(L).SetBindObjsInfo(BindItems(L, 2)); return 0;))
        .Property("singleton", ZFN(Push(L, Lb(L).singleton); return 1;),
                  ZFN(Lb(L).singleton = ToBool(L, 2); return 0;))
        .Property("instantiate", ZFN(Push(L, Lb(L).instantiate); return 1;),
                  ZFN(Lb(L).instantiate = ToBool(L, 2); return 0;))
        .Property("LogStr", ZFN(Push(L, Lb(L).LogStr); return 1;),
                  ZFN(Lb(L).LogStr = OptString(L, 2); return 0;))
        .Property("LogTf", ZFN(PushObject(L, Lb(L).LogTf.get()); return 1;),
                  ZFN(Lb(L).LogTf = CheckOpt<Engine::Transform>(L, 2); return 0;))
        .Property("closeAct", ZFN((void)Lb(L); lua_pushnil(L); return 1;),
                  ZFN(auto& lb = Lb(L); if (lua_isnil(L, 2)) lb.closeAct = {};
                      else lb.closeAct = MakeDelegate<void()>(*LuaState::From(L), 2); return 0;))
        .Property("tb", ZFN(Lb(L).PushSelf(L); return 1;))
        .Method("GetSelf", ZFN(Lb(L).PushSelf(L); return 1;))
        .Method("SetLuaFile", ZFN(Lb(L).SetLuaFile(CheckString(L, 2)); return 0;))
        .Method("SetBindObjsInfo", ZFN(Lb(L).SetBindObjsInfo(BindItems(L, 2)); return 0;))
        .Method("OnAwake", ZFN(Lb(L).OnAwake(); return 0;))
        .Method("bindAsSubItem", ZFN(luaL_checktype(L, 2, LUA_TTABLE); Lb(L).bindAsSubItem(2); return 0;))
        .Method("CallMethod",
                ZFN(return PushResults(L, Lb(L).CallMethod(CheckString(L, 2), ArgsTable(L, 3)));))
        .Method("CacheCallMethod",
                ZFN(return PushResults(L, Lb(L).CacheCallMethod(CheckString(L, 2), ArgsTable(L, 3)));))
        .Method("Call",
                ZFN(auto& lb = Lb(L); if (lua_gettop(L) >= 3) lb.Call(CheckString(L, 2), ToBool(L, 3));
                    else lb.Call(CheckString(L, 2)); return 0;))
        .Method("AddClick",
                ZFN(luaL_checktype(L, 3, LUA_TFUNCTION); Lb(L).AddClick(ObjectArg(L, 2), 3, 4); return 0;))
        .Method("AddClick2",
                ZFN(luaL_checktype(L, 3, LUA_TFUNCTION); Lb(L).AddClick2(ObjectArg(L, 2), 3, 4); return 0;))
        .Method("AddSelfClick", ZFN(luaL_checktype(L, 3, LUA_TFUNCTION);
                                    Lb(L).AddSelfClick(ObjectArg(L, 2), 3, 4); return 0;))
        .Method("AddSpecialDesc", ZFN(Lb(L).AddSpecialDesc(ObjectArg(L, 2), OptString(L, 3)); return 0;))
        .Method("ClearClick", ZFN(Lb(L).ClearClick(); return 0;))
        .Method("SetCloseBt", ZFN(Lb(L).SetCloseBt(*Check<Engine::Button>(L, 2)); return 0;))
        .Method("OnClose", ZFN(Lb(L).OnClose(); return 0;))
        .Method("OnInit", ZFN(Lb(L).OnInit(ToKeptAny(*LuaState::From(L), 2), OptString(L, 3)); return 0;))
        .Method("GetGameObject", ZFN(PushObject(L, Lb(L).GetGameObject(CheckString(L, 2))); return 1;));

    RegisterDynamicType<LuaBehaviour>();
}

}  // namespace ZenthoLua
