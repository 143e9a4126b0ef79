/*
 * Keeps one process-wide table pairing Lua module names with their open functions, and supplies
 * the pb stub and the small protobuf_c module. The table starts from the built-in list; an opener
 * can be swapped by name, but entries are not added, removed or reordered. Readers get a copy
 * taken under the lock, so a later swap does not reach a list already handed out.
 */
#include "bind/Modules.h"

#include <mutex>

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
}

namespace ZenthoBind {
namespace {

std::vector<ModuleOpener> Defaults() {
    return {
        {"pb", &OpenPbStub},
        {"protobuf_c", &OpenProtobufC},
        {"lpeg", &luaopen_lpeg},
        {"cjson", &luaopen_cjson},
        {"cjson.safe", &luaopen_cjson_safe},
        {"bit", &luaopen_bit},
        {"socket.core", &luaopen_socket_core},
        {"lsqlite3", &OpenLsqlite3},
        {"pdb", &OpenPdb},
    };
}

// Function-local statics are built on first use, so calls made during static initialisation find
// the lock and table ready.
std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}
// Hands out the shared table itself: hold RegistryLock while using the reference.
std::vector<ModuleOpener>& Registry() {
    static std::vector<ModuleOpener> r = Defaults();
    return r;
}

int PbNoCatalogue(lua_State* L) {
    lua_pushnil(L);
    lua_pushliteral(L, "pb: no catalogue loaded");
    return 2;
}
int PbFalse(lua_State* L) {
    lua_pushboolean(L, 0);
    return 1;
}

}  // namespace

std::vector<ModuleOpener> ModuleOpeners() {
    std::lock_guard lock(RegistryLock());
    return Registry();
}

bool SetModuleOpener(std::string_view name, lua_CFunction open) {
    if (!open) return false;
    std::lock_guard lock(RegistryLock());
    for (auto& m : Registry()) {
        if (m.name == name) {
            m.open = open;
            return true;
        }
    }
    return false;
}

void ResetModuleOpeners() {
    std::lock_guard lock(RegistryLock());
    Registry() = Defaults();
}

// Until the protocol layer installs the catalogue codec, pb loads, knows no message type and answers every
// encode or decode with (nil, reason).
int OpenPbStub(lua_State* L) {
    static const luaL_Reg kStub[] = {{"encode", PbNoCatalogue},
                                     {"decode", PbNoCatalogue},
                                     {"has_catalogue", PbFalse},
                                     {"has", PbFalse},
                                     {nullptr, nullptr}};
    lua_newtable(L);
    // A null library name makes luaL_register fill the table on top of the stack.
    luaL_register(L, nullptr, kStub);
    // lua_setglobal pops its value, so the duplicate becomes the global and the original remains
    // to be returned.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "pb");
    return 1;
}

// Nothing in the client asks more of protobuf_c than being present.
int OpenProtobufC(lua_State* L) {
    lua_newtable(L);
    lua_pushliteral(L, "zentho-1");
    lua_setfield(L, -2, "_VERSION");
    return 1;
}

}  // namespace ZenthoBind
