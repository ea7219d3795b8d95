// The limits' rules on their own, with the clock in the test's hands: token buckets, the jackpot
// claim rules and the games quota as a group of jackpot requests is settled, and who a request
// comes from behind a trusted proxy.

#include <gtest/gtest.h>

#include <vector>

#include "http/client_address.h"
#include "jackpot_batch.h"
#include "server_app.h"
#include "token_bucket.h"

namespace {

using namespace server;

// Times in these tests are plain microsecond counts passed in as `now`, so a test moves the clock
// by choosing a number and never sleeps.
constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t kMinute = 60 * kSecond;

TEST(TokenBucket, ABurstThenOneTokenPerPeriodAndTheWaitUntilTheNext) {
  const RateRule rule{0.5, 3};  // one every 2 s, bursts of 3
  // With no stored state the bucket counts as full, which is why the first three takes at time 0
  // succeed.
  std::optional<BucketState> state;
  // State is stored only when a token is taken. A refused take leaves the old state in place, so
  // the next refill is still reckoned from the last successful take.
  const auto take = [&](std::int64_t now) -> std::int64_t {  // 0 when taken, else seconds to wait
    BucketState bucket = BucketAt(state, rule, now);
    if (bucket.tokens < 1) return SecondsUntilToken(bucket, rule);
    bucket.tokens -= 1;
    state = bucket;
    return 0;
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(take(0), 0) << i;
  EXPECT_EQ(take(0), 2);
  // One second at 0.5 tokens a second gives half a token; the missing half takes 1 more second.
  EXPECT_EQ(take(kSecond), 1) << "half a token back";
  EXPECT_EQ(take(2 * kSecond), 0);
  EXPECT_EQ(take(2 * kSecond), 2);
  // The take at 2 s left the bucket empty, so three tokens at 0.5 a second need 6 s and it is full
  // at 8 s.
  EXPECT_EQ(FullAt(*state, rule), 2 * kSecond + 6 * kSecond) << "three tokens to come back";
  // The 58 s since the last take would bring 29 tokens, but the burst caps them at 3.
  EXPECT_EQ(BucketAt(state, rule, 60 * kSecond).tokens, 3) << "never more than the burst";
  EXPECT_EQ(BucketAt(state, rule, 0).tokens, state->tokens) << "a clock that went back refills nothing";
}

// The bucket key holds the client but not the game, so one client's requests to different games
// draw on the same bucket. The default rate is the zero rule, which is also what "off" parses to,
// so requests without a rate are not limited.
JackpotRequest Request(const std::string& game, std::int64_t add, bool win, const std::string& client,
                       RateRule rate = {}) {
  JackpotRequest r;
  r.game = game;
  r.add = add;
  r.win = win;
  r.client = client;
  r.rate = {"jackpot/a/" + client, rate};
  return r;
}

// Settles groups one after another, carrying the stored state along as a back-end would.
class Ledger {
 public:
  explicit Ledger(StoragePolicy policy) : policy_(policy) {}
  std::vector<JackpotAnswer> Settle(const std::vector<JackpotRequest>& requests, std::int64_t now) {
    // SettleJackpotBatch reports its results as changes, and each kind must be copied into state_
    // before the next group. A map left out here would make later groups forget pools, spent
    // tokens, contributions or paid claims.
    JackpotBatchChanges changes = SettleJackpotBatch(requests, 1000, now, policy_, state_);
    for (const auto& [game, pool] : changes.pools) state_.pools[game] = pool;
    for (const std::string& game : changes.new_games) state_.known_games.insert(game);
    // The games quota works from this count, so it has to grow together with known_games.
    state_.games_in_all += static_cast<std::int64_t>(changes.new_games.size());
    for (const auto& [key, write] : changes.buckets) state_.buckets[key] = write.state;
    for (const auto& [who, at] : changes.contributed_us) state_.contributed_us[who] = at;
    for (const auto& [who, at] : changes.claimed_us) state_.claimed_us[who] = at;
    return changes.answers;
  }
  std::int64_t Pool(const std::string& game) const {
    const auto it = state_.pools.find(game);
    // A game without a stored pool reads as 1000, the same seed that Settle passes; the two
    // numbers must stay equal.
    return it == state_.pools.end() ? 1000 : it->second;
  }

 private:
  StoragePolicy policy_;
  JackpotBatchState state_;
};

TEST(JackpotSettlement, AClaimIsPaidOnlyToARecentContributorAndOnceAnInterval) {
  StoragePolicy policy;
  policy.claims.window = std::chrono::minutes(10);
  policy.claims.interval = std::chrono::minutes(60);
  Ledger ledger(policy);
  // Folds an answer into one number: a refusal becomes its negated status, such as -403, and
  // anything else is the amount. Amounts here are positive, so the two cannot be confused.
  const auto paid = [](const JackpotAnswer& a) { return a.refusal ? -a.refusal->status : a.amount; };

  // Within one group, in order: a claim before any contribution is refused; one after is paid.
  auto answers = ledger.Settle({Request("G", 0, true, "1.1.1.1"), Request("G", 50, false, "1.1.1.1"),
                                Request("G", 0, true, "1.1.1.1"), Request("G", 0, true, "1.1.1.1"),
                                Request("G", 0, true, "2.2.2.2")},
                               0);
  EXPECT_EQ(paid(answers[0]), -403);
  EXPECT_EQ(paid(answers[1]), 1050);
  EXPECT_EQ(paid(answers[2]), 1050);
  EXPECT_EQ(paid(answers[3]), -429) << "once an interval";
  EXPECT_EQ(answers[3].refusal->retry_after_s, 3600);
  EXPECT_EQ(paid(answers[4]), -403) << "an address that never contributed";
  // The contribution raised the pool to 1050 and the one paid claim put it back to the seed.
  EXPECT_EQ(ledger.Pool("G"), 1000) << "refused claims changed nothing";

  // A claim that also contributes is refused whole: its contribution does not count either.
  answers = ledger.Settle({Request("G", 70, true, "3.3.3.3")}, kMinute);
  EXPECT_EQ(paid(answers[0]), -403);
  EXPECT_EQ(ledger.Pool("G"), 1000);

  // 30 minutes on: contributing again does not shorten the interval; 61 minutes on it is over.
  answers = ledger.Settle({Request("G", 5, false, "1.1.1.1"), Request("G", 0, true, "1.1.1.1")}, 30 * kMinute);
  EXPECT_EQ(paid(answers[1]), -429);
  EXPECT_EQ(answers[1].refusal->retry_after_s, 30 * 60);
  answers = ledger.Settle({Request("G", 0, true, "1.1.1.1")}, 61 * kMinute);
  EXPECT_EQ(paid(answers[0]), -403) << "the contribution at 30 minutes is older than the window";
  // A fresh contribution brings the address back inside the 10-minute window, and the interval
  // ended at 60 minutes. The claim pays 1000 + 5 + 1 = 1006.
  answers = ledger.Settle({Request("G", 1, false, "1.1.1.1"), Request("G", 0, true, "1.1.1.1")}, 62 * kMinute);
  EXPECT_EQ(paid(answers[1]), 1006);
}

TEST(JackpotSettlement, RatesAndTheGamesQuotaRefuseWithoutChangingAPool) {
  StoragePolicy policy;
  policy.quotas.games = 2;
  Ledger ledger(policy);
  // Two tokens, then one an hour. All four requests arrive at time 0, so nothing refills and the
  // third from "c" is refused; the three that pass make 1003.
  const RateRule two{1.0 / 3600, 2};
  auto answers = ledger.Settle({Request("A", 1, false, "c", two), Request("A", 1, false, "c", two),
                                Request("A", 1, false, "c", two), Request("A", 1, false, "d", two)},
                               0);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_FALSE(answers[1].refusal);
  ASSERT_TRUE(answers[2].refusal);
  EXPECT_EQ(answers[2].refusal->status, 429);
  EXPECT_FALSE(answers[3].refusal) << "another address has its own bucket";
  EXPECT_EQ(ledger.Pool("A"), 1003);

  // Two games in all: a third pool is not started; a look at it changes nothing and passes.
  answers = ledger.Settle({Request("B", 5, false, "d"), Request("C", 5, false, "d"), Request("C", 0, false, "d")},
                          kSecond);
  EXPECT_FALSE(answers[0].refusal);
  ASSERT_TRUE(answers[1].refusal);
  EXPECT_EQ(answers[1].refusal->status, 403);
  EXPECT_EQ(answers[2].amount, 1000);
  EXPECT_EQ(ledger.Pool("C"), 1000);
  EXPECT_EQ(ledger.Settle({Request("A", 5, false, "d")}, kSecond)[0].amount, 1008) << "existing pools go on";
}

TEST(ClientAddress, OnlyATrustedProxyNamesTheClient) {
  // A network written without a prefix length, like fd00::1, stands for that single address.
  const std::vector<http::Network> proxies{*http::ParseNetwork("10.0.0.0/8"), *http::ParseNetwork("fd00::1")};
  // Each string in `forwarded` becomes a header line of its own, in order, so a test can send a
  // list within one line or spread over several.
  const auto from = [&](const std::string& peer, std::vector<std::string> forwarded) {
    http::Request r;
    r.peer = peer;
    for (auto& f : forwarded) r.headers.emplace_back("X-Forwarded-For", std::move(f));
    return http::ClientAddress(r, proxies);
  };
  EXPECT_EQ(from("203.0.113.9", {"198.51.100.1"}), "203.0.113.9") << "anyone else's header is ignored";
  EXPECT_EQ(from("10.1.2.3", {"198.51.100.1"}), "198.51.100.1");
  EXPECT_EQ(from("10.1.2.3", {"6.6.6.6, 198.51.100.1, 10.9.9.9"}), "198.51.100.1")
      << "the rightmost address that is not a proxy: the client cannot put one in front";
  EXPECT_EQ(from("10.1.2.3", {"6.6.6.6", "198.51.100.1"}), "198.51.100.1") << "several header lines";
  EXPECT_EQ(from("fd00::1", {"2001:db8::7"}), "2001:db8::7");
  EXPECT_EQ(from("::ffff:10.0.0.5", {"[2001:db8::8]"}), "2001:db8::8") << "a mapped proxy address";
  EXPECT_EQ(from("10.1.2.3", {"10.0.0.9"}), "10.0.0.9") << "only proxies: the farthest one";
  EXPECT_EQ(from("10.1.2.3", {}), "10.1.2.3") << "the proxy's own request";
  // A trusted proxy's header that is not a bare address gives no client at all, rather than
  // falling back to the proxy's address. A port after the address counts as unreadable too.
  EXPECT_EQ(from("10.1.2.3", {"not an address"}), std::nullopt);
  EXPECT_EQ(from("10.1.2.3", {"1.2.3.4:80"}), std::nullopt);

  EXPECT_EQ(http::ClientName("198.51.100.1"), "198.51.100.1");
  // Only the first 64 bits are kept, so changing the lower half of an IPv6 address does not make a
  // new client.
  EXPECT_EQ(http::ClientName("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64") << "an IPv6 client counts per /64";
  EXPECT_EQ(http::ClientName("::ffff:198.51.100.1"), "198.51.100.1");
  // Prefix lengths beyond 32 bits for IPv4 or 128 for IPv6, an empty or non-numeric length, and
  // text that is no address must all fail to parse.
  for (const char* bad : {"10.0.0.0/33", "fd00::/129", "10.0.0.0/", "10.0.0.0/x", "ten", ""}) {
    EXPECT_FALSE(http::ParseNetwork(bad)) << bad;
  }
}

TEST(RateOption, ReadsCountsPerUnitWithABurstOrOff) {
  const struct {
    const char* text;
    // No value means the text must be rejected, while an empty RateRule is the valid result of
    // "off".
    std::optional<RateRule> rule;
  } cases[] = {{"50/s,500", RateRule{50, 500}}, {"20/min,20", RateRule{20.0 / 60, 20}},
               {"3/h,1", RateRule{3.0 / 3600, 1}}, {"off", RateRule{}},
               {"50/s", std::nullopt},          {"0/s,5", std::nullopt},
               {"5/day,5", std::nullopt},       {"5/s,0", std::nullopt},
               {"-5/s,5", std::nullopt},        {"", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto rule = ParseRateRule(c.text);
    ASSERT_EQ(rule.has_value(), c.rule.has_value());
    if (!rule) continue;
    EXPECT_DOUBLE_EQ(rule->per_second, c.rule->per_second);
    EXPECT_DOUBLE_EQ(rule->burst, c.rule->burst);
    // The rule holds only a rate per second, so 20/min is stored as a third of a token a second
    // and the formatter has to find the unit and count again.
    EXPECT_EQ(FormatRateRule(*rule), c.text) << "written back as read";
  }
}

}  // namespace
