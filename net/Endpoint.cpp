/*
 * Checks a host and a port and builds an Endpoint only when both pass. The text overload trims and
 * converts the port, then hands over to the numeric one, which does the host and range checks for
 * both.
 */
#include "net/Endpoint.h"

#include <algorithm>
#include <charconv>

#include "foundation/OutsideText.h"

namespace Zentho::net {

std::optional<Endpoint> Endpoint::Parse(std::string_view host, std::int64_t port, std::string* why) {
    auto refuse = [&](const std::string& text) -> std::optional<Endpoint> {
        if (why) *why = text;
        return std::nullopt;
    };
    const bool badByte = std::any_of(host.begin(), host.end(), [](char ch) {
        // As a signed char, a byte from 0x80 up would be negative and be caught by the 0x20 test.
        const auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7F || c == '"';
    });
    if (host.empty() || host.size() > kMaxHost || badByte)
        return refuse("host refused: " + util::QuoteOutside(host, 64));
    if (port < 1 || port > 65535) return refuse("port " + std::to_string(port) + " is not 1-65535");
    return Endpoint(std::string(host), static_cast<std::uint16_t>(port));
}

std::optional<Endpoint> Endpoint::Parse(std::string_view host, std::string_view port, std::string* why) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::string_view text = port;
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::int64_t value = -1;
    // Six digits cannot overflow value. "000080" gives 80, while "70000" passes here and is
    // refused by the range check in the other overload.
    const bool digits = !text.empty() && text.size() <= 6 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) std::from_chars(text.data(), text.data() + text.size(), value);
    if (!digits) {
        if (why) *why = "port is not a port number: " + util::QuoteOutside(port, 64);
        return std::nullopt;
    }
    return Parse(host, value, why);
}

// The host needs no escaping, because Parse refuses one that contains a quote.
std::string Endpoint::Quoted() const {
    return "\"" + host_ + "\":" + std::to_string(port_);
}

}  // namespace Zentho::net
