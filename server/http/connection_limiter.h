#pragma once
// Counts the server's open connections, in all and per client, and refuses one more past either
// limit. A client is its IPv4 address, or its IPv6 /64 network (one machine or household
// usually holds a whole /64, so counting single IPv6 addresses would let it open billions).

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server::http {

// The key a client's connections are counted under; an IPv4-mapped IPv6 address counts as the
// IPv4 address. The text of an address that does not parse is its own key.
std::string ClientKey(std::string_view address);

class ConnectionLimiter {
 public:
  ConnectionLimiter(std::size_t max_total, std::size_t max_per_client)
      : max_total_(max_total), max_per_client_(max_per_client) {}

  // Counts a new connection of `client`; false, counting nothing, when a limit is reached. A
  // client `unlimited` (a trusted proxy, which carries many clients) only counts in all.
  bool TryAdd(const std::string& client, bool unlimited = false);
  // Forgets one connection of `client`.
  void Remove(const std::string& client);
  std::size_t total();

 private:
  const std::size_t max_total_;
  const std::size_t max_per_client_;
  std::mutex mutex_;
  std::size_t total_ = 0;
  std::unordered_map<std::string, std::size_t> per_client_;
};

}  // namespace server::http
