#pragma once
// The game's web server as the simulator needs it: an in-process transport that answers the
// jackpot requests from a pool with the rules' arithmetic (the server's own), and refuses every
// other request at once, as an offline game would see it. It also counts what the machine
// reported, which is how the simulator sees spins start and jackpots fall.
#include <cstdint>
#include <deque>

#include "platform/http.h"
#include "rules/jackpot.h"

namespace slots::sim {

class JackpotTransport final : public platform::HttpTransport {
public:
    explicit JackpotTransport(std::int64_t seed = rules::JackpotPool::kDefaultSeed) : pool_(seed) {}
    ~JackpotTransport() override;

    void Begin(platform::HttpRequestRef req) override;
    // Answers what was sent since the last pump: a reply comes at the request's first poll.
    void Pump() override;

    const rules::JackpotPool& pool() const { return pool_; }
    // Contribution reports received ("isJackpot" False), the machine's start-up report included.
    std::int64_t contributions() const { return contributions_; }
    // Win reports received ("isJackpot" True) and the credits paid for them.
    std::int64_t wins() const { return wins_; }
    std::int64_t paid() const { return paid_; }
    // Requests the pool refused as bad input (HTTP 400); none in a healthy run.
    std::int64_t refused() const { return refused_; }

private:
    void Answer(platform::HttpRequest& req);

    rules::JackpotPool pool_;
    std::deque<platform::HttpRequestRef> due_;
    std::int64_t contributions_ = 0, wins_ = 0, paid_ = 0, refused_ = 0;
};

}  // namespace slots::sim
