#pragma once
// A numeric setting from the environment: the variable's value when it is a positive decimal integer, else
// the default (a missing, empty, negative, zero or malformed value is ignored).

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Engine {

inline std::int64_t PositiveEnvSetting(const char* name, std::int64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    std::int64_t v = 0;
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || p != end || v <= 0) return fallback;
    return v;
}

}  // namespace Engine
