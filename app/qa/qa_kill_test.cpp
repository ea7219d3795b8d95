// The kill test: the monkey plays in a process of its own on a data directory and is killed with
// SIGKILL at random moments, then started again on its files, over and over. The harness reads
// what the game tells as it happens (MonkeyOptions::tellFd) and keeps its own record: the
// balance as shown (the start's, then every credit), the free spins as shown, the balances the
// store was about to write. Each start must show the recorded balance, or one the store had
// written but the game had not shown yet; no free spin shown may be gone; every paid spin takes
// its stake (the player's own check); and after every restart play goes on (a spin starts, and
// only then is the kill armed). Real wall-clock delays are the point of it: the kills land
// wherever the game happens to be.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/qa/qa_monkey.h"
#include "platform/format.h"

namespace slots::qa {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The harness's record of what the game showed, and what it found.
struct Record {
    bool started = false;
    double balance = 0;          // as shown
    std::vector<double> written;  // balances the store wrote in this run, in order
    // By machine: the free spins as shown, and a paid spin that has shown no stake yet.
    std::map<std::string, int> freeSpins;
    std::map<std::string, bool> stakeOwed;
    // By machine: the free spins of each write since they were last shown.
    std::map<std::string, std::vector<int>> freeWritten;
    // By machine: whether the last write had its spin in flight; and, after a start on a spin
    // in flight, the free spins shown before the kill, which its settlement must give back
    // (less the one it plays) when the spin is played again (-1: none owed).
    std::map<std::string, bool> inFlightWritten;
    std::map<std::string, int> freeOwed;
    // By machine: the feature games as the last two writes held them, as shown, and what a
    // start owes of them (the screen reopened on the same chests and pot, the wheel's decided
    // prize paid) before its next spin.
    struct Features {
        double money = -1;
        bool bonus = false;
        long long wheel = 0;
        std::string chests = "-", risk = "-";
    };
    std::map<std::string, Features> lastWrite, prevWrite;
    std::map<std::string, std::string> chestsShown, riskShown;
    struct Owed {
        bool bonus = false;
        std::string chests = "-";  // the chests that must show open again (with a bonus owed)
        std::string risk = "-";
        long long wheel = 0;
        bool any() const { return bonus || risk != "-" || wheel > 0; }
    };
    std::map<std::string, Owed> featuresOwed;
    // Findings.
    bool beforeStart = true;  // the run's machine has not told its start yet
    int runWrites = 0;        // writes heard in this run
    int starts = 0, matched = 0, writtenNotShown = 0, mismatches = 0, lostFreeSpinStarts = 0;
    // A feature game (a bonus won, chests opened, a risk pot, a wheel's decided prize) a
    // restart did not bring back as shown; a prize or pot shown before it was written.
    long featuresLost = 0, shownUnsaved = 0, featuresResumed = 0, chestsResumed = 0, riskResumed = 0, wheelResumed = 0;
    long lostFreeSpins = 0, spins = 0, credits = 0, breaks = 0;  // a paid spin with no stake is a break
    long stakesSkipped = 0;  // a paid spin that showed no stake before the next spin of its machine
    int runsWithoutPlay = 0;
    std::vector<std::string> firstProblems;

    static bool Same(double a, double b) { return std::fabs(a - b) < 0.5; }

    // The entries "CHEST:PRIZE" of a chests text ("-": none).
    static std::vector<std::string> Entries(const std::string& chests) {
        std::vector<std::string> out;
        if (chests == "-") return out;
        std::istringstream in(chests);
        for (std::string e; std::getline(in, e, ',');) out.push_back(e);
        return out;
    }
    // Whether every entry of `part` is in `whole`.
    static bool Within(const std::string& part, const std::string& whole) {
        const auto all = Entries(whole);
        for (const auto& e : Entries(part))
            if (std::find(all.begin(), all.end(), e) == all.end()) return false;
        return true;
    }
    static std::string Common(const std::string& a, const std::string& b) {
        std::string out;
        for (const auto& e : Entries(a))
            if (Within(e, b)) {
                if (!out.empty()) out += ',';
                out += e;
            }
        return out.empty() ? "-" : out;
    }

    // What the start on `money` owes of the feature games of `machine`: what every state the
    // file may hold (the last write, or the one before when the kill came during the last)
    // still held of what was shown.
    void OweFeatures(const std::string& machine, double money, int kill) {
        const auto last = lastWrite.find(machine);
        if (last == lastWrite.end()) return;  // nothing written on this machine yet
        std::vector<Features> onDisk;
        const auto prev = prevWrite.find(machine);
        const bool hasPrev = prev != prevWrite.end();
        if (!hasPrev || Same(money, last->second.money) || !Same(money, prev->second.money)) onDisk.push_back(last->second);
        if (hasPrev && (!Same(money, last->second.money) || Same(money, prev->second.money))) onDisk.push_back(prev->second);
        Owed o;
        o.bonus = true;
        o.chests = chestsShown[machine];
        o.risk = riskShown[machine] == "-" ? "" : riskShown[machine];
        o.wheel = -1;
        for (const Features& f : onDisk) {
            o.bonus &= f.bonus;
            o.chests = Common(o.chests, f.chests);
            if (f.risk != o.risk) o.risk = "-";
            if (o.wheel < 0) o.wheel = f.wheel;
            else if (f.wheel != o.wheel) o.wheel = 0;
        }
        if (o.risk.empty()) o.risk = "-";
        if (o.wheel < 0) o.wheel = 0;
        if (!o.bonus) o.chests = "-", o.wheel = 0;
        // A start on a spin in flight has no feature game open (its settlement writes the one it wins).
        if (inFlightWritten[machine]) o = Owed{};
        featuresOwed[machine] = o;
        (void)kill;
    }
    void Lost(const std::string& what) {
        ++featuresLost;
        Problem(what);
    }

    void Problem(const std::string& what) {
        if (firstProblems.size() < 12) firstProblems.push_back(what);
    }

    // One line the game told, in the run after kill `kill` on `machine`; `runSpins` counts that
    // run's spins.
    void Hear(const std::string& line, int kill, const std::string& machine, long& runSpins) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "start") {
            double money = 0;
            int free = 0;
            in >> money >> free;
            ++starts;
            // On disk: the last write, or the one before when the kill came during the last.
            const std::size_t n = written.size();
            const bool onDisk = n == 0 ? Same(money, balance)
                                       : Same(money, written[n - 1]) || (n >= 2 && Same(money, written[n - 2]));
            // Shown: the balance shown, or one written after the shown balance was last written.
            std::size_t shownAt = n;
            for (std::size_t i = n; i-- > 0;)
                if (Same(written[i], balance)) {
                    shownAt = i;
                    break;
                }
            bool laterWrite = false;
            for (std::size_t i = shownAt == n ? n : shownAt + 1; i < n; ++i) laterWrite |= Same(written[i], money);
            if (!started) {
                started = true;
                ++matched;
            } else if (onDisk && Same(money, balance)) {
                ++matched;
            } else if (onDisk && laterWrite) {
                ++matched;
                ++writtenNotShown;
            } else {
                ++mismatches;
                Problem("start after kill " + std::to_string(kill) + ": the balance is " + platform::FormatGeneral(money) +
                        ", the game had shown " + platform::FormatGeneral(balance));
            }
            // The free spins shown, or fewer written since (a settlement the kill came before the
            // game showed).
            const auto& writes = freeWritten[machine];
            const bool writtenSince = std::find(writes.begin(), writes.end(), free) != writes.end();
            // A spin in flight shows its award again when the restart plays it: checked at its
            // settlement.
            const bool replayed = inFlightWritten[machine];
            // (Its free spins are those of the write that saved it in flight: a settlement the
            // game had not shown yet may come between, written as the one before it.)
            if (replayed) freeOwed[machine] = writes.empty() ? freeSpins[machine] : writes.back();
            if (const int shown = freeSpins[machine]; started && free < shown && !writtenSince && !replayed) {
                ++lostFreeSpinStarts;
                lostFreeSpins += shown - free;
                Problem("start after kill " + std::to_string(kill) + " on " + machine + ": " + std::to_string(free) +
                        " free spins, " + std::to_string(shown) + " had been shown");
            }
            // The feature games shown before the kill, as the file may still hold them.
            if (started && !featuresOwed[machine].any()) OweFeatures(machine, money, kill);
            chestsShown[machine] = riskShown[machine] = "-";
            balance = money;
            freeSpins[machine] = free;
            freeWritten[machine].clear();
            written.clear();
            beforeStart = false;
        } else if (what == "reset") {
            in >> balance;
            written.clear();
        } else if (what == "write") {
            double money = 0;
            int inFlight = 1;
            // (The writes of a start itself, before it tells its balance, hold what the file
            // held: they are not what the kill may have left on disk.)
            if (in >> money && !beforeStart) written.push_back(money);
            // A settlement on disk has taken the stake, whether or not it was shown yet.
            if (in >> inFlight && inFlight == 0) stakeOwed[machine] = false;
            inFlightWritten[machine] = inFlight != 0;
            int free = 0;
            if (in >> free) {
                if (!beforeStart) freeWritten[machine].push_back(free);
                auto owed = freeOwed.find(machine);
                if (inFlight == 0 && owed != freeOwed.end() && owed->second >= 0) {
                    if (free < owed->second - 1) {
                        ++lostFreeSpinStarts;
                        lostFreeSpins += owed->second - 1 - free;
                        Problem("the spin played again after kill " + std::to_string(kill) + " on " + machine + " left " +
                                std::to_string(free) + " free spins, " + std::to_string(owed->second) + " had been shown");
                    }
                    owed->second = -1;
                }
            }
            ++runWrites;
            Features f;
            f.money = written.empty() ? -1 : written.back();
            int bonus = 0;
            if (in >> bonus >> f.wheel >> f.chests >> f.risk) {
                f.bonus = bonus != 0;
                if (lastWrite.count(machine)) prevWrite[machine] = lastWrite[machine];
                lastWrite[machine] = f;
            }
        } else if (what == "chests" || what == "risk") {
            std::string shown;
            in >> shown;
            const Features& f = lastWrite[machine];
            // Until the run writes, the file may still hold the write before the last (the kill
            // came during the last): what a restart shows may be that one's.
            const bool unsure = runWrites == 0 && prevWrite.count(machine);
            const Features& g = unsure ? prevWrite[machine] : f;
            Owed& o = featuresOwed[machine];
            if (what == "chests") {
                if (shown != "-" && !Within(shown, f.chests) && !Within(shown, g.chests)) {
                    ++shownUnsaved;
                    Problem("run after kill " + std::to_string(kill) + " on " + machine + ": chests " + shown +
                            " shown, the file held " + f.chests);
                }
                if (shown != "-" && o.bonus) {
                    if (!Within(o.chests, shown))
                        Lost("the chest game after kill " + std::to_string(kill) + " on " + machine + " showed " + shown +
                             ", not the chests " + o.chests + " shown before");
                    else ++featuresResumed, ++chestsResumed;
                    o.bonus = false;
                    o.chests = "-";
                }
                chestsShown[machine] = shown;
            } else {
                if (shown != "-" && shown != f.risk && shown != g.risk) {
                    ++shownUnsaved;
                    Problem("run after kill " + std::to_string(kill) + " on " + machine + ": a risk pot of " + shown +
                            " shown, the file held " + f.risk);
                }
                if (shown != "-" && o.risk != "-") {
                    if (shown != o.risk)
                        Lost("the risk game after kill " + std::to_string(kill) + " on " + machine + " showed a pot of " +
                             shown + ", not the " + o.risk + " shown before");
                    else ++featuresResumed, ++riskResumed;
                    o.risk = "-";
                }
                riskShown[machine] = shown;
            }
        } else if (what == "credit") {
            double delta = 0;
            std::string cause;
            in >> delta >> cause;
            balance += delta;
            ++credits;
            if (cause == "stake") stakeOwed[machine] = false;
            if (Owed& o = featuresOwed[machine]; cause == "wheel" && (o.bonus || o.wheel > 0)) {
                // The wheel of a bonus the start owed has turned: onto the prize decided, if one was.
                if (o.wheel > 0 && !Same(delta, static_cast<double>(o.wheel)))
                    Lost("the wheel after kill " + std::to_string(kill) + " on " + machine + " paid " +
                         platform::FormatGeneral(delta) + ", not the " + std::to_string(o.wheel) + " it had decided");
                else ++featuresResumed, ++wheelResumed;
                o.bonus = false;
                o.wheel = 0;
            }
        } else if (what == "free") {
            in >> freeSpins[machine];
            freeWritten[machine].clear();
        } else if (what == "spin") {
            long count = 0;
            std::string kind;
            in >> count >> kind;
            if (stakeOwed[machine]) {
                ++stakesSkipped;
                Problem("run after kill " + std::to_string(kill) + " on " + machine +
                        ": a paid spin before this one took no stake");
            }
            if (Owed& o = featuresOwed[machine]; o.any()) {
                Lost("run after kill " + std::to_string(kill) + " on " + machine + ": a spin started before" +
                     (o.bonus ? " the bonus game won" : "") + (o.wheel > 0 ? " the wheel's decided prize" : "") +
                     (o.risk != "-" ? " the risk game's pot of " + o.risk : "") + " came back");
                o = Owed{};
            }
            stakeOwed[machine] = kind == "paid";
            ++spins;
            ++runSpins;
        } else if (what == "break") {
            ++breaks;
            Problem("the player found: " + line.substr(6));
        }
    }
};

// Whether the game told that a feature game shows or was written: a bonus won and not over,
// chests opened, a risk pot.
bool IsFeatureLine(const std::string& line) {
    std::istringstream in(line);
    std::string what, a, b, c, bonus;
    in >> what;
    if (what == "chests" || what == "risk") return (in >> a) && a != "-";
    if (what != "write") return false;
    std::string wheel, chests, risk;
    if (!(in >> a >> b >> c >> bonus >> wheel >> chests >> risk)) return false;
    return bonus == "1" || risk != "-";
}

// Starts `self monkey ...` with its standard output on a pipe; returns the pid and the pipe.
pid_t StartPlayer(const char* self, const std::vector<std::string>& args, const std::string& logFile, int* readFd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the harness
        ::dup2(fds[1], STDOUT_FILENO);
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (log >= 0) ::dup2(log, STDERR_FILENO);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(self));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(self, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return -1;
    }
    *readFd = fds[0];
    return pid;
}

}  // namespace

int KillTestMain(int argc, char** argv, const char* self, std::ostream& out, std::ostream& err) {
    int kills = 100;
    std::uint64_t seed = 1;
    std::string dir, tracePath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        try {
            if (a == "--kills" && hasValue) kills = std::stoi(argv[++i]);
            else if (a == "--seed" && hasValue) seed = std::stoull(argv[++i]);
            else if (a == "--dir" && hasValue) dir = argv[++i];
            else if (a == "--trace" && hasValue) tracePath = argv[++i];
            else throw std::invalid_argument(a);
        } catch (const std::exception&) {
            err << "usage: slots-qa kill-test [--kills N] [--seed N] [--dir DIR] [--trace FILE]\n";
            return 2;
        }
    }
    if (kills < 1 || kills > 100000) {
        err << "slots-qa kill-test: --kills takes 1 to 100000\n";
        return 2;
    }
    const bool ownDir = dir.empty();
    if (ownDir) dir = (fs::temp_directory_path() / ("slots-kill-test-" + std::to_string(::getpid()))).string();
    std::error_code ec;
    fs::remove_all(dir + "/settings.txt", ec);
    fs::create_directories(dir, ec);
    const char* machines[] = {"Game", "Game2", "Game3"};
    std::mt19937_64 rng(seed);
    Record record;
    // Every line heard, after the number of its run (--trace).
    std::ofstream trace;
    if (!tracePath.empty()) {
        trace.open(tracePath, std::ios::trunc);
        if (!trace) {
            err << "slots-qa kill-test: cannot write " << tracePath << "\n";
            return 2;
        }
    }
    auto hear = [&](const std::string& line, int run, long& runSpins) {
        if (trace.is_open()) trace << run << ' ' << line << '\n';
        record.Hear(line, run, machines[run % 3], runSpins);
    };
    const auto begun = Clock::now();

    // Run k plays until kill k; the run after the last kill only shows that play goes on.
    for (int run = 0; run <= kills; ++run) {
        const std::vector<std::string> args = {"monkey", "--data-dir", dir, "--machine", machines[run % 3],
                                               "--seed", std::to_string(seed * 1000 + static_cast<std::uint64_t>(run)),
                                               "--hours", "1000", "--tell"};
        int fd = -1;
        record.beforeStart = true;
        record.runWrites = 0;
        const pid_t pid = StartPlayer(self, args, dir + "/player.log", &fd);
        if (pid < 0) {
            err << "slots-qa kill-test: cannot start the player\n";
            return 2;
        }
        // Where to kill: at a random moment of play, or (a third of the time) right after the
        // n-th write, the moment a kill leaves most written and least shown.
        // Another third: inside a feature game, right after a write or a screen that shows one
        // (a bonus won, chests opened, a risk pot), or at the random moment if none comes.
        const int mode = std::uniform_int_distribution<int>(0, 2)(rng);
        const bool afterWrite = run < kills && mode == 0;
        const bool inFeature = run < kills && mode == 1;
        const int writesToGo = std::uniform_int_distribution<int>(1, 40)(rng);
        const double playFor = std::uniform_real_distribution<double>(0.05, 1.5)(rng);
        const int featureLinesToGo = std::uniform_int_distribution<int>(0, 3)(rng);
        int featureLines = -1;  // lines heard since the feature game showed (-1: none yet)
        std::string pending;
        long runSpins = 0;
        int writes = 0;
        // The kill is armed once the run has shown that play goes on: its first spin started.
        bool armed = false;
        Clock::time_point armedAt{};
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        bool done = false;
        while (!done) {
            const auto now = Clock::now();
            if (now > deadline) break;
            if (armed && run < kills && !afterWrite &&
                std::chrono::duration<double>(now - armedAt).count() >= (inFeature ? 3 * playFor : playFor))
                break;
            if (run == kills && runSpins >= 3) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;  // the player ended by itself
            pending.append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                hear(line, run, runSpins);
                if (line.rfind("spin ", 0) == 0 && !armed) {
                    armed = true;
                    armedAt = Clock::now();
                }
                if (afterWrite && armed && line.rfind("write ", 0) == 0 && ++writes >= writesToGo) {
                    done = true;
                    break;
                }
                if (inFeature && armed) {
                    if (featureLines < 0 && IsFeatureLine(line)) featureLines = 0;
                    else if (featureLines >= 0) ++featureLines;
                    if (featureLines >= featureLinesToGo) {
                        done = true;
                        break;
                    }
                }
            }
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Whatever the player told before it died was shown: the lines still in the pipe (and
        // those read after the one the kill was decided on) go into the record too.
        for (char buf[4096];;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            pending.append(buf, static_cast<std::size_t>(n));
        }
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            hear(line, run, runSpins);
        }
        ::close(fd);
        if (runSpins == 0) {
            ++record.runsWithoutPlay;
            record.Problem("run " + std::to_string(run) + " on " + machines[run % 3] + " started no spin in 60 s");
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - begun).count();
    out << "kill test: " << kills << " kills (seed " << seed << ", machines Game, Game2, Game3 in turn, "
        << platform::FormatGeneral(std::round(wall * 10) / 10) << " s)\n"
        << "  starts matching the record: " << record.matched << " of " << record.starts << " (" << record.writtenNotShown
        << " on a balance written but not yet shown), " << record.mismatches << " not\n"
        << "  starts that lost free spins shown: " << record.lostFreeSpinStarts << " (" << record.lostFreeSpins
        << " free spins in all)\n"
        << "  paid spins that took no stake: " << record.stakesSkipped << "\n"
        << "  feature games a restart brought back as shown: " << record.featuresResumed << " (chest games "
        << record.chestsResumed << ", risk games " << record.riskResumed << ", bonus wheels " << record.wheelResumed
        << "), lost or changed "
        << record.featuresLost << "; prizes or pots shown before they were saved: " << record.shownUnsaved << "\n"
        << "  spins " << record.spins << ", credits shown " << record.credits << ", runs with no spin "
        << record.runsWithoutPlay << ", invariant breaks the player found " << record.breaks << "\n";
    for (const auto& p : record.firstProblems) out << "  " << p << "\n";
    if (ownDir) fs::remove_all(dir, ec);
    const bool ok = record.mismatches == 0 && record.lostFreeSpins == 0 && record.stakesSkipped == 0 &&
                    record.featuresLost == 0 && record.shownUnsaved == 0 &&
                    record.runsWithoutPlay == 0 && record.breaks == 0;
    out << (ok ? "kill test: passed\n" : "kill test: FAILED\n");
    return ok ? 0 : 1;
}

}  // namespace slots::qa
