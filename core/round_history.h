#pragma once
// The game history of one machine: every round as the player can recall it. A round begins
// with a paid spin's settlement and holds what followed until the next paid spin: the grid,
// the paying lines, the win of each source (the features' and the risk game's included), the
// balance before and after, the features it started, and the free-spin series it won. Each
// change is saved at once to the engine's round store, so a kill loses nothing settled.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/round_store.h"

namespace slots {

enum class MoneyCause;

struct WinsBySource {
    double lines = 0;       // the paying lines
    double twoScatter = 0;  // the award for exactly two scatters
    double freeSpins = 0;   // what the free-spin series won on its lines and scatters
    double chest = 0;
    double wheel = 0;
    double risk = 0;  // the risk game's net: the pot it paid less the win it staked
    double jackpot = 0;
    bool operator==(const WinsBySource&) const = default;
};

struct PaidLineRecord {
    int line = 0;  // the payline's number, from 1
    int symbol = -1;
    int count = 0;
    double win = 0;
    bool operator==(const PaidLineRecord&) const = default;
};

// One spin as the history keeps it; a paid spin that won free spins holds them in `series`.
struct RoundRecord {
    std::int64_t time = 0;  // the wall clock at the settlement, seconds since 1970
    int lines = 0;
    double lineBet = 0;
    double totalBet = 0;
    std::array<std::array<int, 3>, 5> grid{};  // reel by reel, top row first
    std::vector<PaidLineRecord> paylines;
    WinsBySource wins;
    double before = 0;  // the balance before the stake
    double after = 0;   // the balance after the last change the round made
    std::vector<std::string> features;  // "freeSpins", "bonus", "booster", "jackpot"
    std::vector<RoundRecord> series;

    platform::Json ToJson() const;
    // Appends the text of ToJson().Dump() to `out` without building the tree, so a save during
    // play allocates nothing once `out` has room.
    void AppendJson(std::string& out) const;
    static std::optional<RoundRecord> FromJson(const platform::Json& json);
};

// What the settlement tells the history about the spin it settled.
struct SettledSpin {
    std::array<std::array<int, 3>, 5> grid{};
    std::vector<PaidLineRecord> paylines;
    bool freeSpins = false, bonus = false, booster = false, jackpot = false;
};

class RoundHistory {
public:
    // Rounds the history screen shows.
    static constexpr int kShown = 100;

    // The history of `machine` (its game identifier) in `store`.
    RoundHistory(platform::RoundStore& store, std::string machine);

    // A spin's settlement begins: a paid one (before its stake) opens a new round; a free one
    // joins the series of the round that won it.
    void BeginSpin(bool freeSpin, int lines, double lineBet, double totalBet, double balance, std::int64_t time);
    // The balance changed by `cause` from `before` to `after`.
    void Credit(double before, double after, MoneyCause cause);
    // The settlement has decided the grid, the lines and the features of the spin.
    void EndSpin(const SettledSpin& spin);

    // The newest rounds of this machine, newest first (records that do not read are skipped).
    std::vector<RoundRecord> Newest(int count = kShown) const;
    const std::string& machine() const { return machine_; }

private:
    void Save();
    RoundRecord* Spin();  // the spin being settled or the last one settled

    platform::RoundStore& store_;
    std::string machine_;
    std::int64_t number_ = 0;  // the open round's number; 0 before the first
    RoundRecord round_;               // the open round; its lists keep their room from round to round
    bool open_ = false;               // a round has begun
    std::vector<RoundRecord> spare_;  // spins of series gone, kept for their room
    bool inSeries_ = false;    // the last spin begun was a free one of round_'s series
    bool inSpin_ = false;      // between BeginSpin and EndSpin: saved at the end
    bool failedOnce_ = false;  // a failed save was reported
    static constexpr std::size_t kTextRoom = 4096;  // a round without a long series fits
    std::string text_;         // the record's text, kept so that its room is reused
};

}  // namespace slots
