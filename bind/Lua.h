#pragma once
// The LuaJIT C API (Lua 5.1 interface), included once for the whole client.

#include <lua.hpp>
