#pragma once
// Web requests, asynchronous and polled from routines on the game's one thread:
//
//   auto req = Engine::Current().http.PostForm(url, {{"name", "Game"}, {"add", "0"}});
//   while (!req->isDone()) co_await Wait(0.1);
//   Use(req->text());
//
// Polling a request that is not done lets the transport make progress (libcurl's multi
// interface on the network; no threads). Rules kept for every request:
//  - plain "http://" goes only to loopback hosts; anything else must be "https://", whose
//    certificates are verified. Other addresses are refused at once (with a log line);
//  - "file://PATH" reads a local file;
//  - text fields are sent as ASCII: each character outside it becomes "?";
//  - nothing is retried; the transport's own time limits are the only ones.
// Every request is recorded (method, url, fields, game time) for tests and the QA driver.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"

namespace platform {

class Engine;
class HttpTransport;

struct HttpField {
    std::string name;
    std::string value;
};

// A file part of a multipart form.
struct HttpFilePart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string bytes;
};

// What a request sends, after the ASCII rule has been applied to its text fields.
struct HttpOutgoing {
    std::string method;  // "GET" or "POST"
    std::string url;
    bool multipart = false;
    std::vector<HttpField> fields;
    std::vector<HttpFilePart> files;
    // The fields as "application/x-www-form-urlencoded", in their order.
    std::string FormBody() const;
};

class HttpRequest {
public:
    explicit HttpRequest(HttpOutgoing out) : out_(std::move(out)) {}
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const HttpOutgoing& outgoing() const { return out_; }
    // True once the transfer has ended, answered or failed. Polling a request that is still
    // running lets its transport make progress.
    bool isDone();
    // The reply body (empty until done, and when no reply came).
    const std::string& text() const { return body_; }
    // The reply body decoded as a JPEG or PNG picture, or nullopt.
    std::optional<Picture> texture() const { return DecodePicture(body_); }
    // Empty on success; otherwise why it failed (a transport error, or "HTTP 404" and the like
    // when the server answered with an error status).
    const std::string& error() const { return error_; }
    long status() const { return status_; }  // HTTP status; 0 without a reply

    // For transports: ends the transfer with its outcome (only the first call counts).
    void Finish(long status, std::string body, std::string error);

private:
    friend class HttpService;
    HttpOutgoing out_;
    bool done_ = false;
    long status_ = 0;
    std::string body_;
    std::string error_;
    std::weak_ptr<struct HttpCore> core_;
};
using HttpRequestRef = std::shared_ptr<HttpRequest>;

// Carries requests to their servers: the network, an offline stub or a test's fake.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Starts a transfer. It ends, at once or during a later Pump, with req->Finish. A transport
    // that is destroyed finishes what it still carries with an error.
    virtual void Begin(HttpRequestRef req) = 0;
    // Moves running transfers along without blocking.
    virtual void Pump() {}
    // Blocks for at most `ms` milliseconds of wall time, or until a transfer has news.
    virtual void WaitForActivity(int ms) { (void)ms; }
};

// One request as recorded: what the game sent, and when (game time).
struct HttpRecord {
    struct File {
        std::string name;
        std::string fileName;
        std::size_t size = 0;
    };
    std::string method;
    std::string url;
    std::vector<HttpField> fields;
    std::vector<File> files;
    double t = 0;
};

class HttpService {
public:
    explicit HttpService(Engine& engine);
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    HttpRequestRef Get(const std::string& url);
    // POST of a URL-encoded form.
    HttpRequestRef PostForm(const std::string& url, std::vector<HttpField> fields);
    // POST of a multipart form: the text fields, then the file parts, in their order.
    HttpRequestRef PostMultipart(const std::string& url, std::vector<HttpField> fields, std::vector<HttpFilePart> files);

    // The transport for new requests. Without one set, the engine is offline: every request
    // fails at once (headless runs and tests never reach the network by accident).
    void SetTransport(std::unique_ptr<HttpTransport> transport);
    // Sends over the network (libcurl). `caFile`: a PEM bundle to trust instead of the
    // system's (a self-hosted server); empty for the system's.
    void UseNetwork(const std::string& caFile = "");
    HttpTransport* transport() const;

    // Requests started and not yet finished.
    std::size_t InFlight() const;
    // Lets the transport move (no waiting).
    void Pump();
    // Waits up to `ms` milliseconds of wall time for network activity (the requests' next
    // polls then see it). For tests and the QA driver, which step game time while a real
    // server answers.
    void WaitForActivity(int ms);

    // Every request sent (when the engine records).
    std::vector<HttpRecord> requests;

private:
    HttpRequestRef Send(HttpOutgoing out);
    bool Allowed(const std::string& url, std::string* why);

    Engine* engine_;
    std::shared_ptr<HttpCore> core_;
    std::set<std::string> warned_;  // addresses already refused in the log
};

// Text as ASCII: each UTF-8 character outside ASCII (and each byte that is not UTF-8)
// becomes "?".
std::string ToAscii(std::string_view utf8);
// Percent-encoding of everything but letters, digits and "-._~" (a form value, a path segment).
std::string UrlEscape(std::string_view text);
// Whether a URL's host is a loopback address ("localhost", 127.0.0.0/8, ::1). Userinfo
// ("user@host") never counts as loopback.
bool IsLoopbackUrl(std::string_view url);
// The path of a URL ("/a/b" of "https://host:1/a/b?q"), "" for "file://" addresses.
std::string UrlPath(std::string_view url);

// The network transport (libcurl multi); tests may make their own instance.
std::unique_ptr<HttpTransport> MakeNetworkTransport(const std::string& caFile = "");

}  // namespace platform
