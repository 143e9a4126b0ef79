/*
 * Converts between Lua tables and catalogue records for the functions of the `pb` module. Encoding
 * resolves the record type from the leading arguments, fills a Record from the table and
 * serialises it; decoding parses the body and builds a table from the record. Both conversions
 * walk the field descriptors and recurse into sub-records, each level keeping its own stack
 * balance. Failures in encode and decode travel as exceptions to one guard that turns them into
 * nil and a message, while the name and key lookups simply answer nil.
 */
#include "proto/core/LuaPb.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "bind/Lua.h"
#include "bind/Modules.h"
#include "proto/codec/Codec.h"
#include "proto/core/CommandFactory.h"

namespace Zentho::proto {
namespace {

// Reserved key, exempt from the field-name check, that carries a record's unknown-field bytes in
// both directions.
constexpr const char* kUnknownKey = "__unknown";
// Integers above 2^53 lose digits as Lua numbers; they travel as decimal strings instead.
constexpr uint64_t kMaxExactNumber = uint64_t{1} << 53;

// Errors stay C++ exceptions inside the module and become (nil, message) at the Lua boundary, so no
// lua_error ever unwinds across C++ frames.
struct PbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Builds the position shown in error messages: `b` at the top level, `a.b` below it; list items
// add a 1-based index, as in `a.b[2]`.
std::string Path(const std::string& at, const FieldDesc& f) {
    return at.empty() ? f.name : at + "." + f.name;
}

// Returns the 64 bits handed to the record for any number kind. An Int32 of -1 is sign-extended to
// 0xFFFFFFFFFFFFFFFF, which PushNumber narrows back to -1.
uint64_t ToNumber(lua_State* L, int idx, const FieldDesc& f, const std::string& at) {
    const int t = lua_type(L, idx);
    if (t == LUA_TNUMBER) {
        const double d = lua_tonumber(L, idx);
        // NaN, infinities and fractions are refused before any cast, because converting a double
        // outside the target's range is undefined.
        if (!std::isfinite(d) || d != std::floor(d)) throw PbError(at + ": not an integer");
        if (f.kind == FieldKind::Int32) {
            if (d < -2147483648.0 || d > 2147483647.0) throw PbError(at + ": outside int32");
            return static_cast<uint64_t>(static_cast<int64_t>(d));
        }
        if (d < 0) throw PbError(at + ": negative value for an unsigned field");
        if (f.kind == FieldKind::UInt32 && d > 4294967295.0) throw PbError(at + ": outside uint32");
        // 2^64 is itself a double, so the test must be `>=`: the next double below it still fits
        // the cast.
        if (d >= 18446744073709551616.0) throw PbError(at + ": outside uint64");
        return static_cast<uint64_t>(d);
    }
    // Strings are taken for UInt64 alone, matching what PushNumber produces for large values.
    if (t == LUA_TSTRING && f.kind == FieldKind::UInt64) {
        size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        uint64_t v = 0;
        auto [end, ec] = std::from_chars(s, s + len, v);
        // Parsing stops at the first non-digit, so "12x" leaves `end` short of the string's end
        // and is refused; a value above 2^64 - 1 sets `ec`.
        if (ec != std::errc() || end != s + len || len == 0) throw PbError(at + ": not a decimal uint64");
        return v;
    }
    throw PbError(at + ": expected a number, got " + lua_typename(L, t));
}

// The view points into Lua's own string, so callers must consume it before popping the value. The
// exact type test also keeps numbers out, which lua_tolstring would convert in place.
std::string_view ToBytes(lua_State* L, int idx, const std::string& at) {
    if (lua_type(L, idx) != LUA_TSTRING)
        throw PbError(at + ": expected a string, got " + luaL_typename(L, idx));
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return {s, len};
}

void FromTable(lua_State* L, int idx, Record& r, const std::string& at, int depth);

void CheckTable(lua_State* L, int idx, const std::string& at) {
    if (!lua_istable(L, idx))
        throw PbError((at.empty() ? "record" : at) + ": expected a table, got " + luaL_typename(L, idx));
}

// Checks every key first, then reads by descriptor, so the order of keys in the table has no
// effect. A normal return leaves the stack as it was found; a throw may leave values behind, which
// Lua discards when the C function returns.
void FromTable(lua_State* L, int idx, Record& r, const std::string& at, int depth) {
    // The outermost record is depth 0. The limit also ends the recursion for a table that contains
    // itself.
    if (depth > kMaxDepth) throw PbError(at + ": records nested too deep");
    // Each level keeps values on the stack while the next one runs, so every level reserves its
    // own room.
    if (!lua_checkstack(L, 8)) throw PbError("Lua stack exhausted");
    // A relative index would point elsewhere after the next push, so it becomes absolute: with 5
    // values on the stack, -1 turns into 5.
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    CheckTable(L, idx, at);
    const MessageDesc& d = r.desc();
    // A key that names no field is refused: a misspelt field would otherwise vanish silently.
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        // Drops the value and leaves the key on top, where the next lua_next call needs it.
        lua_pop(L, 1);
        // The type is tested before lua_tostring, which would turn a numeric key into a string in
        // place and upset the traversal.
        if (lua_type(L, -1) != LUA_TSTRING) {
            lua_pop(L, 1);
            throw PbError((at.empty() ? std::string(d.name) : at) + ": keys must be field names");
        }
        const char* key = lua_tostring(L, -1);
        if (!d.findField(key) && std::string_view(key) != kUnknownKey) {
            std::string msg = (at.empty() ? std::string(d.name) : at) + ": no field named " + key;
            lua_pop(L, 1);
            throw PbError(msg);
        }
    }
    for (const FieldDesc& f : d.fieldList()) {
        lua_getfield(L, idx, f.name);
        const int v = lua_gettop(L);
        const std::string where = Path(at, f);
        // No setter runs for a nil field, so the record keeps the state it was created with.
        if (lua_isnil(L, v)) {
            lua_pop(L, 1);
            continue;
        }
        if (!f.repeated) {
            switch (f.kind) {
                case FieldKind::UInt32:
                case FieldKind::UInt64:
                case FieldKind::Int32:
                    r.setNumber(f, ToNumber(L, v, f, where));
                    break;
                case FieldKind::String:
                    r.setString(f, ToBytes(L, v, where));
                    break;
                case FieldKind::Bytes:
                    r.setBytes(f, ToBytes(L, v, where));
                    break;
                case FieldKind::Message:
                    // An empty table still reaches mutableRecord, unlike nil, so the two are not
                    // interchangeable.
                    FromTable(L, v, r.mutableRecord(f), where, depth + 1);
                    break;
            }
        } else {
            CheckTable(L, v, where);
            const size_t n = lua_objlen(L, v);
            for (size_t i = 1; i <= n; ++i) {
                // A hole inside the counted length reads as nil and fails the type check, so a
                // list is never silently shortened there.
                lua_rawgeti(L, v, static_cast<int>(i));
                const std::string item = where + "[" + std::to_string(i) + "]";
                if (f.kind == FieldKind::Message)
                    FromTable(L, -1, r.addRecord(f), item, depth + 1);
                else
                    r.mutableNumbers(f).push_back(ToNumber(L, -1, f, item));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_getfield(L, idx, kUnknownKey);
    if (!lua_isnil(L, -1)) r.mutableUnknownFields().assign(ToBytes(L, -1, at + "." + kUnknownKey));
    lua_pop(L, 1);
}

// 2^53 itself still goes out as a number; 9007199254740993, one more, goes out as a string of
// digits.
void PushNumber(lua_State* L, const FieldDesc& f, uint64_t v) {
    if (f.kind == FieldKind::Int32)
        lua_pushnumber(L, static_cast<double>(static_cast<int32_t>(v)));
    else if (v > kMaxExactNumber)
        lua_pushstring(L, std::to_string(v).c_str());
    else
        lua_pushnumber(L, static_cast<double>(v));
}

// Leaves one new table on the stack. Each value is built on top of it and then stored, which is
// why the parent is at -2.
void ToTable(lua_State* L, const Record& r) {
    if (!lua_checkstack(L, 8)) throw PbError("Lua stack exhausted");
    const MessageDesc& d = r.desc();
    lua_createtable(L, 0, static_cast<int>(d.fieldCount));
    for (const FieldDesc& f : d.fieldList()) {
        // Lists are stored even when empty, so a script can take the length of any repeated field
        // without testing for nil.
        if (f.repeated) {
            if (f.kind == FieldKind::Message) {
                const auto& items = r.getRecords(f);
                lua_createtable(L, static_cast<int>(items.size()), 0);
                for (size_t i = 0; i < items.size(); ++i) {
                    ToTable(L, items[i]);
                    lua_rawseti(L, -2, static_cast<int>(i + 1));
                }
            } else {
                const auto& items = r.getNumbers(f);
                lua_createtable(L, static_cast<int>(items.size()), 0);
                for (size_t i = 0; i < items.size(); ++i) {
                    PushNumber(L, f, items[i]);
                    lua_rawseti(L, -2, static_cast<int>(i + 1));
                }
            }
            lua_setfield(L, -2, f.name);
            continue;
        }
        switch (f.kind) {
            case FieldKind::UInt32:
            case FieldKind::UInt64:
            case FieldKind::Int32:
                PushNumber(L, f, r.getNumber(f));
                break;
            case FieldKind::String: {
                const std::string& s = r.getString(f);
                lua_pushlstring(L, s.data(), s.size());
                break;
            }
            case FieldKind::Bytes: {
                const std::string* b = r.getBytes(f);
                // `continue` moves on to the next field, past the lua_setfield below; nothing has
                // been pushed yet, so the stack stays balanced.
                if (!b) continue;
                lua_pushlstring(L, b->data(), b->size());
                break;
            }
            case FieldKind::Message: {
                const Record* sub = r.getRecord(f);
                if (!sub) continue;
                ToTable(L, *sub);
                break;
            }
        }
        lua_setfield(L, -2, f.name);
    }
    if (!r.unknownFields().empty()) {
        lua_pushlstring(L, r.unknownFields().data(), r.unknownFields().size());
        lua_setfield(L, -2, kUnknownKey);
    }
}

// The record type named by the arguments from `idx` on: a name, or byCmd and byParam. Sets `next` to the
// argument after them.
const MessageDesc& Resolve(lua_State* L, int idx, int& next) {
    // lua_type is used because lua_isstring also accepts numbers, and a byCmd would then be taken
    // for a name.
    if (lua_type(L, idx) == LUA_TSTRING) {
        const char* name = lua_tostring(L, idx);
        const MessageDesc* d = FindMessage(name);
        if (!d) throw PbError(std::string("pb: no record named ") + name);
        next = idx + 1;
        return *d;
    }
    if (lua_type(L, idx) == LUA_TNUMBER && lua_type(L, idx + 1) == LUA_TNUMBER) {
        const double c = lua_tonumber(L, idx), p = lua_tonumber(L, idx + 1);
        const MessageDesc* d = nullptr;
        // The bounds come before the casts, and NaN fails them too; such arguments leave `d` null.
        if (c >= 0 && p >= 0 && c < 4294967296.0 && p < 4294967296.0)
            d = Cmd::CommandFactory::getType(static_cast<uint32_t>(c), static_cast<uint32_t>(p));
        if (!d)
            throw PbError("pb: no message registered under (" + std::to_string(static_cast<long long>(c)) +
                          ", " + std::to_string(static_cast<long long>(p)) + ")");
        next = idx + 2;
        return *d;
    }
    throw PbError("pb: expected a record name or byCmd, byParam");
}

// Runs `body` and passes on its count of results. The message is copied because the exception ends
// with its handler, and the pushes follow outside it. Returning 2 makes Lua take just the top two
// values, whatever an abandoned walk left beneath them.
template <typename F>
int Guarded(lua_State* L, F&& body) {
    std::string error;
    try {
        return body();
    } catch (const std::exception& e) {
        error = e.what();
    }
    lua_pushnil(L);
    lua_pushlstring(L, error.data(), error.size());
    return 2;
}

int PbEncode(lua_State* L) {
    return Guarded(L, [L] {
        int next = 0;
        const MessageDesc& d = Resolve(L, 1, next);
        Record r(d);
        // A missing or nil table encodes a record with no field set.
        if (!lua_isnoneornil(L, next)) FromTable(L, next, r, "", 0);
        const std::string body = Encode(r);
        lua_pushlstring(L, body.data(), body.size());
        return 1;
    });
}

int PbDecode(lua_State* L) {
    return Guarded(L, [L] {
        int next = 0;
        const MessageDesc& d = Resolve(L, 1, next);
        std::string_view body;
        // A missing or nil body is decoded as an empty one.
        if (!lua_isnoneornil(L, next)) body = ToBytes(L, next, "body");
        DecodeError err = DecodeError::None;
        auto r = Decode(d, body, &err);
        if (!r) throw PbError(std::string("pb: cannot decode ") + d.name + ": " + ToString(err));
        ToTable(L, *r);
        return 1;
    });
}

int PbName(lua_State* L) {
    const double c = lua_tonumber(L, 1), p = lua_tonumber(L, 2);
    const MessageDesc* d = nullptr;
    // lua_tonumber gives 0 for values that are not numbers, so without the type tests a call with
    // no arguments would look up key 0.
    if (lua_type(L, 1) == LUA_TNUMBER && lua_type(L, 2) == LUA_TNUMBER && c >= 0 && p >= 0 &&
        c < 4294967296.0 && p < 4294967296.0)
        d = Cmd::CommandFactory::getType(static_cast<uint32_t>(c), static_cast<uint32_t>(p));
    if (d)
        lua_pushstring(L, d->name);
    else
        lua_pushnil(L);
    return 1;
}

int PbKey(lua_State* L) {
    const MessageDesc* d = lua_type(L, 1) == LUA_TSTRING ? FindMessage(lua_tostring(L, 1)) : nullptr;
    // Structures can be found by name but have no key, so they give nil just as unknown names do.
    if (!d || !d->registered()) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, d->type());
    lua_pushnumber(L, d->subtype());
    return 2;
}

// Leaves a table of sets on the stack for luaopen_pb. Each set's table is made when its first
// constant appears, so a set's constants need not be adjacent.
void PushValues(lua_State* L) {
    lua_newtable(L);
    for (const ValueConst& v : Catalogue().values) {
        lua_getfield(L, -1, v.set);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            // The copy is stored in the outer table while the original stays on top, so both paths
            // reach the next push with the set's table at -1.
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, v.set);
        }
        lua_pushnumber(L, v.value);
        lua_setfield(L, -2, v.name);
        lua_pop(L, 1);
    }
}

}  // namespace

void InstallLuaPb() {
    ZenthoBind::SetModuleOpener("pb", &luaopen_pb);
}

}  // namespace Zentho::proto

extern "C" int luaopen_pb(lua_State* L) {
    static const luaL_Reg kFunctions[] = {{"encode", &Zentho::proto::PbEncode},
                                          {"decode", &Zentho::proto::PbDecode},
                                          {"name", &Zentho::proto::PbName},
                                          {"key", &Zentho::proto::PbKey},
                                          {nullptr, nullptr}};
    // luaL_register leaves the module table on the stack, so it is at -2 once the values table is
    // pushed.
    luaL_register(L, "pb", kFunctions);
    Zentho::proto::PushValues(L);
    lua_setfield(L, -2, "values");
    return 1;
}
