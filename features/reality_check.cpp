#include "features/reality_check.h"

#include <cmath>
#include <cstdio>

#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/format.h"

namespace slots {

namespace {

// The session of the engine that runs on this thread: its play so far, kept across scenes (a
// machine's entry neither restarts its clock nor its result).
struct PlaySession {
    std::uint64_t engine = 0;  // the engine's serial
    double played = 0;         // seconds of game time in machines
    double since = 0;          // played seconds at which the interval under way began
    double net = 0;            // the net of the machines left already
};
thread_local PlaySession session;

PlaySession& Session() {
    const std::uint64_t now = platform::Engine::Current().serial();
    if (session.engine != now) session = PlaySession{now};
    return session;
}

}  // namespace

int RealityCheck::IntervalMinutes() {
    // Read every frame: a key kept as a string spares the frame building one (it is too long to
    // fit in a string's own buffer).
    static const std::string key{kMinutesKey};
    const std::int64_t m = platform::Settings().GetInt(key, kDefaultMinutes);
    return RealityCheckMinutesOf(m);
}

std::string RealityCheck::PlayedText(double seconds) {
    const auto minutes = static_cast<long long>(std::floor(seconds / 60));
    char buf[48];
    if (minutes >= 60) std::snprintf(buf, sizeof buf, "%lld h %02lld min", minutes / 60, minutes % 60);
    else std::snprintf(buf, sizeof buf, "%lld min", minutes);
    return buf;
}

double RealityCheck::MachineNet() const {
    if (!machine) return 0;
    // Play only: the special offer, the day reward and the scene's own credits are no result.
    double net = 0;
    for (MoneyCause c : {MoneyCause::Stake, MoneyCause::LineWin, MoneyCause::TwoScatter, MoneyCause::Chest,
                         MoneyCause::Wheel, MoneyCause::Risk, MoneyCause::Jackpot})
        net += machine->ledger.totals[static_cast<std::size_t>(c)];
    return net;
}

double RealityCheck::PlayedSeconds() const { return Session().played; }
double RealityCheck::NetResult() const { return Session().net + MachineNet() - seenNet_; }

void RealityCheck::Start() {
    if (panel) panel->gameObject()->SetActive(false);
    seenNet_ = MachineNet();
}

void RealityCheck::Update() {
    PlaySession& s = Session();
    s.played += platform::Engine::Current().deltaTime();
    const double net = MachineNet();
    s.net += net - seenNet_;
    seenNet_ = net;
    const int minutes = IntervalMinutes();
    // Off, or showing: the next interval starts when it is on again, or after Continue.
    if (minutes == 0 || showing_) {
        s.since = s.played;
        return;
    }
    // Due a whole interval after the last check: a new choice counts at once from there.
    // It waits for the spin under way and for a feature to end.
    if (s.played - s.since >= minutes * 60.0 && machine && machine->isInput && !machine->InFeature()) Show();
}

void RealityCheck::Show() {
    showing_ = true;
    if (machine) machine->spinsHeld = true;
    if (playedLabel) playedLabel->text = "YOU HAVE PLAYED FOR " + PlayedText(PlayedSeconds());
    if (resultLabel) {
        const double net = NetResult();
        resultLabel->text = "NET RESULT THIS SESSION: " + std::string(net > 0 ? "+" : "") + platform::FormatMoney(net);
    }
    if (panel) panel->SetTrigger("Show");
}

void RealityCheck::Continue() {
    if (!showing_) return;
    showing_ = false;
    Session().since = Session().played;  // the next one comes a whole interval of play later
    if (panel) panel->SetTrigger("Hide");
    if (!machine) return;
    machine->spinsHeld = false;
    // Autoplay and a free-spin series go on where they waited.
    if (machine->isAuto || machine->totalFreeSpins > 0) machine->AutoSpin();
}

void RealityCheck::Lobby() {
    if (!showing_) return;
    showing_ = false;
    Session().since = Session().played;
    platform::Engine::Current().LoadScene("Lobby");
}

}  // namespace slots
