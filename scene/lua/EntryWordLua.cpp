// Lua binding of the keyword tree Zentho.game.EntryWordTool.

#include "runtime/lua/BindingHelpers.h"
#include "scene/EntryWordTool.h"
#include "scene/lua/SceneLua.h"

namespace Zentho::scene {

void BindEntryWordTool(lua_State* L0);

namespace {

using namespace ZenthoBind;
using game::EntryWordTool;

// Null ids become nil, while an empty list becomes an empty table, so scripts can tell "no result"
// from "a result without ids".
int PushIds(lua_State* L, const std::vector<int>* ids) {
    if (!ids) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, static_cast<int>(ids->size()), 0);
    for (std::size_t i = 0; i < ids->size(); ++i) {
        lua_pushinteger(L, (*ids)[i]);
        // Lua lists start at 1, so ids {7, 9} arrive as t[1] = 7 and t[2] = 9. The table lies just
        // below the pushed value, hence -2.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

EntryWordTool& Self(lua_State* L) {
    return *Check<EntryWordTool>(L, 1);
}

}  // namespace

// Instance pushes a reference to the shared tree, whereas New hands Lua a separate tree of its
// own. The search methods copy their text into a local string first, so the view passed on stays
// valid through the call; SearchStack's result likewise lives in a local until PushIds has copied
// it.
void BindEntryWordTool(lua_State* L0) {
    BindClass<EntryWordTool>(L0, "Zentho.game.EntryWordTool")
        .StaticProperty("Instance", ZFN(PushRef(L, &EntryWordTool::Instance()); return 1;))
        .Static("New", ZFN(PushOwned(L, std::make_unique<EntryWordTool>()); return 1;))
        .Method("InitData", ZFN(Self(L).InitData(); return 0;))
        .Method("AddOneEntry",
                ZFN(EntryWordTool& t = Self(L); std::string key = CheckString(L, 2); t.AddOneEntry(
                    std::string_view(key), CheckInt(L, 3), ZenthoLua::detail::KeptFloat(L, 4, nullptr));
                    return 0;))
        .Method("Search", ZFN(EntryWordTool& t = Self(L); std::string s = OptString(L, 2);
                              return PushIds(L, t.Search(std::string_view(s)));))
        .Method("SearchStack",
                ZFN(EntryWordTool& t = Self(L); std::string s = OptString(L, 2);
                    auto ids = t.SearchStack(std::string_view(s)); return PushIds(L, ids ? &*ids : nullptr);))
        .Method("isFirstKey", ZFN(EntryWordTool& t = Self(L); std::string s = OptString(L, 2);
                                  Push(L, t.isFirstKey(std::string_view(s))); return 1;));
}

}  // namespace Zentho::scene
