// The network transport in the browser: emscripten's fetch (the browser's own HTTP stack, its
// certificate checks and its same-origin rules). Transfers finish from the browser's event
// loop, between frames; Pump has nothing to do.
#include <emscripten/fetch.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/http.h"

namespace platform {
namespace {

constexpr unsigned kTransferTimeoutMs = 60000;
constexpr std::size_t kMaxReplyBytes = 16u << 20;

// A multipart/form-data body: the text fields, then the file parts, in their order.
std::string MultipartBody(const HttpOutgoing& out, std::string* boundary) {
    for (unsigned n = 0;; ++n) {
        char b[48];
        std::snprintf(b, sizeof b, "slots-form-boundary-%08x", 0x5a17u * (n + 1));
        *boundary = b;
        std::string body;
        for (const HttpField& f : out.fields)
            body += "--" + *boundary + "\r\nContent-Disposition: form-data; name=\"" + f.name + "\"\r\n\r\n" + f.value +
                    "\r\n";
        for (const HttpFilePart& f : out.files)
            body += "--" + *boundary + "\r\nContent-Disposition: form-data; name=\"" + f.name + "\"; filename=\"" +
                    f.fileName + "\"\r\nContent-Type: " + f.contentType + "\r\n\r\n" + f.bytes + "\r\n";
        body += "--" + *boundary + "--\r\n";
        // The boundary must not occur inside a part; with one that does, take another.
        std::size_t uses = 0;
        for (std::size_t at = body.find(*boundary); at != std::string::npos; at = body.find(*boundary, at + 1)) ++uses;
        if (uses == out.fields.size() + out.files.size() + 1) return body;
    }
}

class FetchTransport;

struct Transfer {
    FetchTransport* owner = nullptr;
    HttpRequestRef req;
    std::string body;
    std::string contentType;
    emscripten_fetch_t* fetch = nullptr;
};

class FetchTransport final : public HttpTransport {
public:
    FetchTransport() = default;
    ~FetchTransport() override {
        for (auto& [raw, t] : active_) {
            t->req->Finish(0, "", "cancelled");
            if (t->fetch) emscripten_fetch_close(t->fetch);  // aborts it; no callback follows
        }
    }
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    void Begin(HttpRequestRef req) override {
        auto t = std::make_unique<Transfer>();
        t->owner = this;
        t->req = std::move(req);
        const HttpOutgoing& out = t->req->outgoing();
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", out.method == "POST" ? "POST" : "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = kTransferTimeoutMs;
        attr.onsuccess = &Done;
        attr.onerror = &Done;
        attr.userData = t.get();
        const char* headers[3] = {nullptr, nullptr, nullptr};
        if (out.method == "POST") {
            if (out.multipart) {
                std::string boundary;
                t->body = MultipartBody(out, &boundary);
                t->contentType = "multipart/form-data; boundary=" + boundary;
            } else {
                t->body = out.FormBody();
                t->contentType = "application/x-www-form-urlencoded";
            }
            headers[0] = "Content-Type";
            headers[1] = t->contentType.c_str();
            attr.requestHeaders = headers;
            attr.requestData = t->body.data();
            attr.requestDataSize = t->body.size();
        }
        // Listed before it starts: a transfer the browser refuses at once may finish inside
        // emscripten_fetch.
        Transfer* raw = t.get();
        HttpRequestRef started = t->req;
        active_.emplace(raw, std::move(t));
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, started->outgoing().url.c_str());
        auto it = active_.find(raw);
        if (it == active_.end()) return;
        if (!fetch) {
            active_.erase(it);
            return started->Finish(0, "", "cannot start a transfer");
        }
        raw->fetch = fetch;
    }

private:
    static void Done(emscripten_fetch_t* fetch) {
        auto* t = static_cast<Transfer*>(fetch->userData);
        FetchTransport* self = t->owner;
        auto it = self->active_.find(t);
        if (it == self->active_.end()) return;
        std::unique_ptr<Transfer> mine = std::move(it->second);
        self->active_.erase(it);
        const long status = fetch->status;
        const auto size = static_cast<std::size_t>(fetch->numBytes);
        if (status == 0) {
            // No reply: the browser does not say why (offline, refused, timed out, blocked).
            mine->req->Finish(0, "", fetch->statusText[0] ? fetch->statusText : "no reply from the server");
        } else if (size > kMaxReplyBytes) {
            mine->req->Finish(status, "", "reply too large");
        } else {
            mine->req->Finish(status, std::string(fetch->data ? fetch->data : "", fetch->data ? size : 0), "");
        }
        emscripten_fetch_close(fetch);
    }

    std::map<Transfer*, std::unique_ptr<Transfer>> active_;
};

}  // namespace

// The browser keeps its own trusted certificates; a bundle of our own cannot be given to it.
std::unique_ptr<HttpTransport> MakeNetworkTransport(const std::string& caFile) {
    (void)caFile;
    return std::make_unique<FetchTransport>();
}

}  // namespace platform
