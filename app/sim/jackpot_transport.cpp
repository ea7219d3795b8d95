/*
 * Holds each jackpot request from Begin until Pump answers it from the in-process pool; a request
 * for another path fails at once with status 0. Answer reads the form fields as text, checks them,
 * and counts the request as refused, a win or a contribution.
 */
#include "app/sim/jackpot_transport.h"

#include <charconv>
#include <string>

namespace slots::sim {

namespace {
constexpr const char* kJackpotPath = "/SLOTs/PHP/jackpot.php";

const std::string* Field(const platform::HttpOutgoing& out, const char* name) {
    for (auto& f : out.fields)
        if (f.name == name) return &f.value;
    return nullptr;
}
}  // namespace

JackpotTransport::~JackpotTransport() {
    // Requests still queued are finished with status 0, so none stays open once the transport is
    // gone.
    for (auto& r : due_) r->Finish(0, "", "cancelled");
}

void JackpotTransport::Begin(platform::HttpRequestRef req) {
    if (platform::UrlPath(req->outgoing().url) != kJackpotPath) {
        // Ranking and avatars: the simulator plays offline.
        req->Finish(0, "", "offline");
        return;
    }
    due_.push_back(std::move(req));
}

void JackpotTransport::Pump() {
    while (!due_.empty()) {
        platform::HttpRequestRef req = std::move(due_.front());
        due_.pop_front();
        Answer(*req);
    }
}

void JackpotTransport::Answer(platform::HttpRequest& req) {
    // The server's checks: a safe game identifier, a whole contribution in range, a flag.
    const platform::HttpOutgoing& out = req.outgoing();
    const std::string* name = Field(out, "name");
    const std::string* add = Field(out, "add");
    const std::string* flag = Field(out, "isJackpot");
    std::int64_t amount = -1;
    if (add && !add->empty()) {
        const auto [end, ec] = std::from_chars(add->data(), add->data() + add->size(), amount);
        // from_chars stops at the first character it cannot use: "12x" parses as 12 but leaves end
        // short, so the whole field is turned down.
        if (ec != std::errc() || end != add->data() + add->size()) amount = -1;
    }
    const bool win = flag && *flag == "True";
    // The flag must be exactly "True" or "False"; a refused request leaves the pool untouched.
    if (!name || !rules::JackpotPool::IsValidGameId(*name) || !rules::JackpotPool::IsValidContribution(amount) ||
        !flag || (!win && *flag != "False")) {
        ++refused_;
        req.Finish(400, "bad request", "");
        return;
    }
    const std::int64_t answer = pool_.Apply(amount, win);
    if (win) {
        ++wins_;
        paid_ += answer;
    } else {
        ++contributions_;
    }
    req.Finish(200, std::to_string(answer), "");
}

}  // namespace slots::sim
