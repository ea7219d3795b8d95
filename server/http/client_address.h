#pragma once
// Who a request comes from. The peer of the connection, unless that peer is a proxy the server
// was told to trust (a load balancer): then the address that proxy saw, from the X-Forwarded-For
// header it adds. Nobody else can set that address: the header of any other peer is ignored.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace server::http {

// An IPv4 or IPv6 network: an address and how many leading bits count.
struct Network {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};
  int bits = 0;
};

// "ADDRESS" (one host) or "ADDRESS/BITS"; nothing when malformed.
std::optional<Network> ParseNetwork(std::string_view text);
// True when `address` (IPv4, IPv6 or IPv4-mapped IPv6) lies in one of `networks`.
bool InNetworks(std::string_view address, const std::vector<Network>& networks);

// The client address of `request` (whose peer is set): the peer itself, or for a trusted proxy
// the rightmost address of its X-Forwarded-For lines that is not a trusted proxy (the leftmost
// when all are). Nothing when a trusted proxy sent a header that does not parse.
std::optional<std::string> ClientAddress(const Request& request, const std::vector<Network>& trusted_proxies);

// The name a client's limits are kept under: an IPv4 address as text; an IPv6 address's /64
// network ("2001:db8:1:2::/64"), which one client usually holds whole.
std::string ClientName(std::string_view address);

}  // namespace server::http
