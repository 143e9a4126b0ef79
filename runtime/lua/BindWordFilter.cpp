// Lua binding of the word filter; every call comes from Lua.

#include "foundation/ByteArray.h"
#include "foundation/WordFilter.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zentho::game::wordfilter::WordFilter;
using Zentho::game::wordfilter::WordFilterCfg;

namespace {

// The object is at index 1 for properties and methods alike, so a new value or a method's
// arguments start at 2. The result refers to the bound filter itself, so the loadComplete and
// readComplete setters change its state directly.
WordFilter& Filter(lua_State* L) {
    return *Check<WordFilter>(L, 1);
}

// The shared owner of a dictionary handle pushed by `cfg`.
std::shared_ptr<WordFilterCfg> ShareOf(lua_State* L, int idx, WordFilterCfg* cfg) {
    // The caller has only a raw pointer; the box also reaches the shared_ptr that owns the
    // dictionary. A copy of that one joins the same count, while a new shared_ptr made from cfg
    // would delete the dictionary a second time.
    Box* box = ToBox(L, idx);
    // The static_cast is not checked at run time, so the holder must be exactly a
    // shared_ptr<WordFilterCfg>.
    if (box && box->holder && box->ptr == cfg)
        return *static_cast<std::shared_ptr<WordFilterCfg>*>(box->holder);
    // luaL_argerror raises the error and does not come back; the return after it only satisfies
    // the compiler.
    luaL_argerror(L, idx, "a dictionary read from WordFilter.cfg expected");
    return nullptr;
}

}  // namespace

// loadCfg asks ShareOf for an owner only when the dictionary is not null; otherwise the filter
// gets an empty pointer. `cfg` has no setter, so loadCfg is how a script hands one over.
void BindWordFilter(LuaState& state) {
    lua_State* L0 = state.L();
    // A dictionary reaches Lua only as a handle: read from `cfg`, handed back to `loadCfg`.
    BindClass<WordFilterCfg>(L0, "Zentho.game.wordfilter.WordFilterCfg");
    BindClass<WordFilter>(L0, "Zentho.game.wordfilter.WordFilter")
        .StaticProperty("Instance", ZFN(ZenthoBind::PushHandle(L, WordFilter::SharedInstance()); return 1;))
        .Static("Dispose", ZFN(WordFilter::Dispose(); return 0;))
        .Property("loadComplete", ZFN(Push(L, Filter(L).loadComplete); return 1;),
                  ZFN(Filter(L).loadComplete = ToBool(L, 2); return 0;))
        .Property("readComplete", ZFN(Push(L, Filter(L).readComplete); return 1;),
                  ZFN(Filter(L).readComplete = ToBool(L, 2); return 0;))
        .Property("cfg", ZFN(PushShared(L, Filter(L).cfg); return 1;))
        .Method("LoadDataPath", ZFN(Filter(L).LoadDataPath(CheckString(L, 2)); return 0;))
        // The inflated dictionary file as a byte string (scripts hold bytes as Lua strings).
        .Method(
            "LoadData",
            ZFN(Filter(L).LoadData(std::make_shared<Zentho::util::ByteArray>(CheckBytes(L, 2))); return 0;))
        .Method("loadCfg",
                ZFN(auto* cfg = CheckOpt<WordFilterCfg>(L, 2); std::shared_ptr<WordFilterCfg> shared;
                    if (cfg) shared = ShareOf(L, 2, cfg); Filter(L).loadCfg(shared); return 0;))
        .Method("Replace", ZFN(Push(L, Filter(L).Replace(CheckString(L, 2))); return 1;))
        .Method("contain", ZFN(Push(L, Filter(L).contain(CheckString(L, 2))); return 1;))
        .Method("replaceToRed",
                ZFN(std::string marked; bool found = Filter(L).replaceToRed(CheckString(L, 2), marked);
                    Push(L, found); Push(L, marked); return 2;))
        .Method("LoadDict", ZFN(luaL_checktype(L, 2, LUA_TTABLE); std::vector<std::string> words;
                                for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
                                    lua_rawgeti(L, 2, i);
                                    // An entry must be a string or a number; nil is an error. The
                                    // text is copied into words before the pop, after which Lua
                                    // may collect the original.
                                    words.emplace_back(luaL_checkstring(L, -1));
                                    lua_pop(L, 1);
                                } Filter(L)
                                    .LoadDict(words);
                                return 0;))
        .Method("Search", ZFN(auto hits = Filter(L).Search(CheckString(L, 2), CheckInt(L, 3));
                              lua_createtable(L, static_cast<int>(hits.size()), 0);
                              for (std::size_t i = 0; i < hits.size(); ++i) {
                                  lua_createtable(L, 0, 3);
                                  Push(L, hits[i].prop);
                                  // Takes the value off the top, so the hit's table is on top
                                  // again for the next field.
                                  lua_setfield(L, -2, "prop");
                                  Push(L, hits[i].len);
                                  lua_setfield(L, -2, "len");
                                  Push(L, hits[i].poff);
                                  lua_setfield(L, -2, "poff");
                                  // Moves the finished hit into the list below it. Lua lists start
                                  // at 1, so hits[0] becomes entry 1; no hits give an empty table,
                                  // not nil.
                                  lua_rawseti(L, -2, static_cast<int>(i + 1));
                              } return 1;))
        .Alias("WordFilter");
}

}  // namespace ZenthoLua
