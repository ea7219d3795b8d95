#pragma once
// Reads HTTP/1.1 requests from the bytes of one connection, strictly: anything that two
// implementations could frame differently (two Content-Length headers, a signed or listed length,
// a transfer coding other than chunked beside a length, a chunk without its CRLF, a header line
// without a colon, a bare CR or LF, a folded header line, control characters) is refused, and so
// is a head or body over the limits, as soon as the limit is crossed, before more is kept. It does
// no I/O: the connection hands it bytes, so the same code runs under the fuzzer.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "http/limits.h"
#include "http/message.h"

namespace server::http {

// Why a request was refused: the status and the short reason sent back (the connection is
// closed after it, since the rest of its bytes can no longer be framed).
struct Refusal {
  int status = 400;
  std::string reason;
};

class RequestReader {
 public:
  enum class Stage {
    kHead,     // waiting for (the rest of) the head
    kBody,     // the head is in; waiting for the body
    kDone,     // a whole request is ready: TakeRequest()
    kRefused,  // refusal() says why
  };

  // `handler` says how large each request's body may be.
  RequestReader(const Limits& limits, const RequestHandler& handler);
  ~RequestReader();
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  // Reads from `in`, which must begin with the first byte not yet consumed (bytes that were not
  // consumed are offered again, with more after them). Returns how many bytes it consumed; it
  // stops at the end of the head (so that the caller can answer "100 Continue") and at the end of
  // the request (the bytes after it belong to the next one).
  std::size_t Read(std::string_view in);

  Stage stage() const { return stage_; }
  // True once any byte of this request has been seen.
  bool started() const { return started_; }
  // After the head: the client waits for "100 Continue" before it sends the body.
  bool expects_continue() const { return expects_continue_; }
  // After the head: the connection is to be closed after this request's reply.
  bool wants_close() const { return wants_close_; }
  // After the head: the request's method and target (its body may still be coming).
  const Request& request() const { return request_; }
  // The finished request; the reader then starts on the next one.
  Request TakeRequest();
  const Refusal& refusal() const { return refusal_; }

 private:
  class Parser;
  friend class Parser;

  std::size_t ReadHead(std::string_view in);
  std::size_t ReadBody(std::string_view in);
  void Refuse(int status, std::string reason);
  void Reset();

  const Limits& limits_;
  const RequestHandler& handler_;
  std::unique_ptr<Parser> parser_;
  Stage stage_ = Stage::kHead;
  bool started_ = false;
  std::size_t scanned_ = 0;  // head bytes already checked
  std::size_t line_start_ = 0;
  bool expects_continue_ = false;
  bool wants_close_ = false;
  Request request_;
  Refusal refusal_;
};

}  // namespace server::http
