/*
 * Turns the raw bytes of a connection into a Request. ReadHead checks the head byte by byte and
 * gives it to the Beast parser only once its empty line has arrived; ReadBody then passes on body
 * bytes as they come. The parser calls back into Parser, which fills the reader's request_ and
 * checks the fields. A failed check from either side ends in RequestReader::Refuse, after which
 * Read consumes nothing. TakeRequest moves the finished request out and resets everything for the
 * next one.
 */
#include "http/request_reader.h"

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace server::http {
namespace {

namespace beast = boost::beast;
using beast::error_code;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a path; nothing when an escape is malformed.
std::optional<std::string> DecodePath(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist: "%4" has size 2, so 0 + 2 >= 2 fails, while "%41" passes and gives 4
    // * 16 + 1 = 65, 'A'.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Whether a comma-separated header value holds `token` (any case).
bool HasToken(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    // Without a comma, substr(0, npos) takes the whole rest, so the last item is compared too
    // before the loop ends.
    if (EqualsNoCase(Trim(value.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

// Beast's parser frames the head and the body; this adds the checks it leaves out and collects
// the request. A check that fails records the refusal and stops the parser with an error.
class RequestReader::Parser final : public beast::http::basic_parser<true> {
 public:
  explicit Parser(RequestReader& reader) : reader_(reader) {
    // ReadHead already holds the head to max_head_bytes, so this slightly larger limit leaves that
    // refusal to its scan.
    header_limit(static_cast<std::uint32_t>(reader.limits_.max_head_bytes + 4));
    body_limit(reader.limits_.max_body_bytes);
  }
  bool refused = false;

 private:
  // The error code only makes put() stop. ReadHead and ReadBody look at the stage first, so the
  // status recorded here is the one that stands.
  void Refuse(int status, std::string reason, error_code& ec) {
    reader_.Refuse(status, std::move(reason));
    refused = true;
    ec = beast::http::error::bad_field;
  }

  void on_request_impl(beast::http::verb, beast::string_view method, beast::string_view target,
                       int version, error_code& ec) override {
    Request& r = reader_.request_;
    // Beast gives the version as major * 10 + minor, so HTTP/1.1 is 11.
    if (version != 10 && version != 11) return Refuse(505, "HTTP version not supported", ec);
    if (target.empty() || target.front() != '/') return Refuse(400, "bad request target", ec);
    r.method.assign(method.data(), method.size());
    r.target.assign(target.data(), target.size());
    r.version = version;
    const std::string_view whole(target.data(), target.size());
    const std::size_t question = whole.find('?');
    // The query is split off before decoding, so an escaped "%3F" becomes part of the path.
    // "/a%20b?x=1" gives path "/a b" and query "x=1"; target and query stay undecoded.
    auto path = DecodePath(whole.substr(0, question));
    if (!path) return Refuse(400, "bad escape in the path", ec);
    r.path = std::move(*path);
    if (question != std::string_view::npos) r.query = whole.substr(question + 1);
  }

  void on_response_impl(int, beast::string_view, int, error_code&) override {}

  void on_field_impl(beast::http::field, beast::string_view name_view, beast::string_view value_view,
                     error_code& ec) override {
    // Counted before the trailer check, so head and trailer fields share one limit.
    if (++fields_ > reader_.limits_.max_headers) return Refuse(431, "too many headers", ec);
    if (in_trailer_) return;  // trailer fields carry nothing the server uses
    const std::string_view name(name_view.data(), name_view.size());
    const std::string_view value(value_view.data(), value_view.size());
    if (EqualsNoCase(name, "Content-Length")) {
      if (++lengths_ > 1) return Refuse(400, "repeated Content-Length", ec);
      // Digits only: "+5" and "5, 5" are both refused here.
      if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return Refuse(400, "bad Content-Length", ec);
      }
    } else if (EqualsNoCase(name, "Transfer-Encoding")) {
      if (reader_.request_.version == 10) return Refuse(400, "transfer coding in HTTP/1.0", ec);
      if (++codings_ > 1) return Refuse(400, "repeated Transfer-Encoding", ec);
      if (!EqualsNoCase(Trim(value), "chunked")) return Refuse(400, "unsupported transfer coding", ec);
    } else if (EqualsNoCase(name, "Host")) {
      if (++hosts_ > 1) return Refuse(400, "repeated Host", ec);
    } else if (EqualsNoCase(name, "Content-Type")) {
      if (++types_ > 1) return Refuse(400, "repeated Content-Type", ec);
    } else if (EqualsNoCase(name, "Expect")) {
      if (!EqualsNoCase(Trim(value), "100-continue")) return Refuse(417, "unsupported expectation", ec);
      reader_.expects_continue_ = reader_.request_.version == 11;
    } else if (EqualsNoCase(name, "Connection")) {
      if (HasToken(value, "close")) close_ = true;
      if (HasToken(value, "keep-alive")) keep_alive_ = true;
    }
    reader_.request_.headers.emplace_back(name, value);
  }

  void on_header_impl(error_code& ec) override {
    const Request& r = reader_.request_;
    // These checks need every field of the head, since fields may come in any order.
    if (r.version == 11 && hosts_ == 0) return Refuse(400, "missing Host", ec);
    if (lengths_ > 0 && codings_ > 0) return Refuse(400, "both Content-Length and Transfer-Encoding", ec);
    // "close" wins when both tokens are present. Without either, HTTP/1.1 stays open and HTTP/1.0
    // closes.
    reader_.wants_close_ = close_ || (r.version == 10 && !keep_alive_);
    // Beast reports the trailer of a chunked body through on_field_impl as well; from here on its
    // fields are counted but not stored.
    in_trailer_ = true;
    // The handler can lower the configured maximum for this request but not raise it.
    body_limit_ = std::min(reader_.limits_.max_body_bytes, reader_.handler_.BodyLimit(r));
    body_limit(body_limit_);  // what a chunked body is held to
  }

  void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code& ec) override {
    // A declared length is refused before any body byte is stored. A chunked body has no length
    // here.
    if (length && *length > body_limit_) return Refuse(413, "request too large", ec);
  }

  std::size_t on_body_impl(beast::string_view body, error_code&) override {
    reader_.request_.body.append(body.data(), body.size());
    return body.size();
  }

  void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override {}

  std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, error_code&) override {
    reader_.request_.body.append(body.data(), body.size());
    return body.size();
  }

  void on_finish_impl(error_code&) override {}

  RequestReader& reader_;
  std::size_t fields_ = 0;
  std::size_t body_limit_ = 0;
  int lengths_ = 0, codings_ = 0, hosts_ = 0, types_ = 0;
  bool close_ = false, keep_alive_ = false, in_trailer_ = false;
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads b for as many characters as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Returns the first match in order of arrival, or null. The pointer leads into headers, so it
// lasts only while they are unchanged.
const std::string* Request::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsNoCase(key, name)) return &value;
  }
  return nullptr;
}

// Both arguments are kept by reference and must outlive the reader.
RequestReader::RequestReader(const Limits& limits, const RequestHandler& handler)
    : limits_(limits), handler_(handler) {
  Reset();
}
// Defined here because unique_ptr needs the complete Parser type to delete it.
RequestReader::~RequestReader() = default;

void RequestReader::Reset() {
  // A Beast parser handles a single message, so each request gets a new one.
  parser_ = std::make_unique<Parser>(*this);
  stage_ = Stage::kHead;
  started_ = false;
  scanned_ = 0;
  line_start_ = 0;
  expects_continue_ = false;
  wants_close_ = false;
  request_ = Request{};
}

void RequestReader::Refuse(int status, std::string reason) {
  // The first refusal is kept; later ones change nothing.
  if (stage_ == Stage::kRefused) return;
  stage_ = Stage::kRefused;
  refusal_ = Refusal{status, std::move(reason)};
}

// Reset also clears wants_close_, so the caller must read wants_close() before this call.
Request RequestReader::TakeRequest() {
  Request done = std::move(request_);
  Reset();
  return done;
}

std::size_t RequestReader::Read(std::string_view in) {
  switch (stage_) {
    case Stage::kHead: return ReadHead(in);
    case Stage::kBody: return ReadBody(in);
    default: return 0;
  }
}

std::size_t RequestReader::ReadHead(std::string_view in) {
  // Empty lines before a request line are skipped (some clients end a body with CRLF).
  std::size_t skipped = 0;
  if (!started_) {
    while (skipped + 2 <= in.size() && in[skipped] == '\r' && in[skipped + 1] == '\n') skipped += 2;
    in.remove_prefix(skipped);
    // A lone CR may be half of another empty line, so it is left unconsumed until the next byte
    // shows which.
    if (in.empty() || (in.size() == 1 && in[0] == '\r')) return skipped;
    started_ = true;
  }
  // Every byte of the head is checked once, as it comes, so a head over the limit is refused as
  // soon as it crosses it.
  std::size_t head_size = 0;
  // An unfinished head is not consumed and is offered again from its first byte, so indexes stay
  // valid between calls and the scan resumes where it stopped.
  std::size_t i = scanned_;
  for (; i < in.size(); ++i) {
    if (i >= limits_.max_head_bytes) {
      Refuse(431, "request head too large");
      return skipped;
    }
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c == '\r') {
      // Breaking on the CR stores its index in scanned_, so the next call checks the pair
      // together.
      if (i + 1 == in.size()) break;  // its LF is still to come
      if (in[i + 1] != '\n') {
        Refuse(400, "bare CR in the head");
        return skipped;
      }
      continue;
    }
    if (c == '\n') {
      if (i == 0 || in[i - 1] != '\r') {
        Refuse(400, "bare LF in the head");
        return skipped;
      }
      // For "GET / HTTP/1.1\r\n\r\n" the first LF, at 15, sets line_start_ to 16; the second, at
      // 17, equals 16 + 1, so head_size is 18.
      if (line_start_ + 1 == i) {  // an empty line ends the head
        head_size = i + 1;
        break;
      }
      line_start_ = i + 1;
      continue;
    }
    if (i == line_start_ && i > 0 && (c == ' ' || c == '\t')) {
      Refuse(400, "folded header line");
      return skipped;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7f) {
      Refuse(400, "control character in the head");
      return skipped;
    }
  }
  if (head_size == 0) {
    scanned_ = i;
    return skipped;
  }

  error_code ec;
  // Only the head is passed on; body bytes after it wait for the next Read, so the caller can act
  // in between.
  const std::size_t used = parser_->put(boost::asio::const_buffer(in.data(), head_size), ec);
  if (stage_ == Stage::kRefused) return skipped;
  if (ec || used != head_size || !parser_->is_header_done()) {
    // The constructor's body limit already applies here, so a Content-Length above max_body_bytes
    // can fail with the head.
    if (ec == beast::http::error::body_limit) {
      Refuse(413, "request too large");
    } else {
      Refuse(ec == beast::http::error::header_limit ? 431 : 400, "malformed request head");
    }
    return skipped;
  }
  // Without eager, put() would return after each element, such as a single chunk header.
  parser_->eager(true);
  stage_ = parser_->is_done() ? Stage::kDone : Stage::kBody;
  // A request with no body to send is already done, so its client waits for no interim answer.
  expects_continue_ = expects_continue_ && stage_ == Stage::kBody;
  return skipped + head_size;
}

std::size_t RequestReader::ReadBody(std::string_view in) {
  if (in.empty()) return 0;
  error_code ec;
  const std::size_t used = parser_->put(boost::asio::const_buffer(in.data(), in.size()), ec);
  if (stage_ == Stage::kRefused) return used;
  // Running out of input is normal between reads; what was not used is offered again.
  if (ec == beast::http::error::need_more) ec = {};
  if (ec) {
    Refuse(ec == beast::http::error::body_limit ? 413 : 400,
           ec == beast::http::error::body_limit ? "request too large" : "malformed request body");
    return used;
  }
  if (parser_->is_done()) {
    stage_ = Stage::kDone;
  } else if (used == 0 && in.size() > limits_.max_head_bytes) {
    // The parser waits for the end of a line (a chunk size, a trailer) that never comes.
    Refuse(400, "malformed request body");
  }
  return used;
}

}  // namespace server::http
