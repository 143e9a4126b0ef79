// The `pb` Lua module: encode a Lua table into a body and decode a body into a Lua table, by message name
// or by key, with the codec's defaults, presence and unknown-field rules.
//   pb.encode(nameOrByCmd, [byParam,] table) -> body string            | nil, error
//   pb.decode(nameOrByCmd, [byParam,] body)  -> table                  | nil, error
//   pb.name(byCmd, byParam) -> registered name or nil;  pb.key(name) -> byCmd, byParam or nil
//   pb.values[set][constant] -> value-set constant
// Tables: numbers as Lua numbers (uint64 above 2^53 as decimal strings, accepted back as strings),
// strings and bytes as Lua strings, sub-records as tables, lists as arrays; absent sub-records and byte
// strings are nil; unknown fields ride in the key "__unknown" (a raw byte string).
#pragma once

struct lua_State;

extern "C" int luaopen_pb(lua_State* L);

namespace Zentho::proto {
// Installs luaopen_pb as the `pb` module opener of the binding layer, replacing its stub.
void InstallLuaPb();
}  // namespace Zentho::proto
