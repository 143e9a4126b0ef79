/*
 * Carries out 64-bit arithmetic and comparison on numbers that travel as decimal text. Operands
 * become std::int64_t through Parse or Right, the operation runs on those values, and arithmetic
 * results are turned back into text. No state is kept between calls, and a parse failure leaves as
 * an exception before a result exists.
 */
#include "runtime/lua/LuaInt64Tool.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace ZenthoLua {
namespace {

// A 32-bit operand is widened without parsing, so only the string form can throw here.
std::int64_t Right(const LuaInt64Tool::Operand& r) {
    if (auto* i = std::get_if<std::int32_t>(&r)) return *i;
    return LuaInt64Tool::Parse(std::get<std::string>(r));
}

// Sums, differences and products run on unsigned values because signed overflow is undefined in
// C++. Casting back gives the wrapped result: 9223372036854775807 + 1 becomes
// -9223372036854775808.
std::int64_t Wrap(std::uint64_t v) {
    return static_cast<std::int64_t>(v);
}

}  // namespace

std::int64_t LuaInt64Tool::Parse(const std::string& text) {
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    std::size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    std::size_t start = b;
    // std::from_chars takes no leading '+', so it is skipped here. "+-5" would then parse as -5,
    // which the start != b test below rejects.
    if (start < e && text[start] == '+') ++start;
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data() + start, text.data() + e, v);
    if (ec == std::errc::result_out_of_range)
        throw std::out_of_range("value was too large or too small for Int64: " + text);
    if (start == e || ec != std::errc() || p != text.data() + e ||
        (start < e && text[start] == '-' && start != b))
        throw std::invalid_argument("input string was not in a correct format: \"" + text + "\"");
    return v;
}

bool LuaInt64Tool::CompareLess(const std::string& l, const Operand& r) {
    return Parse(l) < Right(r);
}
bool LuaInt64Tool::CompareLessEqu(const std::string& l, const Operand& r) {
    return Parse(l) <= Right(r);
}
bool LuaInt64Tool::CompareEqu(const std::string& l, const Operand& r) {
    return Parse(l) == Right(r);
}
bool LuaInt64Tool::CompareMore(const std::string& l, const Operand& r) {
    return Parse(l) > Right(r);
}
bool LuaInt64Tool::CompareMoreEqu(const std::string& l, const Operand& r) {
    return Parse(l) >= Right(r);
}

std::string LuaInt64Tool::Add(const std::string& l, const Operand& r) {
    return std::to_string(Wrap(static_cast<std::uint64_t>(Parse(l)) + static_cast<std::uint64_t>(Right(r))));
}

std::string LuaInt64Tool::Sub(const std::string& l, const Operand& r) {
    return std::to_string(Wrap(static_cast<std::uint64_t>(Parse(l)) - static_cast<std::uint64_t>(Right(r))));
}

std::string LuaInt64Tool::Multi(const std::string& l, const Operand& r) {
    return std::to_string(Wrap(static_cast<std::uint64_t>(Parse(l)) * static_cast<std::uint64_t>(Right(r))));
}

std::string LuaInt64Tool::Div(const std::string& l, const Operand& r) {
    double q = static_cast<double>(Parse(l)) / static_cast<double>(Right(r));
    if (std::isnan(q)) return "NaN";
    if (std::isinf(q)) return q > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", q);
    return buf;
}

std::string LuaInt64Tool::Mod(const std::string& l, const Operand& r) {
    std::int64_t a = Parse(l), b = Right(r);
    if (b == 0) return std::to_string(a);
    // The smallest 64-bit value % -1 overflows and can trap, yet the remainder by -1 is 0 for any
    // dividend.
    if (b == -1) return "0";
    return std::to_string(a % b);
}

}  // namespace ZenthoLua
