// The "pdb" Lua module: the hook of the remote Lua debugger. A remote debugger lets outside code drive the
// client, so it is honoured only in developer builds; release builds report that the request was ignored.

#include "bind/LuaState.h"
#include "bind/Modules.h"
#include "bind/Stack.h"

namespace ZenthoBind {
namespace {

#ifdef ZENTHO_DEV_OPTIONS
constexpr bool kDevBuild = true;
#else
constexpr bool kDevBuild = false;
#endif

int PdbStart(lua_State* L) {
    std::string address = OptString(L, 1);
    if (!kDevBuild) {
        ReportError("pdb: remote debugger request ignored in a release build");
        lua_pushboolean(L, 0);
        return 1;
    }
    // Remember where the debugger should attach; the debugger itself is not part of the client.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushstring(L, address.c_str());
    lua_setfield(L, -2, "address");
    lua_pushboolean(L, 1);
    return 1;
}

}  // namespace

int OpenPdb(lua_State* L) {
    lua_newtable(L);
    lua_pushboolean(L, kDevBuild);
    lua_setfield(L, -2, "enabled");
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, PdbStart, 1);
    lua_setfield(L, -2, "start");
    return 1;
}

}  // namespace ZenthoBind
