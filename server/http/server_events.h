#pragma once
// What the HTTP layer tells an observer (the metrics) about the traffic that never reaches a
// handler: bytes moved, and requests or connections it refused or cut off.

#include <cstddef>
#include <string_view>

namespace server::http {

class ServerEvents {
 public:
  virtual ~ServerEvents() = default;
  // Called from the I/O threads, often: must be quick and must not block.
  virtual void OnBytesIn(std::size_t bytes) = 0;
  virtual void OnBytesOut(std::size_t bytes) = 0;
  // A request or connection refused or cut off by a limit, by reason: "head_too_large",
  // "too_many_headers", "body_too_large", "bad_framing", "head_timeout", "body_timeout",
  // "client_stalled", "connections", "connections_per_address", …
  virtual void OnRefused(std::string_view reason) = 0;
};

}  // namespace server::http
