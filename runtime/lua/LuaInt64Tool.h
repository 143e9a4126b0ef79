#pragma once
// 64-bit integers for Lua as decimal strings: each operation parses its string operands as signed 64-bit
// integers, computes with two's-complement wrap-around and answers a bool or a decimal string. The right
// operand is a string or a 32-bit integer. A bad operand throws std::invalid_argument / std::out_of_range.

#include <cstdint>
#include <string>
#include <variant>

namespace ZenthoLua {

class LuaInt64Tool {
  public:
    using Operand = std::variant<std::string, std::int32_t>;

    static std::int64_t Parse(const std::string& text);
    static bool CompareLess(const std::string& l, const Operand& r);
    static bool CompareLessEqu(const std::string& l, const Operand& r);
    static bool CompareEqu(const std::string& l, const Operand& r);
    static bool CompareMore(const std::string& l, const Operand& r);
    static bool CompareMoreEqu(const std::string& l, const Operand& r);
    static std::string Add(const std::string& l, const Operand& r);
    static std::string Sub(const std::string& l, const Operand& r);
    static std::string Multi(const std::string& l, const Operand& r);
    // The double quotient in the general format with up to 15 significant digits.
    static std::string Div(const std::string& l, const Operand& r);
    // Remainder with the sign of l; a divisor of 0 gives l, a divisor of -1 gives 0.
    static std::string Mod(const std::string& l, const Operand& r);
};

}  // namespace ZenthoLua
