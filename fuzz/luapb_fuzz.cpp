// Server bodies through `pb` as a script takes them: the first two bytes pick the command (group, id), the
// rest is its body. What decodes to a table is encoded again and that body decoded once more.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bind/Lua.h"
#include "proto/core/LuaPb.h"

namespace {

lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        lua_pushcfunction(s, &luaopen_pb);
        lua_pushstring(s, "pb");
        if (lua_pcall(s, 1, 1, 0) != 0) std::abort();
        lua_setglobal(s, "pb");
        const char* code = R"(
            return function(c, p, body)
                local ok, t = pcall(pb.decode, c, p, body)
                if not ok or type(t) ~= "table" then return end
                local ok2, again = pcall(pb.encode, c, p, t)
                if ok2 and type(again) == "string" then pcall(pb.decode, c, p, again) end
                pcall(pb.encode, pb.name(c, p) or "", t)
            end
        )";
        if (luaL_loadstring(s, code) != 0 || lua_pcall(s, 0, 1, 0) != 0) std::abort();
        lua_setglobal(s, "Probe");
        return s;
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    lua_State* L = State();
    lua_getglobal(L, "Probe");
    lua_pushnumber(L, data[0]);
    lua_pushnumber(L, data[1]);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 2), size - 2);
    if (lua_pcall(L, 3, 0, 0) != 0) lua_pop(L, 1);
    lua_settop(L, 0);
    return 0;
}
