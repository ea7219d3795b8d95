// The network transport: libcurl's multi interface, driven by polls from the game's thread.
#include <curl/curl.h>

#include <map>
#include <mutex>

#include "platform/http.h"

namespace platform {
namespace {

// The platform's own limits: a server that never answers fails after these.
constexpr long kConnectTimeoutS = 15;
// Covers the whole exchange, connecting included, so a reply still arriving steadily after 60
// seconds is failed too.
constexpr long kTransferTimeoutS = 60;
// A reply larger than this is cut off as a failure rather than held in memory.
constexpr std::size_t kMaxReplyBytes = 16u << 20;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Everything one request needs until it ends. Curl keeps raw pointers into this object (the write
// target and the error buffer), so it must not move in memory while its handle is in use; the map
// therefore holds it by unique_ptr.
struct Transfer {
    HttpRequestRef req;
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    // The easy handle goes first because it still refers to the form and the header list. By now
    // it must already be out of the multi handle.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
    }
};

// Curl calls this for each piece of the reply. The size is checked before appending: a body of
// exactly 16,777,216 bytes is kept, and one byte more returns 0. Curl takes a short count as a
// write error, and tooLarge lets Complete give the real reason.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > kMaxReplyBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

class CurlTransport final : public HttpTransport {
public:
    explicit CurlTransport(std::string caFile) : caFile_(std::move(caFile)) {
        GlobalInit();
        multi_ = curl_multi_init();
    }
    // Ends what is still running, so nobody goes on polling a request that cannot finish. Each
    // handle leaves the multi handle before clear() frees it, and the multi handle goes last.
    ~CurlTransport() override {
        for (auto& [easy, t] : active_) {
            curl_multi_remove_handle(multi_, easy);
            t->req->Finish(0, "", "cancelled");
        }
        active_.clear();
        curl_multi_cleanup(multi_);
    }
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    // A request that cannot start is finished here with an error, and the local Transfer frees
    // whatever was set up. Only a transfer the multi handle accepted enters active_.
    void Begin(HttpRequestRef req) override {
        auto t = std::make_unique<Transfer>();
        t->req = std::move(req);
        t->easy = curl_easy_init();
        if (!multi_ || !t->easy) return t->req->Finish(0, "", "cannot start a transfer");
        if (!Configure(*t)) return t->req->Finish(0, "", "cannot set up the transfer");
        if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) return t->req->Finish(0, "", "cannot start a transfer");
        CURL* easy = t->easy;
        active_.emplace(easy, std::move(t));
        // Starts the work now instead of at the next poll; a transfer that fails quickly may be
        // finished before Begin returns.
        Pump();
    }

    // Moves all transfers along, then completes those that ended. The early return also covers a
    // null multi_, since Begin then adds nothing to active_.
    void Pump() override {
        if (active_.empty()) return;
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = active_.find(msg->easy_handle);
            if (it == active_.end()) continue;
            // Taken out of the map before Complete runs, so active_ no longer lists a request when
            // its Finish is called.
            std::unique_ptr<Transfer> t = std::move(it->second);
            active_.erase(it);
            // Copied first, because the message is not valid after curl_multi_remove_handle.
            const CURLcode result = msg->data.result;
            curl_multi_remove_handle(multi_, t->easy);
            Complete(*t, result);
        }
    }

    void WaitForActivity(int ms) override {
        // With no transfers curl_multi_poll would still sleep for the full time.
        if (active_.empty()) return;
        curl_multi_poll(multi_, nullptr, 0, ms, nullptr);
    }

private:
    // Collects every option's result in ok; &= does not stop at a failure, but a single one makes
    // Begin give the transfer up.
    bool Configure(Transfer& t) {
        const HttpOutgoing& out = t.req->outgoing();
        CURL* e = t.easy;
        bool ok = curl_easy_setopt(e, CURLOPT_URL, out.url.c_str()) == CURLE_OK;
        // Keeps curl to the web even if the address names another scheme it supports, such as
        // file.
        ok &= curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
        ok &= curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
        ok &= curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
        // 2 demands that the certificate names the host; VERIFYPEER alone checks only who signed
        // it.
        ok &= curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
        if (!caFile_.empty()) ok &= curl_easy_setopt(e, CURLOPT_CAINFO, caFile_.c_str()) == CURLE_OK;
        ok &= curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS) == CURLE_OK;
        ok &= curl_easy_setopt(e, CURLOPT_TIMEOUT, kTransferTimeoutS) == CURLE_OK;
        ok &= curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody) == CURLE_OK;
        ok &= curl_easy_setopt(e, CURLOPT_WRITEDATA, &t) == CURLE_OK;
        ok &= curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText) == CURLE_OK;
        // Without this curl would hold large bodies back for a "100 Continue" that some
        // servers never send; the request carries no header of the game's own.
        t.headers = curl_slist_append(nullptr, "Expect:");
        ok &= t.headers && curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers) == CURLE_OK;
        if (out.method == "POST" && out.multipart) {
            t.mime = curl_mime_init(e);
            if (!t.mime) return false;
            for (auto& f : out.fields) {
                curl_mimepart* part = curl_mime_addpart(t.mime);
                // Curl copies names and data into the part, so the form does not depend on the
                // request's strings.
                ok &= part && curl_mime_name(part, f.name.c_str()) == CURLE_OK &&
                      curl_mime_data(part, f.value.data(), f.value.size()) == CURLE_OK;
            }
            for (auto& f : out.files) {
                curl_mimepart* part = curl_mime_addpart(t.mime);
                ok &= part && curl_mime_name(part, f.name.c_str()) == CURLE_OK &&
                      curl_mime_data(part, f.bytes.data(), f.bytes.size()) == CURLE_OK &&
                      curl_mime_filename(part, f.fileName.c_str()) == CURLE_OK &&
                      curl_mime_type(part, f.contentType.c_str()) == CURLE_OK;
            }
            ok &= curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime) == CURLE_OK;
        } else if (out.method == "POST") {
            const std::string body = out.FormBody();
            // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once;
            // body is gone when this block ends.
            ok &= curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK;
            ok &= curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str()) == CURLE_OK;
        }
        return ok;
    }

    // CURLE_OK means only that a reply arrived whole: a 404 takes that path too, with its status
    // and body. A failed transfer can also have a status, when it broke off after the headers.
    static void Complete(Transfer& t, CURLcode result) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        if (result == CURLE_OK) return t.req->Finish(status, std::move(t.body), "");
        // From the most exact reason to the most general: for an oversized reply curl itself would
        // report just a write error.
        std::string why = t.tooLarge ? "reply too large" : t.errorText[0] ? t.errorText : curl_easy_strerror(result);
        t.req->Finish(status, "", std::move(why));
    }

    std::string caFile_;
    CURLM* multi_ = nullptr;
    // Keyed by easy handle, the one thing a curl message names its transfer by.
    std::map<CURL*, std::unique_ptr<Transfer>> active_;
};

}  // namespace

std::unique_ptr<HttpTransport> MakeNetworkTransport(const std::string& caFile) {
    return std::make_unique<CurlTransport>(caFile);
}

}  // namespace platform
