#pragma once
// Numeric settings from the environment: a decimal integer, nothing else (no sign, blank or suffix).

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace Engine {

// The variable's value when it is a positive decimal integer (or zero, with `zeroAllowed`); none when it
// is missing, empty, negative, malformed or past the 64-bit range.
inline std::optional<std::int64_t> EnvInteger(const char* name, bool zeroAllowed = false) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    std::int64_t v = 0;
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || p != end || v < 0 || (v == 0 && !zeroAllowed)) return std::nullopt;
    return v;
}

// The variable's value when it is a positive decimal integer, else the default.
inline std::int64_t PositiveEnvSetting(const char* name, std::int64_t fallback) {
    return EnvInteger(name).value_or(fallback);
}

}  // namespace Engine
