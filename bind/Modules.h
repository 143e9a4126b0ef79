#pragma once
// The registry of the Lua state's C modules, by Lua module name, in the order the host opens them:
// "pb", "protobuf_c", "lpeg", "cjson", "cjson.safe", "bit", "socket.core", "lsqlite3", "pdb".
// Debian's cjson, lpeg and socket.core and LuaJIT's bit are linked as they are; protobuf_c, lsqlite3 and
// pdb are ours. "pb" defaults to a stub that loads and reports no catalogue.
//
// Hook for higher layers: call SetModuleOpener before the Lua state opens its modules, e.g. the protocol
// layer's catalogue codec: `ZenthoBind::SetModuleOpener("pb", &OpenCataloguePb);`. An opener is a
// lua_CFunction called once with the module name as its argument; the value it returns (if any) becomes
// package.loaded[name].

#include <string>
#include <string_view>
#include <vector>

#include "bind/Lua.h"

namespace ZenthoBind {

struct ModuleOpener {
    std::string name;
    lua_CFunction open = nullptr;
};

// A copy of the registry in open order.
std::vector<ModuleOpener> ModuleOpeners();
// Replaces the opener of one of the nine modules; false (and no change) for any other name or a null opener.
bool SetModuleOpener(std::string_view name, lua_CFunction open);
// Back to the built-in openers (tests).
void ResetModuleOpeners();

// Our own modules.
int OpenPbStub(lua_State* L);
int OpenProtobufC(lua_State* L);
int OpenLsqlite3(lua_State* L);
int OpenPdb(lua_State* L);

}  // namespace ZenthoBind
