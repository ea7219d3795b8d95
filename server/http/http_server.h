#pragma once
// The server's HTTP/1.1 layer: event-driven connections on a few I/O threads (Boost.Asio), plain
// or TLS, with every limit and deadline of Limits enforced; complete requests go to a
// RequestHandler, which hands what may block to a pool of worker threads: a handler that waits
// on the database holds no connection's I/O, and no connection holds a thread while it waits for
// its client. Requests of a
// connection are answered one after another, in order (pipelined ones too).

#include <memory>
#include <string>
#include <vector>

#include "http/client_address.h"
#include "http/limits.h"
#include "http/message.h"
#include "http/server_events.h"

namespace server::http {

struct ServerConfig {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string tls_cert;  // PEM files: TLS 1.3, or 1.2 with forward-secret AEAD suites only
  std::string tls_key;
  int io_threads = 2;
  int worker_threads = 16;
  ServerEvents* events = nullptr;  // told of bytes and refusals when set; must outlive the server
  Limits limits;
  // Proxies (load balancers) whose connections carry many clients: not held to the limit of
  // connections per address.
  std::vector<Network> trusted_proxies;
};

class Server {
 public:
  // Binds the address and loads the certificate; throws std::runtime_error when it cannot.
  Server(const ServerConfig& config, RequestHandler& handler);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The port it is bound to.
  int port() const;
  // Connections open now.
  std::size_t open_connections() const;

  // Serves until SIGINT or SIGTERM (or Stop()). Then it stops accepting at once, closes the
  // connections that wait for a request, lets the ones in the middle of one finish with a
  // "Connection: close" reply, and closes whatever is left once limits.stop_timeout has passed.
  // Returns when every handler has returned.
  void Run();
  // Starts the stop described above; safe from any thread.
  void Stop();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace server::http
