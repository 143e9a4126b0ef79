#pragma once
// The argument list of bus events and relays: an array of boxed values. Numbers travel boxed as int32_t,
// float or double (Lua receives them as plain numbers), flags as bool, texts as std::string; anything else
// (commands, scene objects, textures) as whatever the sender boxed, usually a pointer or shared_ptr.

#include <any>
#include <vector>

using ObjectArray = std::vector<std::any>;
