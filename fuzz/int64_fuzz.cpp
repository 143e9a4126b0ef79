// The 64-bit integer texts scripts hand over: the input splits at its first NUL into the two operands. A bad
// operand throws invalid_argument or out_of_range; a result is always a text that parses again.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "runtime/lua/LuaInt64Tool.h"

using ZenthoLua::LuaInt64Tool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = all.find('\0');
    const std::string l = all.substr(0, cut);
    const std::string r = cut == std::string::npos ? std::string("7") : all.substr(cut + 1);
    const int32_t small = size >= 4 ? static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                           static_cast<uint32_t>(data[3]) << 24)
                                    : 0;
    for (const LuaInt64Tool::Operand& op : {LuaInt64Tool::Operand(r), LuaInt64Tool::Operand(small)}) {
        try {
            (void)LuaInt64Tool::CompareLess(l, op);
            (void)LuaInt64Tool::CompareLessEqu(l, op);
            (void)LuaInt64Tool::CompareEqu(l, op);
            (void)LuaInt64Tool::CompareMore(l, op);
            (void)LuaInt64Tool::CompareMoreEqu(l, op);
            for (const std::string& s : {LuaInt64Tool::Add(l, op), LuaInt64Tool::Sub(l, op),
                                         LuaInt64Tool::Multi(l, op), LuaInt64Tool::Mod(l, op)})
                (void)LuaInt64Tool::Parse(s);
            (void)LuaInt64Tool::Div(l, op);
        } catch (const std::invalid_argument&) {
        } catch (const std::out_of_range&) {
        }
    }
    return 0;
}
