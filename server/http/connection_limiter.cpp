/*
 * Reduces an address to a short key, and keeps counts of open connections under each key and in
 * total, guarded by one mutex. Each successful TryAdd needs one Remove with the same key, or the
 * counts drift.
 */
#include "http/connection_limiter.h"

#include <arpa/inet.h>

#include <cstring>

namespace server::http {

namespace {

// A family letter followed by the address bytes that count.
std::string Key(char family, const void* bytes, std::size_t size) {
  // The letter keeps the families apart: four bytes of unparsed text cannot equal the key of an
  // IPv4 address.
  std::string key(1, family);
  key.append(static_cast<const char*>(bytes), size);
  return key;
}

}  // namespace

std::string ClientKey(std::string_view address) {
  const std::string text(address);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return Key('4', &v4, sizeof v4);
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_V4MAPPED(&v6)) return Key('4', v6.s6_addr + 12, 4);
    return Key('6', v6.s6_addr, 8);  // the /64 network
  }
  return Key('?', text.data(), text.size());
}

bool ConnectionLimiter::TryAdd(const std::string& client, bool unlimited) {
  std::lock_guard lock(mutex_);
  if (total_ >= max_total_) return false;
  std::size_t& mine = per_client_[client];
  if (mine >= max_per_client_ && !unlimited) {
    // The lookup above inserts a missing client with 0; a refusal under a limit of 0 must not
    // leave that entry behind.
    if (mine == 0) per_client_.erase(client);
    return false;
  }
  ++mine;
  ++total_;
  return true;
}

void ConnectionLimiter::Remove(const std::string& client) {
  std::lock_guard lock(mutex_);
  const auto it = per_client_.find(client);
  if (it == per_client_.end()) return;
  --total_;
  if (--it->second == 0) per_client_.erase(it);
}

std::size_t ConnectionLimiter::total() {
  std::lock_guard lock(mutex_);
  return total_;
}

}  // namespace server::http
