#include "platform/http.h"

#include <arpa/inet.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/engine.h"

namespace platform {

// What the service and its requests share; requests outliving the service see it gone.
struct HttpCore {
    std::unique_ptr<HttpTransport> transport;
    std::size_t inFlight = 0;
};

namespace {

// A local file read for "file://" may not exceed this.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// No network: every request fails at once.
class OfflineTransport final : public HttpTransport {
public:
    void Begin(HttpRequestRef req) override { req->Finish(0, "", "offline: this engine has no network"); }
};

// The part after "://", or an empty view when there is none, which makes the functions built on it
// see an empty host.
std::string_view AfterScheme(std::string_view url) {
    const auto p = url.find("://");
    return p == std::string_view::npos ? std::string_view() : url.substr(p + 3);
}

std::string_view Authority(std::string_view url) {
    const std::string_view rest = AfterScheme(url);
    return rest.substr(0, rest.find_first_of("/?#"));
}

// Only `s` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

void ReadLocalFile(HttpRequest& req) {
    const std::string path(AfterScheme(req.outgoing().url));
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(path, ec);
    const std::uintmax_t size = regular ? std::filesystem::file_size(path, ec) : 0;
    if (!regular || ec) return req.Finish(0, "", "cannot read " + path + " (no such file)");
    if (size > kMaxFileBytes) return req.Finish(0, "", "cannot read " + path + " (too large)");
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that shrank after its size was taken gives a short read, which fails here instead of
    // returning a tail of zero bytes.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return req.Finish(0, "", "cannot read " + path);
    // A local file has no HTTP status, so success is status 0 with an empty error text; callers
    // must tell it from failure by the error.
    req.Finish(0, std::move(bytes), "");
}

}  // namespace

// ---- helpers --------------------------------------------------------------------------------

std::string ToAscii(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // One "?" for a whole multi-byte character (or for what there is of a cut-off one); a
        // byte that cannot start a character is one of its own.
        const std::size_t len = c >= 0xF5 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        // Counting stops at the first byte that is not a continuation byte, so text after a
        // cut-off character survives: the bytes E2 82 41 become "?A".
        std::size_t n = 1;
        while (n < len && i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
        out += '?';
        i += n;
    }
    return out;
}

std::string UrlEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned so that the shift below gives a table index from 0 to 15 for bytes above
    // 0x7F too. A space, 0x20, becomes "%20".
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool IsLoopbackUrl(std::string_view url) {
    const std::string_view authority = Authority(url);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    std::string host;
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        // The brackets come off because inet_pton takes a bare IPv6 address: "[::1]:8080" gives
        // "::1".
        host = std::string(authority.substr(1, close - 1));
    } else {
        host = std::string(authority.substr(0, authority.find(':')));
    }
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::string UrlPath(std::string_view url) {
    if (StartsWithNoCase(url, "file://")) return "";
    const std::string_view rest = AfterScheme(url);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return "/";
    const std::string_view path = rest.substr(slash);
    return std::string(path.substr(0, path.find_first_of("?#")));
}

std::string HttpOutgoing::FormBody() const {
    std::string body;
    for (auto& f : fields) {
        // Each field adds at least '=', so an empty body reliably means the first field, even when
        // its name and value are empty.
        if (!body.empty()) body += '&';
        body += UrlEscape(f.name);
        body += '=';
        body += UrlEscape(f.value);
    }
    return body;
}

// ---- requests -------------------------------------------------------------------------------

bool HttpRequest::isDone() {
    // Polling also drives the transport, so a caller that just loops on isDone lets its own
    // request progress. Once the service is gone the lock yields null and only the stored state is
    // returned.
    if (!done_)
        if (auto core = core_.lock(); core && core->transport) core->transport->Pump();
    return done_;
}

void HttpRequest::Finish(long status, std::string body, std::string error) {
    // The first result stands. Later calls are ignored, which also keeps the in-flight count from
    // dropping twice for one request.
    if (done_) return;
    done_ = true;
    status_ = status;
    body_ = std::move(body);
    error_ = std::move(error);
    // A status of 400 or more counts as an error even though the transfer worked; the body is
    // kept, and an error text given by the transport takes precedence.
    if (error_.empty() && status_ >= 400) error_ = "HTTP " + std::to_string(status_);
    if (auto core = core_.lock(); core && core->inFlight > 0) --core->inFlight;
}

// ---- the service ----------------------------------------------------------------------------

HttpService::HttpService(Engine& engine) : engine_(&engine), core_(std::make_shared<HttpCore>()) {
    core_->transport = std::make_unique<OfflineTransport>();
}

HttpService::~HttpService() {
    // Transfers still running end here, with an error, while their requests can still count down.
    core_->transport.reset();
}

void HttpService::SetTransport(std::unique_ptr<HttpTransport> transport) {
    // The old transport finishes what it carries before the new one takes over.
    core_->transport.reset();
    // Null falls back to the offline transport, so Send has one to call Begin on.
    core_->transport = transport ? std::move(transport) : std::make_unique<OfflineTransport>();
}

void HttpService::UseNetwork(const std::string& caFile) { SetTransport(MakeNetworkTransport(caFile)); }

HttpTransport* HttpService::transport() const { return core_->transport.get(); }

std::size_t HttpService::InFlight() const { return core_->inFlight; }

void HttpService::Pump() {
    if (core_->transport) core_->transport->Pump();
}

void HttpService::WaitForActivity(int ms) {
    // With nothing in flight there is no activity to wait for, so the caller is not held up.
    if (core_->inFlight == 0) return;
    core_->transport->WaitForActivity(ms);
}

HttpRequestRef HttpService::Get(const std::string& url) { return Send({"GET", url, false, {}, {}}); }

HttpRequestRef HttpService::PostForm(const std::string& url, std::vector<HttpField> fields) {
    return Send({"POST", url, false, std::move(fields), {}});
}

HttpRequestRef HttpService::PostMultipart(const std::string& url, std::vector<HttpField> fields,
                                          std::vector<HttpFilePart> files) {
    return Send({"POST", url, true, std::move(fields), std::move(files)});
}

// `why` is written only on refusal, and must not be null then.
bool HttpService::Allowed(const std::string& url, std::string* why) {
    if (StartsWithNoCase(url, "https://")) return true;
    if (StartsWithNoCase(url, "http://")) {
        if (IsLoopbackUrl(url)) return true;
        *why = "plain http is for loopback hosts only; use https";
    } else {
        *why = "unsupported address";
    }
    return false;
}

HttpRequestRef HttpService::Send(HttpOutgoing out) {
    // Texts already in ASCII (nearly all) stay as they are.
    auto ascii = [](std::string& text) {
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            text = ToAscii(text);
    };
    for (auto& f : out.fields) {
        ascii(f.name);
        ascii(f.value);
    }
    for (auto& f : out.files) {
        ascii(f.name);
        ascii(f.fileName);
    }
    // Recorded before the address is checked, so refused requests and local reads appear too. It
    // must also come before `out` is moved into the request below. Files are recorded by size,
    // without their bytes.
    if (engine_->recording) {
        HttpRecord rec{out.method, out.url, out.fields, {}, engine_->time()};
        for (auto& f : out.files) rec.files.push_back({f.name, f.fileName, f.bytes.size()});
        requests.push_back(std::move(rec));
    }
    auto req = std::make_shared<HttpRequest>(std::move(out));
    // The core link and the raised count must be in place before anything can call Finish, which
    // lowers the count through that link; the paths below may finish the request before Send
    // returns.
    req->core_ = core_;
    ++core_->inFlight;
    const std::string& url = req->outgoing().url;
    if (StartsWithNoCase(url, "file://")) {
        if (req->outgoing().method == "GET") ReadLocalFile(*req);
        else req->Finish(0, "", "a local file can only be read");
        return req;
    }
    std::string why;
    if (!Allowed(url, &why)) {
        const std::string where = url.substr(0, url.find('/', url.find("://") + 3));
        // insert reports true only for a new entry, so repeated requests to one refused host log a
        // single warning.
        if (warned_.insert(where).second) engine_->log.Warning("refused request to " + where + ": " + why);
        req->Finish(0, "", "refused: " + why);
        return req;
    }
    core_->transport->Begin(req);
    return req;
}

}  // namespace platform
