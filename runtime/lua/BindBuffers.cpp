// Lua bindings of the byte buffers: ZenthoBind.ByteBuffer and BitStream (with LuaHelper.GetByteStream, the
// stream over an asset's bytes).

#include "foundation/BitStream.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/ByteBuffer.h"
#include "runtime/lua/LuaInt64Tool.h"
#include "runtime/lua/LuaUtil.h"

namespace ZenthoLua {

using namespace ZenthoBind;

namespace {

// Lua strings or tables of byte values.
std::vector<std::uint8_t> BytesArg(lua_State* L, int idx) {
    // Tests the actual type, so a Lua number is not taken as its decimal text; it falls through to
    // the table check and raises an error.
    if (lua_type(L, idx) == LUA_TSTRING) return CheckBytes(L, idx);
    luaL_checktype(L, idx, LUA_TTABLE);
    std::vector<std::uint8_t> out;
    // Reads from index 1 to the first nil, so {1, 2, nil, 4} yields two bytes and an empty table
    // yields none. Raw access bypasses metamethods, and each pass pops what it pushed to keep the
    // stack level.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, idx, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        const lua_Number v = lua_tonumber(L, -1);
        // The type test rejects numeric strings such as "12", which lua_tonumber would convert.
        // The range is written negated so that NaN fails it as well. Fractions pass and the cast
        // below truncates them: 255.9 becomes 255 and -0.5 becomes 0, both of which fit a byte.
        if (lua_type(L, -1) != LUA_TNUMBER || !(v > -1 && v < 256))
            luaL_error(L, "bad argument #%d (byte %d is not a number in 0..255)", idx, i);
        out.push_back(static_cast<std::uint8_t>(v));
        lua_pop(L, 1);
    }
    return out;
}

std::int64_t LongArg(lua_State* L, int idx) {
    // Text carries the values a double cannot: 9007199254740993 (2^53 + 1) would round to
    // 9007199254740992 as a double, but arrives whole as a string.
    if (lua_type(L, idx) == LUA_TSTRING) return LuaInt64Tool::Parse(CheckString(L, idx));
    return CheckIntegral<std::int64_t>(L, idx);
}

ByteBuffer& Buf(lua_State* L) {
    auto* b = To<ByteBuffer>(L, 1);
    // luaL_error does not return, so the dereference below is reached only with a live object.
    if (!b) luaL_error(L, "ByteBuffer is closed or missing");
    return *b;
}

}  // namespace

// Registers the class under its full name and a short alias. Each ZFN body returns how many
// results it left on the Lua stack: 0 for writes, 1 for reads. WriteBytes and New accept a string
// or a table of numbers through BytesArg, while WriteBuffer goes straight to CheckBytes. ReadBytes
// and ReadBuffer make the same read and differ only in the form given to Lua. Close must come
// before ReleaseBox, because Buf needs the object still in its box.
void BindByteBuffer(LuaState& state) {
    lua_State* L0 = state.L();
    BindClass<ByteBuffer>(L0, "ZenthoBind.ByteBuffer")
        .Static("New", ZFN(if (lua_isnoneornil(L, 1)) PushOwned(L, std::make_unique<ByteBuffer>());
                           else PushOwned(L, std::make_unique<ByteBuffer>(BytesArg(L, 1))); return 1;))
        .Method("WriteByte", ZFN(Buf(L).WriteByte(CheckIntegral<std::uint8_t>(L, 2)); return 0;))
        .Method("WriteShort", ZFN(Buf(L).WriteShort(CheckIntegral<std::uint16_t>(L, 2)); return 0;))
        .Method("WriteInt", ZFN(Buf(L).WriteInt(CheckIntegral<std::int32_t>(L, 2)); return 0;))
        .Method("WriteLong", ZFN(Buf(L).WriteLong(LongArg(L, 2)); return 0;))
        .Method("WriteFloat", ZFN(Buf(L).WriteFloat(CheckFloat(L, 2)); return 0;))
        .Method("WriteDouble", ZFN(Buf(L).WriteDouble(CheckNumber(L, 2)); return 0;))
        .Method("WriteString", ZFN(Buf(L).WriteString(CheckString(L, 2)); return 0;))
        .Method("WriteBytes", ZFN(Buf(L).WriteBytes(BytesArg(L, 2)); return 0;))
        .Method("WriteBuffer", ZFN(Buf(L).WriteBytes(CheckBytes(L, 2)); return 0;))
        .Method("ReadByte", ZFN(Push(L, Buf(L).ReadByte()); return 1;))
        .Method("ReadShort", ZFN(Push(L, Buf(L).ReadShort()); return 1;))
        .Method("ReadInt", ZFN(Push(L, Buf(L).ReadInt()); return 1;))
        .Method("ReadLong", ZFN(Push(L, Buf(L).ReadLong()); return 1;))
        .Method("ReadFloat", ZFN(Push(L, Buf(L).ReadFloat()); return 1;))
        .Method("ReadDouble", ZFN(Push(L, Buf(L).ReadDouble()); return 1;))
        .Method("ReadString", ZFN(Push(L, Buf(L).ReadString()); return 1;))
        .Method("ReadBytes",
                ZFN(auto b = Buf(L).ReadBytes(); lua_createtable(L, static_cast<int>(b.size()), 0);
                    for (std::size_t i = 0; i < b.size(); ++i) {
                        lua_pushnumber(L, b[i]);
                        // Lua arrays start at 1, so b[0] lands in t[1]. The call pops the number
                        // just pushed, leaving the table on top as the single result, empty when
                        // nothing was read.
                        lua_rawseti(L, -2, static_cast<int>(i + 1));
                    } return 1;))
        .Method("ReadBuffer", ZFN(Push(L, Buf(L).ReadBytes()); return 1;))
        .Method("ToBytes", ZFN(Push(L, Buf(L).ToBytes()); return 1;))
        .Method("Flush", ZFN(Buf(L).Flush(); return 0;))
        .Method("Close", ZFN(Buf(L).Close(); ReleaseBox(L, 1); return 0;))
        .Alias("ByteBuffer");
}

void BindBitStream(LuaState& state) {
    // Byte arguments here go straight to CheckBytes, without the table branch of BytesArg. New
    // fills the stream before PushOwned hands its ownership to Lua, and without an argument it
    // pushes a stream on which SetBytes was never called.
    BindClass<BitStream>(state.L(), "BitStream")
        .Static("New", ZFN(auto s = std::make_unique<BitStream>();
                           if (!lua_isnoneornil(L, 1)) s->SetBytes(CheckBytes(L, 1));
                           PushOwned(L, std::move(s)); return 1;))
        .Method("WriteByte",
                ZFN(Check<BitStream>(L, 1)->WriteByte(CheckIntegral<std::uint8_t>(L, 2)); return 0;))
        .Method("WriteUShort",
                ZFN(Check<BitStream>(L, 1)->WriteUShort(CheckIntegral<std::uint16_t>(L, 2)); return 0;))
        .Method("WriteInt",
                ZFN(Check<BitStream>(L, 1)->WriteInt(CheckIntegral<std::int32_t>(L, 2)); return 0;))
        .Method("WriteString", ZFN(Check<BitStream>(L, 1)->WriteString(CheckString(L, 2)); return 0;))
        .Method("SetBytes", ZFN(Check<BitStream>(L, 1)->SetBytes(CheckBytes(L, 2)); return 0;))
        .Property("bytes", ZFN(Push(L, Check<BitStream>(L, 1)->bytes()); return 1;))
        .Method("EOF", ZFN(Push(L, Check<BitStream>(L, 1)->IsEOF()); return 1;))
        .Method("ReadByte", ZFN(Push(L, Check<BitStream>(L, 1)->ReadByte()); return 1;))
        .Method("ReadUShort", ZFN(Push(L, Check<BitStream>(L, 1)->ReadUShort()); return 1;))
        .Method("ReadInt", ZFN(Push(L, Check<BitStream>(L, 1)->ReadInt()); return 1;))
        .Method("ReadString", ZFN(Push(L, Check<BitStream>(L, 1)->ReadString()); return 1;));
    // LuaHelper.GetByteStream: a stream reading the asset's bytes from the start, or nil without bytes.
    PushTablePath(state.L(), "ZenthoLua.LuaHelper");
    lua_pushcfunction(state.L(), ZFN(auto bytes = LuaHelper::GetBytes(CheckString(L, 1), CheckString(L, 2));
                                     if (!bytes || bytes->empty()) {
                                         // An asset that exists but is empty gives nil just like a
                                         // missing one, so a script cannot tell the two apart.
                                         lua_pushnil(L);
                                         return 1;
                                     } auto s = std::make_unique<BitStream>();
                                     s->SetBytes(std::move(*bytes)); PushOwned(L, std::move(s)); return 1;));
    // The function is on top and the table below it, hence -2. Setting the field pops the
    // function, and the last pop removes the table, so the stack ends as it began.
    lua_setfield(state.L(), -2, "GetByteStream");
    lua_pop(state.L(), 1);
}

}  // namespace ZenthoLua
