#include "http/http_server.h"

#include <openssl/ssl.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/connection_limiter.h"
#include "http/request_reader.h"
#include "http/response_writer.h"

namespace server::http {
namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

// TLS 1.2 suites with forward secrecy (ECDHE) and authenticated encryption (GCM, ChaCha20);
// TLS 1.3 offers only such suites anyway.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

constexpr int kAcceptQueue = 4096;
constexpr std::size_t kReadChunk = 64 * 1024;   // most read at once
constexpr std::size_t kWriteChunk = 64 * 1024;  // each piece of a reply must go within the client timeout
// After a reply that closes the connection, what the client still sends is read and dropped for
// a moment, so that closing with unread bytes does not reset the connection before the client has
// read the reply (a client that sends a refused body without waiting for "100 Continue" is still
// sending it).
constexpr auto kLinger = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 8 * 1024 * 1024;

// Stands in for an observer when none is configured.
class NoEvents final : public ServerEvents {
 public:
  void OnBytesIn(std::size_t) override {}
  void OnBytesOut(std::size_t) override {}
  void OnRefused(std::string_view) override {}
};
NoEvents no_events;

// The metrics' label of a refusal by the request reader.
std::string_view RefusalReason(const Refusal& refusal) {
  switch (refusal.status) {
    case 413: return "body_too_large";
    case 431: return refusal.reason == "too many headers" ? "too_many_headers" : "head_too_large";
    case 417: return "bad_expectation";
    case 505: return "bad_version";
    default: return "bad_framing";
  }
}

}  // namespace

class ConnectionBase {
 public:
  virtual ~ConnectionBase() = default;
  // Starts serving, on the connection's loop.
  virtual void Begin() = 0;
  // For a stop, from any thread: the connection closes at once when it waits for a request (or
  // when `force`), else once its current request is answered.
  virtual void RequestShutdown(bool force) = 0;
};

class Server::Impl {
 public:
  Impl(const ServerConfig& config, RequestHandler& handler);

  void Run();
  void Stop();

  const Limits& limits() const { return config_.limits; }
  RequestHandler& handler() { return handler_; }
  const Offload& offload() const { return offload_; }
  ServerEvents& events() { return *events_; }
  std::size_t open_connections() { return limiter_.total(); }
  bool stopping() const { return stopping_.load(std::memory_order_relaxed); }

  void Register(ConnectionBase* connection, std::weak_ptr<ConnectionBase> handle);
  void Unregister(ConnectionBase* connection, const std::string& client);

  int port = 0;

 private:
  void Accept();
  void OnAccepted(tcp::socket socket);
  void StopOnStrand();
  void ShutdownAll(bool force);

  // Declared in the order that lets them end safely: a connection, which may end while a loop or
  // the worker pool is destroyed, unregisters with what is declared before them, and its TLS
  // stream needs the TLS context.
  ServerConfig config_;
  RequestHandler& handler_;
  ServerEvents* const events_;
  ConnectionLimiter limiter_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_requested_ = false;
  std::unordered_map<ConnectionBase*, std::weak_ptr<ConnectionBase>> live_;
  std::optional<ssl::context> tls_;
  // One event loop a thread, each serving its share of the connections (one loop shared by many
  // threads spends its time on its own lock); the first also accepts and stops.
  std::vector<std::unique_ptr<asio::io_context>> loops_;
  std::size_t next_loop_ = 0;
  asio::strand<asio::io_context::executor_type> strand_;  // the acceptor's and the stop's
  tcp::acceptor acceptor_;
  asio::steady_timer accept_retry_;
  asio::signal_set signals_;
  asio::thread_pool workers_;
  Offload offload_;
};

namespace {

// One client connection; Stream is a TCP socket or a TLS stream over one. Every member runs on
// the one thread of its loop; what a handler offloads to a worker posts its reply back there.
template <class Stream>
class Connection final : public ConnectionBase, public std::enable_shared_from_this<Connection<Stream>> {
  static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;

 public:
  Connection(Server::Impl& server, Stream stream, std::string client, std::string peer)
      : server_(server),
        limits_(server.limits()),
        stream_(std::move(stream)),
        timer_(stream_.get_executor()),
        client_(std::move(client)),
        peer_(std::move(peer)),
        reader_(limits_, server.handler()),
        accepted_(Clock::now()) {}

  ~Connection() override { server_.Unregister(this, client_); }

  void Start() {
    last_activity_ = accepted_;
    error_code ec;
    Socket().non_blocking(true, ec);
    if constexpr (kTls) {
      phase_ = Phase::kHandshake;
      ArmDeadline();
      stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](error_code e) {
        if (e || self->closed_) return self->Close();
        self->phase_ = Phase::kWaiting;
        self->Process();
      });
    } else {
      phase_ = Phase::kWaiting;
      Process();
    }
  }

  void Begin() override {
    asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] { self->Start(); });
  }

  void RequestShutdown(bool force) override {
    asio::post(stream_.get_executor(), [self = this->shared_from_this(), force] { self->Shutdown(force); });
  }

 private:
  void Shutdown(bool force) {
    if (closed_) return;
    if (force || phase_ == Phase::kHandshake || phase_ == Phase::kLingering) return Close();
    if (phase_ == Phase::kWaiting && !BytesWaiting()) return Close();
    // A request in its body, being handled or being answered finishes; its reply closes. So does
    // one whose bytes arrived before the stop but were not read yet: the pending read takes them,
    // and Process closes the connection if they do not complete a head.
  }

  enum class Phase { kHandshake, kWaiting, kBody, kHandling, kWriting, kLingering };

  // True when the client has sent bytes that this connection has not read yet.
  bool BytesWaiting() {
    if constexpr (kTls) {
      return false;  // what TLS has received is read into in_ as it comes
    } else {
      error_code ec;
      return stream_.available(ec) > 0 && !ec;
    }
  }

  tcp::socket::lowest_layer_type& Socket() {
    if constexpr (kTls) {
      return stream_.lowest_layer();
    } else {
      return stream_;
    }
  }

  // When the current phase must have ended.
  Clock::time_point Deadline() const {
    const auto stall = last_activity_ + limits_.client_timeout;
    switch (phase_) {
      case Phase::kHandshake: return accepted_ + limits_.head_timeout;
      case Phase::kWaiting:
        if (!reader_.started()) {
          const auto idle = idle_since_ + std::min(limits_.keep_alive_timeout, limits_.client_timeout);
          return fresh_ ? std::min(accepted_ + limits_.head_timeout, idle) : idle;
        }
        return std::min(head_deadline_, stall);
      case Phase::kBody: return std::min(body_deadline_, stall);
      case Phase::kWriting: return stall;
      case Phase::kLingering: return linger_deadline_;
      case Phase::kHandling: break;
    }
    return Clock::time_point::max();
  }

  // The metrics' label of a deadline that has passed; empty for an idle connection's.
  std::string_view DeadlineReason() const {
    const auto stalled = Clock::now() >= last_activity_ + limits_.client_timeout;
    switch (phase_) {
      case Phase::kHandshake: return "head_timeout";
      case Phase::kWaiting:
        if (!reader_.started()) return {};
        return stalled ? "client_stalled" : "head_timeout";
      case Phase::kBody: return stalled ? "client_stalled" : "body_timeout";
      case Phase::kWriting: return "client_stalled";
      case Phase::kLingering:
      case Phase::kHandling: break;
    }
    return {};
  }

  // Keeps the timer due no later than the phase's deadline. It is only moved earlier: when it
  // comes due before the deadline (which was pushed back by activity) it is set again.
  void ArmDeadline() {
    const auto due = Deadline();
    if (due == Clock::time_point::max() || (timer_pending_ && armed_ <= due)) return;
    armed_ = due;
    timer_pending_ = true;
    timer_.expires_at(due);
    timer_.async_wait([self = this->shared_from_this(), generation = ++timer_generation_](error_code) {
      if (generation != self->timer_generation_) return;  // set again since
      self->timer_pending_ = false;
      if (self->closed_) return;
      if (Clock::now() >= self->Deadline()) {
        if (const auto reason = self->DeadlineReason(); !reason.empty()) self->server_.events().OnRefused(reason);
        return self->Close();
      }
      self->ArmDeadline();
    });
  }

  // Reads whatever the client has sent, then goes on with Process.
  void ReadMore() {
    ArmDeadline();
    if constexpr (kTls) {
      const std::size_t old = in_.size();
      in_.resize(old + 16 * 1024);
      stream_.async_read_some(asio::buffer(in_.data() + old, in_.size() - old),
                              [self = this->shared_from_this(), old](error_code ec, std::size_t n) {
                                self->in_.resize(old + n);
                                self->server_.events().OnBytesIn(n);
                                if (ec || self->closed_) return self->Close();
                                self->OnBytes();
                              });
    } else {
      // Wait without a buffer, then take exactly what is there: a silent or trickling client
      // holds no read buffer.
      stream_.async_wait(tcp::socket::wait_read, [self = this->shared_from_this()](error_code ec) {
        if (ec || self->closed_) return self->Close();
        error_code e;
        const std::size_t ready = std::clamp<std::size_t>(self->stream_.available(e), 1, kReadChunk);
        const std::size_t old = self->in_.size();
        self->in_.resize(old + ready);
        const std::size_t n = self->stream_.read_some(asio::buffer(self->in_.data() + old, ready), e);
        self->in_.resize(old + n);
        self->server_.events().OnBytesIn(n);
        if (e == asio::error::would_block) return self->ReadMore();
        if (e) return self->Close();
        self->OnBytes();
      });
    }
  }

  void OnBytes() {
    last_activity_ = Clock::now();
    if (phase_ == Phase::kLingering) return Linger();
    Process();
  }

  // Takes requests from the bytes received until it needs more or has one to answer.
  void Process() {
    for (;;) {
      const std::size_t used = reader_.Read(in_);
      in_.erase(0, used);
      switch (reader_.stage()) {
        case RequestReader::Stage::kRefused:
          return Refuse(reader_.refusal());
        case RequestReader::Stage::kHead:
          // After the stop, only a request whose head has wholly arrived is still taken, or
          // whose bytes arrived before the stop and are not read yet (a connection accepted just
          // before the stop may start only after it, with its request still in the socket).
          if (server_.stopping() && !BytesWaiting()) return Close();
          if (reader_.started() && !head_started_) {
            head_started_ = true;
            head_deadline_ = (fresh_ ? accepted_ : Clock::now()) + limits_.head_timeout;
          }
          return ReadMore();
        case RequestReader::Stage::kBody:
          if (phase_ != Phase::kBody) {
            phase_ = Phase::kBody;
            body_deadline_ = Clock::now() + limits_.body_timeout;
            if (reader_.expects_continue() && in_.empty()) return SendContinue();
          }
          if (used == 0 || in_.empty()) return ReadMore();
          continue;
        case RequestReader::Stage::kDone:
          return Dispatch();
      }
    }
  }

  void SendContinue() {
    asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                      [self = this->shared_from_this()](error_code ec, std::size_t) {
                        if (ec || self->closed_) return self->Close();
                        self->ReadMore();
                      });
  }

  void Dispatch() {
    close_after_ = reader_.wants_close();
    Request request = reader_.TakeRequest();
    head_only_ = request.method == "HEAD";
    http10_ = request.version == 10;
    request.peer = peer_;
    phase_ = Phase::kHandling;
    auto self = this->shared_from_this();
    server_.handler().Handle(
        std::move(request),
        [self](Response response) {
          asio::post(self->stream_.get_executor(), [self, response = std::move(response)] { self->Send(response); });
        },
        server_.offload());
  }

  void Refuse(const Refusal& refusal) {
    server_.events().OnRefused(RefusalReason(refusal));
    close_after_ = true;
    head_only_ = false;
    Send(Response::Text(refusal.status, refusal.reason));
  }

  void Send(const Response& response) {
    if (closed_) return;
    close_after_ = close_after_ || server_.stopping();
    out_ = SerializeResponse(response, head_only_,
                             close_after_ ? Persistence::kClose
                             : http10_    ? Persistence::kKeepAliveForHttp10
                                          : Persistence::kKeepAlive);
    sent_ = 0;
    phase_ = Phase::kWriting;
    last_activity_ = Clock::now();
    WriteMore();
  }

  void WriteMore() {
    if (sent_ == out_.size()) {
      out_.clear();
      out_.shrink_to_fit();
      return close_after_ ? StartLinger() : NextRequest();
    }
    ArmDeadline();
    const std::size_t piece = std::min(kWriteChunk, out_.size() - sent_);
    asio::async_write(stream_, asio::buffer(out_.data() + sent_, piece),
                      [self = this->shared_from_this()](error_code ec, std::size_t n) {
                        if (ec || self->closed_) return self->Close();
                        self->sent_ += n;
                        self->server_.events().OnBytesOut(n);
                        self->last_activity_ = Clock::now();
                        self->WriteMore();
                      });
  }

  void NextRequest() {
    phase_ = Phase::kWaiting;
    fresh_ = false;
    head_started_ = false;
    idle_since_ = Clock::now();
    last_activity_ = idle_since_;
    if (in_.capacity() > kReadChunk && in_.size() < kReadChunk) in_.shrink_to_fit();
    Process();  // pipelined requests first
  }

  void StartLinger() {
    phase_ = Phase::kLingering;
    linger_deadline_ = Clock::now() + std::min<Clock::duration>(kLinger, limits_.client_timeout);
    in_.clear();
    if constexpr (kTls) {
      ArmDeadline();
      stream_.async_shutdown([self = this->shared_from_this()](error_code) { self->Close(); });
    } else {
      error_code ec;
      stream_.shutdown(tcp::socket::shutdown_send, ec);
      if (ec) return Close();
      Linger();
    }
  }

  // Drops what the client still sends, until it closes or the moment passes.
  void Linger() {
    lingered_ += in_.size();
    in_.clear();
    if (lingered_ > kLingerBytes) return Close();
    ReadMore();
  }

  void Close() {
    if (closed_) return;
    closed_ = true;
    error_code ec;
    Socket().shutdown(tcp::socket::shutdown_both, ec);
    Socket().close(ec);
    timer_.cancel();
    in_.clear();
    in_.shrink_to_fit();
    out_.clear();
    out_.shrink_to_fit();
  }

  Server::Impl& server_;
  const Limits& limits_;
  Stream stream_;
  asio::steady_timer timer_;
  const std::string client_;
  const std::string peer_;
  RequestReader reader_;
  std::string in_;   // received, not yet consumed
  std::string out_;  // the reply being sent
  std::size_t sent_ = 0;
  std::size_t lingered_ = 0;

  Phase phase_ = Phase::kWaiting;
  bool fresh_ = true;  // no request answered yet
  bool head_started_ = false;
  bool close_after_ = false;
  bool head_only_ = false;
  bool http10_ = false;
  bool closed_ = false;
  const Clock::time_point accepted_;
  Clock::time_point idle_since_ = accepted_;
  Clock::time_point last_activity_ = accepted_;
  Clock::time_point head_deadline_{};
  Clock::time_point body_deadline_{};
  Clock::time_point linger_deadline_{};

  bool timer_pending_ = false;
  Clock::time_point armed_{};
  std::uint64_t timer_generation_ = 0;
};

tcp::endpoint ResolveListenAddress(asio::io_context& io, const std::string& host, int port) {
  error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (!ec) return {address, static_cast<unsigned short>(port)};
  tcp::resolver resolver(io);
  const auto results = resolver.resolve(host, std::to_string(port), ec);
  if (ec || results.empty()) throw std::runtime_error("cannot resolve " + host);
  return results.begin()->endpoint();
}

}  // namespace

Server::Impl::Impl(const ServerConfig& config, RequestHandler& handler)
    : config_(config),
      handler_(handler),
      events_(config.events ? config.events : &no_events),
      limiter_(config.limits.max_connections, config.limits.max_connections_per_address),
      loops_([&config] {
        std::vector<std::unique_ptr<asio::io_context>> loops;
        for (int i = 0; i < std::max(1, config.io_threads); ++i) loops.push_back(std::make_unique<asio::io_context>(1));
        return loops;
      }()),
      strand_(asio::make_strand(*loops_[0])),
      acceptor_(strand_),
      accept_retry_(strand_),
      signals_(strand_, SIGINT, SIGTERM),
      workers_(static_cast<std::size_t>(std::max(1, config.worker_threads))),
      offload_([this](std::function<void()> work) { asio::post(workers_, std::move(work)); }) {
  if (!config.tls_cert.empty()) {
    tls_.emplace(ssl::context::tls_server);
    SSL_CTX* native = tls_->native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_options(native, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION |
                                    SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_SINGLE_ECDH_USE);
    SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);  // an idle connection keeps no buffers
    error_code ec;
    if (SSL_CTX_set_cipher_list(native, kTls12Ciphers) != 1 ||
        tls_->use_certificate_chain_file(config.tls_cert, ec) || ec ||
        tls_->use_private_key_file(config.tls_key, ssl::context::pem, ec) || ec ||
        SSL_CTX_check_private_key(native) != 1) {
      throw std::runtime_error("cannot load the TLS certificate or key");
    }
  }
  const tcp::endpoint endpoint = ResolveListenAddress(*loops_[0], config.host, config.port);
  error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(kAcceptQueue, ec);
  if (ec) throw std::runtime_error("cannot listen on " + config.host + ":" + std::to_string(config.port) + ": " + ec.message());
  port = acceptor_.local_endpoint().port();
}

void Server::Impl::Register(ConnectionBase* connection, std::weak_ptr<ConnectionBase> handle) {
  std::lock_guard lock(mutex_);
  live_.emplace(connection, std::move(handle));
}

void Server::Impl::Unregister(ConnectionBase* connection, const std::string& client) {
  limiter_.Remove(client);
  std::lock_guard lock(mutex_);
  live_.erase(connection);
  if (live_.empty()) changed_.notify_all();
}

void Server::Impl::Accept() {
  // Each connection on the next loop in turn; all its work runs on that loop's one thread.
  asio::io_context& loop = *loops_[next_loop_++ % loops_.size()];
  acceptor_.async_accept(loop.get_executor(), [this](error_code ec, tcp::socket socket) {
    if (stopping() || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors, or the like: try again shortly instead of spinning.
      accept_retry_.expires_after(std::chrono::milliseconds(50));
      accept_retry_.async_wait([this](error_code e) {
        if (!e && !stopping()) Accept();
      });
      return;
    }
    OnAccepted(std::move(socket));
    Accept();
  });
}

void Server::Impl::OnAccepted(tcp::socket socket) {
  error_code ec;
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) return;
  auto address = remote.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  std::string peer = address.to_string();
  std::string client = ClientKey(peer);
  if (!limiter_.TryAdd(client, InNetworks(peer, config_.trusted_proxies))) {
    if (!tls_) {
      static constexpr std::string_view kBusy =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 20\r\nContent-Type: text/plain\r\n"
          "Connection: close\r\n\r\ntoo many connections";
      socket.non_blocking(true, ec);
      socket.write_some(asio::buffer(kBusy.data(), kBusy.size()), ec);
    }
    events_->OnRefused(limiter_.total() >= config_.limits.max_connections ? "connections" : "connections_per_address");
    socket.close(ec);
    return;
  }
  socket.set_option(tcp::no_delay(true), ec);
  if (tls_) {
    auto connection = std::make_shared<Connection<ssl::stream<tcp::socket>>>(
        *this, ssl::stream<tcp::socket>(std::move(socket), *tls_), std::move(client), std::move(peer));
    Register(connection.get(), connection);
    connection->Begin();
  } else {
    auto connection = std::make_shared<Connection<tcp::socket>>(*this, std::move(socket), std::move(client),
                                                                std::move(peer));
    Register(connection.get(), connection);
    connection->Begin();
  }
}

void Server::Impl::Stop() {
  asio::post(strand_, [this] { StopOnStrand(); });
}

void Server::Impl::StopOnStrand() {
  if (stopping_.exchange(true)) return;
  error_code ec;
  acceptor_.close(ec);  // no new connection from here on
  accept_retry_.cancel();
  signals_.cancel();
  std::lock_guard lock(mutex_);
  stop_requested_ = true;
  changed_.notify_all();
}

void Server::Impl::ShutdownAll(bool force) {
  std::vector<std::shared_ptr<ConnectionBase>> connections;
  {
    std::lock_guard lock(mutex_);
    for (auto& [pointer, handle] : live_) {
      if (auto c = handle.lock()) connections.push_back(std::move(c));
    }
  }
  // Released without the lock: the last reference ends a connection, which unregisters.
  for (auto& c : connections) c->RequestShutdown(force);
}

void Server::Impl::Run() {
  signals_.async_wait([this](error_code ec, int) {
    if (!ec) StopOnStrand();
  });
  Accept();
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  std::vector<std::thread> threads;
  for (auto& loop : loops_) {
    guards.push_back(asio::make_work_guard(*loop));
    threads.emplace_back([&loop] { loop->run(); });
  }

  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stop_requested_; });
  }
  ShutdownAll(false);
  {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, config_.limits.stop_timeout, [this] { return live_.empty(); });
  }
  ShutdownAll(true);
  // Handlers still running finish; the connections they answer end after them.
  workers_.join();
  {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return live_.empty(); });
  }
  guards.clear();
  for (auto& loop : loops_) loop->stop();
  for (auto& t : threads) t.join();
}

Server::Server(const ServerConfig& config, RequestHandler& handler)
    : impl_(std::make_unique<Impl>(config, handler)) {}
Server::~Server() = default;
int Server::port() const { return impl_->port; }
std::size_t Server::open_connections() const { return impl_->open_connections(); }
void Server::Run() { impl_->Run(); }
void Server::Stop() { impl_->Stop(); }

}  // namespace server::http
