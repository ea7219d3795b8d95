#pragma once
// An HTTP request as the server's handlers see it, and the response they give. The HTTP layer
// (request_reader.h, http_server.h) has already checked the framing: a Request that reaches a
// handler is complete and within every limit.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// True when `a` and `b` are equal but for the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);

struct Request {
  std::string method;  // as sent: "GET", "POST", …
  std::string target;  // as sent, query included
  std::string path;    // the target before '?', percent-decoded
  std::string query;   // the target after '?', as sent (empty when there is none)
  int version = 11;    // 10 or 11
  HeaderList headers;  // in order, names as sent
  std::string body;    // de-chunked
  std::string peer;    // the client's address

  // The value of the first header named `name` (any case), or nullptr.
  const std::string* Header(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::string content_type = "text/plain";
  std::string body;
  HeaderList headers;  // beyond Content-Type, Content-Length and Connection
  // For a refused request: the reason the metrics count it under (not sent).
  const char* refused_as = nullptr;

  static Response Text(int status, std::string body) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }
};

// Gives a request's response back to the HTTP layer; call it exactly once, from any thread.
using Reply = std::function<void(Response)>;
// Runs `work` on one of the server's worker threads, where it may block (on the database).
using Offload = std::function<void(std::function<void()> work)>;

// What serves requests.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  // Called on an I/O thread, which serves many connections: it must not block. Work that may
  // block goes through `offload`; `reply` may be called later, from any thread.
  virtual void Handle(Request request, Reply reply, const Offload& offload) = 0;
  // The largest body `head` (a request whose body has not been read yet) may have, within the
  // server's own limit; a longer one is refused with 413 before it is read.
  virtual std::size_t BodyLimit(const Request& head) const = 0;
};

// The standard reason phrase of `status` ("OK", "Bad Request", …).
const char* ReasonPhrase(int status);

}  // namespace server::http
