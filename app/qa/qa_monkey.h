#pragma once
// The monkey soak: plays machines for hours of game time with random input on every control of
// every screen, random keys, typed names, picked pictures, application pauses, forced results now
// and then, and a server that sometimes answers, fails or hangs; and checks all along that the
// game keeps its promises:
//  - the credits ledger balances (balance = start + every recorded change), each cause adds up
//    to what the rules pay (one stake of the total bet per paid spin, none for a free one; line
//    wins in whole line bets; twice the total bet for two scatters; chest prizes between the line
//    bet and the line bet times the lines; wheel rewards from the wheel; risk pay-outs as the stake
//    times a power of two less the stake, or the stake lost; jackpots as the server paid them;
//    the special offer's credits at most once an hour of wall clock; nothing else);
//  - the stored balance, spin count, level and experience are the machine's, and experience
//    adds up along the level curve;
//  - the game never gets stuck: within a bounded game time it accepts a spin again, or shows a
//    feature screen with a control that takes the pointer.
// Run it with `slots-qa monkey` (see MonkeyMain); tests run it in-process for a few minutes.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace slots::qa {

struct MonkeyOptions {
    std::vector<std::string> machines{"Game", "Game2", "Game3"};
    double gameSeconds = 3600;  // of game time on each machine
    std::uint64_t seed = 1;
    double stuckLimit = 120;  // game seconds without a way to play on that count as stuck
    // Where the game keeps its files (empty: in memory). With a directory the soak goes on
    // from what an earlier run left there.
    std::string dataDir;
    // A file descriptor (standard output for the kill test) that hears, one line each, what the
    // game shows and writes, as it happens, so that a process killed at any moment has told
    // all of it (-1: nothing is told):
    //   start MONEY FREE-SPINS SPINS   the machine's scene has started
    //   reset MONEY                    the player comes back with the balance spent elsewhere
    //   write MONEY SPIN FREE BONUS WHEEL CHESTS RISK
    //                                  the store is about to write this balance to disk, with
    //                                  the machine's spin in flight (1) or not, its free spins,
    //                                  a bonus game won and not over (1) or not, the wheel's
    //                                  prize decided and not paid (0: none), the chests opened
    //                                  (as `chests`) and the risk game's pot (as `risk`)
    //   chests CHEST:PRIZE,...|-       the chests the chest game shows open, by chest (0 empty)
    //   risk POT|-                     the risk game's pot as shown ("-": no risk game)
    //   credit DELTA CAUSE             a change of balance the game made and shows
    //   free N                         the free spins left, as shown, when they change
    //   spin N                         a spin started (the spin count)
    //   break WHAT                     an invariant broke
    int tellFd = -1;
    int realityCheckMinutes = -1;  // the reality check's interval; -1: the game's default
};

// What one machine's soak did and found.
struct MonkeyStats {
    std::string machine;
    double gameSeconds = 0;
    double wallSeconds = 0;
    // The monkey's doings.
    long actions = 0, clicks = 0, presses = 0, keys = 0, typed = 0, picks = 0, pauses = 0, forced = 0, reloads = 0,
         brokeReturns = 0, topUps = 0, lobbyVisits = 0;
    // What the game did.
    long spins = 0, paidSpins = 0, freeSpins = 0, freeSpinAwards = 0, bonusGames = 0, riskGames = 0, boosters = 0,
         jackpots = 0, offers = 0, realityChecks = 0;
    // What the server did.
    long answered = 0, failed = 0, hung = 0;
    // The ledger, over every scene load: the sum of all changes, and by cause.
    double ledgerTotal = 0;
    std::map<std::string, double> ledgerByCause;
    double longestWait = 0;  // the longest game time spent without a way to play on
    long breaks = 0;         // invariant breaks
    std::vector<std::string> firstBreaks;
};

// Soaks every machine of the options in turn.
std::vector<MonkeyStats> RunMonkey(const MonkeyOptions& options);
// The soak's figures as a table, then every break found (at most the first few per machine).
void PrintMonkeyReport(const std::vector<MonkeyStats>& stats, std::ostream& out);

// `slots-qa monkey [--hours H] [--machine NAME]... [--seed N] [--reality-check-minutes M]`: H
// hours of game time in all, shared by the machines (default 10 hours over "Game", "Game2" and
// "Game3"), with the reality check every M minutes of play (the game's setting by default).
// Prints the report; exit status 0 when no invariant broke, 1 otherwise, 2 for bad arguments.
int MonkeyMain(int argc, char** argv, std::ostream& out, std::ostream& err);

// `slots-qa kill-test [--kills N] [--seed N] [--dir DIR]`: the monkey plays the machines in a
// process of its own on a data directory, is killed with SIGKILL at N random moments and
// started again on its files each time; the harness keeps its own record of every credit the
// game showed and checks each start against it (qa_kill_test.cpp). Exit status 0 when every
// start matched and play went on, 1 otherwise, 2 for bad arguments.
int KillTestMain(int argc, char** argv, const char* self, std::ostream& out, std::ostream& err);

}  // namespace slots::qa
