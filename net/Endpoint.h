#pragma once
// A game-server address from outside (the zone in the configuration, a gateway a script or an event names),
// parsed once where it comes in: a host without control bytes, blanks or quotes, at most 255 bytes, and a
// port 1-65535. Every connect takes this type, and every line names it through Quoted(), so no caller
// passes a wrapped port or a host that forges a line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zentho::net {

class Endpoint {
  public:
    static constexpr std::size_t kMaxHost = 255;

    // None, with `why` naming what is wrong (the bad text quoted), for a refused host or port.
    static std::optional<Endpoint> Parse(std::string_view host, std::int64_t port,
                                         std::string* why = nullptr);
    // The port as decimal text (blanks around it allowed), as the configuration and events give it.
    static std::optional<Endpoint> Parse(std::string_view host, std::string_view port,
                                         std::string* why = nullptr);

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    // "\"host\":port" for a log line.
    std::string Quoted() const;

  private:
    Endpoint(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}
    std::string host_;
    std::uint16_t port_;
};

}  // namespace Zentho::net
