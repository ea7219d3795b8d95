/*
 * Sorts requests by URL path: those listed in table wait in due_ for the next Pump, the others in
 * held for Answer. Both ways end in Deliver, and the destructor cancels what is left.
 */
#include "platform/http_fake.h"

namespace platform {
namespace {
void Deliver(HttpRequest& req, const FakeHttpTransport::Reply& r) {
    if (r.error.empty()) req.Finish(r.status, r.body, "");
    else req.Finish(r.status, "", r.error);
}
}  // namespace

void FakeHttpTransport::Begin(HttpRequestRef req) {
    seen.push_back(req);
    if (table.count(UrlPath(req->outgoing().url))) due_.push_back(std::move(req));
    else held.push_back(std::move(req));
}

// Empties due_ first, so a request begun during delivery waits for the next Pump. The table is
// read again here: a path removed since Begin moves its request to held.
void FakeHttpTransport::Pump() {
    auto due = std::move(due_);
    due_.clear();
    for (auto& req : due) {
        auto it = table.find(UrlPath(req->outgoing().url));
        if (it != table.end()) Deliver(*req, it->second);
        else held.push_back(req);
    }
}

void FakeHttpTransport::Answer(std::size_t index, const Reply& reply) {
    if (index >= held.size()) return;
    HttpRequestRef req = held[index];
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(index));
    Deliver(*req, reply);
}

FakeHttpTransport::~FakeHttpTransport() {
    for (auto& r : due_) r->Finish(0, "", "cancelled");
    for (auto& r : held) r->Finish(0, "", "cancelled");
}

}  // namespace platform
