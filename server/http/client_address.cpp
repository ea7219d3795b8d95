/*
 * Turns address text into bytes that can be compared bit by bit, and from them decides which
 * address a request counts under. ParseAddress is the base: ParseNetwork narrows its result with a
 * prefix length, and both the network tests and ClientName start from it. Because it reduces
 * IPv4-mapped IPv6 to plain IPv4, a host matches the same IPv4 networks in either spelling. No
 * state is kept between calls.
 */
#include "http/client_address.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace server::http {
namespace {

// The address as 16 bytes (IPv4 and IPv4-mapped IPv6 in the first 4, marked as IPv4).
std::optional<Network> ParseAddress(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  // inet_pton reads up to a null byte, which a view cut out of a longer header does not have at
  // its end.
  const std::string copy(text);
  Network n;
  in_addr v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
    std::memcpy(n.bytes.data(), &v4, 4);
    n.bits = 32;
    return n;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      std::memcpy(n.bytes.data(), v6.s6_addr + 12, 4);
      n.bits = 32;
      return n;
    }
    n.v6 = true;
    std::memcpy(n.bytes.data(), v6.s6_addr, 16);
    n.bits = 128;
    return n;
  }
  return std::nullopt;
}

bool Contains(const Network& network, const Network& address) {
  if (network.v6 != address.v6) return false;
  // Bits count from the top of each byte: with a /20, the last one compared is bit 19, in byte 2
  // under mask 0x10. With /0 the loop does not run, so every address of the same family matches.
  for (int bit = 0; bit < network.bits; ++bit) {
    const int mask = 0x80 >> (bit % 8);
    if ((network.bytes[static_cast<std::size_t>(bit / 8)] & mask) != (address.bytes[static_cast<std::size_t>(bit / 8)] & mask)) {
      return false;
    }
  }
  return true;
}

bool InNetworks(const Network& address, const std::vector<Network>& networks) {
  for (const Network& n : networks) {
    if (Contains(n, address)) return true;
  }
  return false;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<Network> ParseNetwork(std::string_view text) {
  const std::size_t slash = text.find('/');
  auto network = ParseAddress(text.substr(0, slash));
  if (!network) return std::nullopt;
  if (slash == std::string_view::npos) return network;
  const std::string_view digits = text.substr(slash + 1);
  int bits = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
  // At this point network->bits is still the full length, 32 or 128, so an IPv4 /33 is refused. An
  // IPv4-mapped network is measured as IPv4 too, so its prefix may not exceed 32. The end test
  // refuses trailing text, as in "24x".
  if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || bits < 0 || bits > network->bits) {
    return std::nullopt;
  }
  network->bits = bits;
  return network;
}

bool InNetworks(std::string_view address, const std::vector<Network>& networks) {
  const auto parsed = ParseAddress(address);
  return parsed && InNetworks(*parsed, networks);
}

std::optional<std::string> ClientAddress(const Request& request, const std::vector<Network>& trusted_proxies) {
  if (trusted_proxies.empty() || !InNetworks(request.peer, trusted_proxies)) return request.peer;
  std::vector<std::string_view> hops;
  for (const auto& [name, value] : request.headers) {
    if (!EqualsNoCase(name, "X-Forwarded-For")) continue;
    std::string_view rest = value;
    for (;;) {
      const std::size_t comma = rest.find(',');
      hops.push_back(Trim(rest.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (hops.empty()) return request.peer;  // the proxy's own request
  // Proxies append on the right, so the walk starts with the entry nearest the server. With hops
  // A, B, P and only P trusted, P is passed over and B is returned; A is never parsed.
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    const auto address = ParseAddress(*hop);
    // A bad hop ends the search instead of being skipped, since what lies left of it has no
    // trusted proxy to vouch for it. An empty hop, as after a trailing comma, counts as bad.
    if (!address) return std::nullopt;
    if (!InNetworks(*address, trusted_proxies) || std::next(hop) == hops.rend()) {
      std::string text(*hop);
      if (text.size() >= 2 && text.front() == '[') text = text.substr(1, text.size() - 2);
      return text;
    }
  }
  return std::nullopt;
}

std::string ClientName(std::string_view address) {
  const auto parsed = ParseAddress(address);
  if (!parsed) return std::string(address);
  char text[INET6_ADDRSTRLEN + 8] = {};
  if (!parsed->v6) {
    inet_ntop(AF_INET, parsed->bytes.data(), text, sizeof text);
    return text;
  }
  // The last 8 bytes stay zero, so all hosts of one /64 get the same name.
  in6_addr network{};
  std::memcpy(network.s6_addr, parsed->bytes.data(), 8);
  inet_ntop(AF_INET6, &network, text, sizeof text);
  return std::string(text) + "/64";
}

}  // namespace server::http
