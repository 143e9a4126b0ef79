// The zone setting's port text: an accepted port is 0 to 65535 and its digits read back to the same port.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/ServerHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto port = Zentho::net::ParsePort(text);
    if (!port) return 0;
    if (*port > 65535) std::abort();
    // Only blanks may surround the digits.
    std::string_view t = text;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    uint32_t again = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), again);
    if (ec != std::errc() || end != t.data() + t.size() || again != *port) std::abort();
    return 0;
}
