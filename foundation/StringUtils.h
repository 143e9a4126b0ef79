// Bracket colour markup for UI texts ("[rrggbb]text[-]"), tag conversion into that markup, short numbers,
// bit operations, and unsigned 64-bit arithmetic on decimal texts so that Lua (doubles only) can carry
// 64-bit ids and amounts exactly. Every member is bound to Lua.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace Zentho::util {

class StringUtils {
  public:
    using OptText = std::optional<std::string>;
    using Values = std::span<const OptText>;

    static const std::array<std::string_view, 17> textColor;

    // Throws std::out_of_range for an index outside 0..16.
    static std::string drawTextColor(std::string_view text, int32_t index);
    static std::string StringToNguiColor(std::string_view colour, std::string_view text);
    static std::string As3HtmlToNguiHtml(std::string_view text);
    // Six hex digits → colour with alpha 1; any other length → opaque white; bad hex throws.
    static Engine::Color ColorFromStr(std::string_view text);
    // Replaces {0} … {n-1} where n is the number of values; a none value counts as empty.
    static std::string substitute(std::optional<std::string_view> text, Values values);
    static std::string JoinString(Values values, std::string_view separator);
    static std::string ConcatStr(Values values);
    static OptText subString(std::string_view text, std::string_view startMark,
                             std::optional<std::string_view> endMark);
    static OptText lastsubString(std::string_view text, std::string_view startMark,
                                 std::optional<std::string_view> endMark);
    static std::string Trim(std::string_view text);
    static std::string ConvertB_M_KType(float x);
    static std::string convertMoneyUnit(int32_t) { return {}; }
    static int32_t BitAndOperation(int32_t a, int32_t b) { return a & b; }
    static int32_t BitOrOperation(int32_t a, int32_t b) { return a | b; }
    static bool GetHaveSpaceCode(std::optional<std::string_view> text);

    // Operands are unsigned 64-bit decimal texts; a malformed one throws std::invalid_argument.
    static std::string uint64Add(std::string_view a, std::string_view b);
    static std::string uint64Minus(std::string_view a, std::string_view b);
    static std::string uint64multiply(std::string_view a, std::string_view b);
    static std::string uint64divide(std::string_view a, std::string_view b);
    static std::string uint64divide2(std::string_view a, std::string_view b) { return uint64divide(a, b); }
    static int32_t uint64Compare(std::string_view a, std::string_view b);
    static double uint64ratio(std::string_view a, std::string_view b);

    static uint64_t ParseUInt64(std::string_view text);
};

// One concatenation through a shared builder; main thread only, not bound to Lua.
class StringUtil {
  public:
    static std::string ConcatStr(std::span<const std::optional<std::string>> values);
};

}  // namespace Zentho::util
