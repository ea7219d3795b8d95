// The machine's side of the shared jackpot, against a fake server.
#include <gtest/gtest.h>

#include "rules/jackpot.h"
#include "platform/format.h"
#include "tests/game/online_fixture.h"

namespace slots::testing {
namespace {

using platform::FakeHttpTransport;

// Labels are compared whole, markup included, so a change to the label's colour or wording has to
// be made here too.
constexpr const char* kPrefix = "<color=yellow>JACKPOT:</color> ";

// The avatar is stored and the ranking answered, so the jackpot requests are what varies. No
// jackpot answer is set here: a test that starts the machine without one leaves the start-up
// request held, and Report then sets the table for the requests that follow.
class JackpotTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        store.SetString("playerAvatar", "1");
        http->table[kControl] = {R"({"Items":[]})"};
    }
    // Sends a report answered with `reply` and lets the routine read it.
    void Report(int add, bool win, const FakeHttpTransport::Reply& reply) {
        // The answer must be in the table before the report is sent, or the request would be held
        // and the routine would find nothing to read.
        http->table[kJackpot] = reply;
        m->SendJackpot(add, win);
        engine.Advance(0.1);
    }
};

// Reading the pool is an ordinary report that adds 0. The label rounds 123456.7 to 123,457 while
// the field keeps the fraction.
TEST_F(JackpotTest, StartUpReadsThePoolAndTheLabelShowsItRoundedAndGrouped) {
    http->table[kJackpot] = {"123456.7"};
    StartMachine();
    const auto sent = Sent(kJackpot);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FieldList(*sent[0]),
              (std::vector<std::pair<std::string, std::string>>{{"name", "game1"}, {"add", "0"}, {"isJackpot", "False"}}));
    EXPECT_EQ(sent[0]->outgoing().url, "http://127.0.0.1:8080/SLOTs/PHP/jackpot.php");
    EXPECT_EQ(Label(m->labelJackpot), std::string(kPrefix) + "123,457");
    EXPECT_DOUBLE_EQ(m->jackpot, 123456.7);
}

TEST_F(JackpotTest, UnreadableRepliesShowZeroAndNoAnswerShowsOffline) {
    http->table[kJackpot] = {"777"};
    StartMachine();
    ASSERT_EQ(Label(m->labelJackpot), std::string(kPrefix) + "777");
    const std::pair<const char*, FakeHttpTransport::Reply> cases[] = {
        {"empty", {""}},          {"text", {"lots"}},       {"trailing text", {"12 credits"}},
        {"failed", {"", 0, "timeout"}}, {"error status", {"5000", 503}}, {"negative", {"-5000"}}};
    for (auto& [what, reply] : cases) {
        // Puts 777 back before each case, so the zero that follows comes from this case's reply
        // and not from the one before.
        Report(0, false, {"777"});
        Report(0, false, reply);
        // Only the transfer that got no answer at all, status 0, shows "offline". The 503 did
        // answer, so its body of 5000 is ignored and the label shows 0, as it does for the
        // negative amount.
        EXPECT_EQ(Label(m->labelJackpot), std::string(kPrefix) + (std::string(what) == "failed" ? "offline" : "0")) << what;
        EXPECT_EQ(m->jackpot, 0) << what;
    }
}

TEST_F(JackpotTest, AContributionIsSentAsDecimalText) {
    StartMachine();
    m->totalBet = 450'000;
    // A tenth of the bet goes into the pool: 450,000 gives 45,000, and a bet of 9 rounds down to
    // 0. The number is sent without grouping or decimals.
    Report(rules::JackpotContribution(m->totalBet), false, {"10045000"});
    EXPECT_EQ(Fields(*Sent(kJackpot).back())["add"], "45000");
    EXPECT_EQ(Fields(*Sent(kJackpot).back())["isJackpot"], "False");
    EXPECT_EQ(Label(m->labelJackpot), std::string(kPrefix) + "10,045,000");
    Report(rules::JackpotContribution(9), false, {"10045000"});
    EXPECT_EQ(Fields(*Sent(kJackpot).back())["add"], "0") << "a bet of 9 still reports";
}

TEST_F(JackpotTest, AWinCreditsExactlyTheAnsweredAmountAndShowsItWithTheSpinsWin) {
    StartMachine();
    engine.Advance(5);  // the start-up count-up is over
    m->SetWin(1500);
    // Read after the count-up and after SetWin, so the difference below is the jackpot's credit
    // alone.
    const double before = m->money;
    Report(0, true, {"5000000"});
    EXPECT_EQ(Fields(*Sent(kJackpot).back())["isJackpot"], "True");
    EXPECT_EQ(m->money, before + 5'000'000);
    EXPECT_EQ(m->lastWin, 1500 + 5'000'000) << "the win shows the spin's win plus the jackpot";
    EXPECT_EQ(m->jackpot, 0);
    EXPECT_EQ(Label(m->labelJackpot), std::string(kPrefix) + "0");
    // The new balance is already in the store when the reply has been handled, not only in memory.
    EXPECT_EQ(store.GetString("mm"), platform::FormatGeneral(before + 5'000'000));

    // A failed win report credits nothing.
    Report(0, true, {"", 0, "connection reset"});
    EXPECT_EQ(m->money, before + 5'000'000);
}

TEST_F(JackpotTest, TheLastReplyToArriveWins) {
    // Answers the start-up request, so that after the entry is erased the held list contains just
    // the two reports, in sending order.
    http->table[kJackpot] = {"1"};
    StartMachine();
    http->table.erase(kJackpot);
    m->SendJackpot(1, false);
    m->SendJackpot(2, false);
    ASSERT_EQ(http->held.size(), 2u);
    http->Answer(1, {"200"});
    engine.Advance(0.1);
    // The older report is answered last and its 100 replaces the 200: replies are applied as they
    // arrive, with no check of which request was sent first.
    http->Answer(0, {"100"});
    engine.Advance(0.1);
    EXPECT_EQ(Label(m->labelJackpot), std::string(kPrefix) + "100");
}

}  // namespace
}  // namespace slots::testing
