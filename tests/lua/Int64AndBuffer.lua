-- 64-bit decimal strings and the byte buffer, exercised from Lua.
local T = LuaInt64Tool
assert(T.Add("9223372036854775807", 1) == "-9223372036854775808")
assert(T.Add("9223372036854775807", "1") == "-9223372036854775808")
assert(T.Mod("7", 0) == "7")
assert(T.Mod("-7", 2) == "-1")
assert(T.Mod("-9223372036854775808", -1) == "0")
assert(T.CompareLess("10", "9") == false)
assert(T.CompareMoreEqu("10", 10) == true)
assert(T.Div("1", 3) == "0.333333333333333")
assert(T.Div("5", "2") == "2.5")
assert(T.Multi("3037000500", "3037000500") == "-9223372036709301616")
assert(not pcall(T.Add, "12a", 1))
assert(not pcall(T.Add, "", 1))

local w = ByteBuffer.New()
w:WriteShort(258)
w:WriteFloat(1.0)
w:WriteString("")
local bytes = w:ToBytes()
assert(#bytes == 8)
local expect = { 2, 1, 63, 128, 0, 0, 0, 0 }
for i = 1, #expect do assert(bytes:byte(i) == expect[i], "byte " .. i) end

local r = ByteBuffer.New(string.char(3, 0, 97, 98, 99))
assert(r:ReadString() == "abc")
assert(not pcall(function() r:ReadByte() end))
assert(not pcall(function() r:WriteByte(1) end))
r:Close()
assert(not pcall(function() r:ReadByte() end))

local d = ByteBuffer.New()
d:WriteDouble(-2.5)
d:WriteLong("-2")
d:WriteInt(-1)
local back = ByteBuffer.New(d:ToBytes())
assert(back:ReadDouble() == -2.5)
assert(back:ReadLong() == -2)
assert(back:ReadInt() == -1)
int64_ok = true
