#pragma once
// Every limit and deadline of the HTTP layer, with its default. slots-server's options change
// them (main.cpp states the defaults in --help; the README repeats them).

#include <chrono>
#include <cstddef>

namespace server::http {

struct Limits {
  // The whole request head (request line and headers) must arrive within this; on a new
  // connection it counts from the accept and covers the TLS handshake.
  std::chrono::milliseconds head_timeout{std::chrono::seconds(10)};
  // The whole body must arrive within this, counted from the end of the head.
  std::chrono::milliseconds body_timeout{std::chrono::seconds(30)};
  // A client that sends nothing in the middle of a request, or takes nothing of a reply, for this
  // long is disconnected.
  std::chrono::milliseconds client_timeout{std::chrono::seconds(10)};
  // A connection that starts no request within this (after its accept, or after its last reply)
  // is closed (capped by client_timeout).
  std::chrono::milliseconds keep_alive_timeout{std::chrono::seconds(5)};
  // After a stop signal, connections still busy are closed once this has passed.
  std::chrono::milliseconds stop_timeout{std::chrono::seconds(10)};

  std::size_t max_head_bytes = 16 * 1024;  // request line and headers together
  std::size_t max_headers = 100;
  std::size_t max_body_bytes = 1024 * 1024;

  std::size_t max_connections = 20'000;
  // Per client address; IPv6 clients are counted per /64 network, which one client usually has.
  std::size_t max_connections_per_address = 128;
};

}  // namespace server::http
