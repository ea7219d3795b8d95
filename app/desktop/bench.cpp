/*
 * Plays each entry of a scene table over and over until enough frames are measured, then turns the
 * samples into figures and printable text. RunBench installs a fake web transport, has Driver
 * start each scene and calls that entry's round function in an endless loop. Rounds act through
 * Driver, and their game time passes through Driver::Frame, which times one app step, counts its
 * allocations and stores a Sample. Frame breaks the loop by throwing SceneFull at the limit, while
 * a BenchError stops the whole run and leaves its message in the report.
 */
#include "app/desktop/bench.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/desktop/alloc_count.h"
#include "core/slot_machine.h"
#include "online/ranking_controller.h"
#include "online/server_address.h"
#include "online/user_rank.h"
#include "platform/animator.h"
#include "platform/drag.h"
#include "platform/http_fake.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

namespace slots::desktop {

using namespace platform;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kWarmUp = 0.5;  // seconds of a new scene that are played but not measured

// Reel by reel, top row first.
const std::vector<int> kLose = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2};
// The first symbol three times along the middle line: a line win (and its coin flight).
const std::vector<int> kLineWin = {1, 0, 2, 3, 0, 4, 5, 0, 1, 2, 3, 4, 5, 4, 3};
// Sevens everywhere: every line pays five of a kind, a big win.
const std::vector<int> kBigWin = std::vector<int>(15, 5);

// Thrown when a scene has its frames: ends the round wherever it is.
struct SceneFull {};
// A scene that cannot be played: something is absent or a wait ran out. RunBench catches it apart
// from SceneFull, because it ends the whole run and not just one scene.
struct BenchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Sample {
    double ms = 0;
    std::uint64_t ours = 0, library = 0;
    std::uint64_t drawing = 0, update = 0;  // ours, by part
    bool steady = false;
};

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the high-water
// mark of the whole process and never falls, so a later scene's figure includes the peaks of the
// scenes before it.
double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What a frame may change in the tree's shape: how many objects there are, and how many of
// them are switched on.
struct TreeShape {
    std::size_t objects = 0, active = 0;
    bool operator==(const TreeShape& o) const { return objects == o.objects && active == o.active; }
};

// Walks the tree depth first, going into switched-off objects too. It counts each object's own
// switch and not its visibility, so hiding a panel with twenty children lowers `active` by one,
// not by twenty-one.
void Measure(const Transform& t, TreeShape& shape) {
    ++shape.objects;
    shape.active += t.gameObject->activeSelf();
    for (int i = 0; i < t.childCount(); ++i) Measure(*t.GetChild(i), shape);
}

TreeShape ShapeOf(const Scene* s) {
    TreeShape shape;
    if (s)
        for (const auto& root : s->roots()) Measure(root->transform, shape);
    return shape;
}

// An object becomes active before its fade or growth ends, so waiting on activity alone would be
// too early. Without an Animator the object counts as opaque, and 0.999 leaves room for float
// rounding in the last animation step.
bool FullyShown(const GameObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    const auto* a = o->GetComponent<Animator>();
    return (!a || a->alpha >= 0.999f) && o->transform.localScale.x >= 0.999f;
}

class Driver {
public:
    Driver(App& app, int frames) : app_(app), limit_(frames) {}

    // Starts a scene and plays its warm-up, unmeasured.
    void Start(const std::string& scene) {
        // The samples belong to one scene, so RunBench has to copy them out before it starts the
        // next.
        samples_.clear();
        measuring_ = false;
        // Every round starts on a fresh machine: no series or booster of the round before.
        SlotMachine::ForgetSavedSessions(app_.engine().settings());
        if (!app_.engine().StartScene(scene)) throw BenchError("no scene " + scene);
        // Steps the app directly and not through Frame, so nothing is sampled: 0.5 s at 1/60 s is
        // 30 frames.
        for (int i = 0; i < static_cast<int>(kWarmUp / kFrame); ++i) app_.Step(kFrame);
        // A machine greets the player with an interstitial, which the player closes.
        if (GameObject* close = Find("butCloseAd"); close && close->activeInHierarchy()) {
            Click("butCloseAd");
            // Closing the interstitial gets a warm-up of its own, which keeps its disappearance
            // out of the samples.
            for (int i = 0; i < static_cast<int>(kWarmUp / kFrame); ++i) app_.Step(kFrame);
        }
        // From here on Frame records. The baselines are taken last, after the warm-up, and the
        // mark left by the click on the interstitial is cleared; otherwise the first measured
        // frame would be compared with stale values and could not count as steady.
        measuring_ = true;
        acted_ = false;
        shape_ = ShapeOf(app_.engine().scene());
        decoded_ = Loaded();
    }

    // One frame of game time, measured.
    void Frame() {
        if (!measuring_) {
            app_.Step(kFrame);
            return;
        }
        const Scene* before = app_.engine().scene();
        // The counters are read outside the two clock readings, so reading them costs no measured
        // time. The tree walk and the growth of `samples_` come after the second reading, so the
        // benchmark's own work is not charged to the frame.
        const AllocationCount a0 = AllocationsSoFar();
        const auto t0 = std::chrono::steady_clock::now();
        app_.Step(kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        const AllocationCount a1 = AllocationsSoFar();
        Sample s;
        s.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        s.ours = a1.ours - a0.ours;
        s.library = a1.library - a0.library;
        s.drawing = app_.drawAllocations();
        s.update = app_.updateAllocations();
        const Scene* after = app_.engine().scene();
        const TreeShape shape = ShapeOf(after);
        const std::uint64_t decoded = Loaded();
        // Each test compares with the end of the previous frame, so one change spoils one frame: a
        // panel that switches on makes that frame unsteady, and the next can be steady again while
        // the panel is still fading in.
        s.steady = after == before && shape == shape_ && decoded == decoded_ && !acted_;
        shape_ = shape;
        decoded_ = decoded;
        acted_ = false;
        samples_.push_back(s);
        // The sample is stored before the throw, so a scene ends with exactly `limit_` samples. A
        // limit of zero or less still measures one frame. The exception may leave a round in the
        // middle of a spin or a drag, which is harmless because the next Start loads a scene anew.
        if (static_cast<int>(samples_.size()) >= limit_) throw SceneFull{};
    }
    void Play(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number does not
        // lose one: 1.2 s gives 72 frames.
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) Frame();
    }
    // Plays until `done` holds; a bench error after `seconds` without it.
    void Until(const std::function<bool()>& done, double seconds, const char* what) {
        // The limit is game time, not wall time: 5 s is 300 frames however slowly they run. The
        // condition is tested before each frame, so one that already holds plays none, and once
        // more after the last frame.
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            if (done()) return;
            Frame();
        }
        if (!done()) throw BenchError(std::string("gave up waiting for ") + what);
    }

    Scene& scene() {
        Scene* s = app_.engine().scene();
        if (!s) throw BenchError("no scene");
        return *s;
    }
    // May return null, which Start and ChestRound take as an answer. Need is for objects the
    // script cannot go on without and turns null into a BenchError.
    GameObject* Find(const std::string& name) { return scene().FindObject(name); }
    GameObject& Need(const std::string& name) {
        GameObject* o = Find(name);
        if (!o) throw BenchError("no object " + name);
        return *o;
    }
    // A click as the QA driver makes it: press and release on the control.
    void Click(const std::string& name) {
        Button* b = Need(name).GetComponent<Button>();
        if (!b) throw BenchError(name + " is not a control");
        // The mark stays until the next Frame, which is then not steady. The press and release run
        // here, between frames, so only the work they leave for the next step is counted. A button
        // that refuses the press is left alone without an error.
        acted_ = true;
        if (b->PointerDown()) b->PointerUp(true);
    }
    void ClickWhenReady(const std::string& name, double seconds) {
        Button* b = Need(name).GetComponent<Button>();
        if (!b) throw BenchError(name + " is not a control");
        // Click passes silently over a button that refuses, so the wait comes first. The pointer
        // is kept across frames, so the control has to live through the wait.
        Until([&] { return b->Accepts(); }, seconds, name.c_str());
        Click(name);
    }
    // A drag of `delta` UI pixels on `name` over `seconds`, one move a frame.
    void Swipe(const std::string& name, Vec2 delta, double seconds) {
        acted_ = true;
        DragGesture drag(&Need(name));
        if (!drag.valid()) throw BenchError(name + " takes no drags");
        // At least one step, so the division below never meets zero. For example, -450 pixels over
        // 0.4 s become 24 moves of -18.75 each.
        const int steps = std::max(1, static_cast<int>(seconds / kFrame));
        for (int i = 0; i < steps; ++i) {
            drag.MoveBy({delta.x / static_cast<float>(steps), delta.y / static_cast<float>(steps)});
            Frame();
        }
        drag.End();
        // Frame clears the mark each time, so it is set again for the frame that follows the
        // release. The frames in the middle of the drag can count as steady.
        acted_ = true;
    }
    SlotMachine& Machine() {
        SlotMachine* m = FindInScene<SlotMachine>();
        if (!m) throw BenchError("no machine in " + scene().name());
        return *m;
    }
    // The next spin stops on `symbols` (the QA driver's force-result).
    void Force(const std::vector<int>& symbols) { Machine().forcedResult = symbols; }
    // Clicks Spin once the machine takes input, and plays until the spin has settled.
    void SpinAndSettle(double seconds) {
        SlotMachine& m = Machine();
        Until([&] { return m.isInput; }, 20, "the machine to take a spin");
        // Taken before the click. The input flag was true a moment ago, so waiting for it alone
        // could succeed before the reels turn; the raised spin count proves that this spin has
        // begun.
        const int spins = m.totalSpin;
        Click("butSpin");
        Until([&] { return m.totalSpin > spins && m.isInput; }, seconds, "the spin to settle");
    }

    // Pictures decoded, sprites and sound clips met for the first time so far: a frame that
    // adds to them is loading.
    std::uint64_t Loaded() const {
        return app_.screen().picturesDecoded() + app_.pictures().spritesSeen() +
               static_cast<std::uint64_t>(app_.audio().clipsLoaded());
    }

    BenchFigures Figures(const std::string& name) const {
        BenchFigures f = Summarise(name, samples_);
        return f;
    }
    const std::vector<Sample>& samples() const { return samples_; }

    static BenchFigures Summarise(const std::string& name, const std::vector<Sample>& samples) {
        BenchFigures f;
        f.name = name;
        f.frames = static_cast<int>(samples.size());
        // Without samples the figures stay zero, since the percentiles and means below need at
        // least one.
        if (samples.empty()) return f;
        std::vector<double> ms;
        ms.reserve(samples.size());
        double ours = 0, library = 0, steadyOurs = 0, steadyDrawing = 0, steadyUpdate = 0;
        for (const Sample& s : samples) {
            ms.push_back(s.ms);
            ours += static_cast<double>(s.ours);
            library += static_cast<double>(s.library);
            if (s.steady) {
                ++f.steadyFrames;
                steadyOurs += static_cast<double>(s.ours);
                steadyDrawing += static_cast<double>(s.drawing);
                steadyUpdate += static_cast<double>(s.update);
                if (s.ours > 0) ++f.steadyFramesAllocating;
            }
        }
        std::sort(ms.begin(), ms.end());
        const auto n = ms.size();
        // Indexes into the sorted times. With 600 samples the median is ms[300], the upper of the
        // two middle ones, p99 is ms[594] and the maximum ms[599]. With 100 samples p99 is ms[99],
        // the same as the maximum.
        f.medianMs = ms[n / 2];
        f.p99Ms = ms[std::min(n - 1, static_cast<std::size_t>(static_cast<double>(n) * 0.99))];
        f.maxMs = ms.back();
        f.oursPerFrame = ours / static_cast<double>(n);
        f.libraryPerFrame = library / static_cast<double>(n);
        // A scene can have no steady frame at all, and then the steady means are zero instead of a
        // division by zero.
        f.oursPerSteadyFrame = f.steadyFrames ? steadyOurs / f.steadyFrames : 0;
        f.drawingPerSteadyFrame = f.steadyFrames ? steadyDrawing / f.steadyFrames : 0;
        f.updatePerSteadyFrame = f.steadyFrames ? steadyUpdate / f.steadyFrames : 0;
        f.peakMb = PeakMb();
        return f;
    }

private:
    App& app_;
    int limit_;
    bool measuring_ = false;
    bool acted_ = false;
    // The shape at the end of the last frame, or of the warm-up, as is the load count below.
    TreeShape shape_;
    std::uint64_t decoded_ = 0;
    std::vector<Sample> samples_;
};

// ---- the scenes' rounds ----------------------------------------------------------------------

void LobbyRound(Driver& d) {
    d.Play(0.5);
    d.Swipe("MachinePages", {-450, 0}, 0.4);
    d.Play(1.2);
    d.Swipe("MachinePages", {-450, 0}, 0.4);
    d.Play(1.2);
    d.Swipe("MachinePages", {900, 0}, 0.6);
    d.Play(1.2);
}

void LineWinRound(Driver& d) {
    d.Force(kLineWin);
    d.SpinAndSettle(15);
    // The coin flight and the balance count-up.
    d.Play(4);
}

void BigWinRound(Driver& d) {
    d.Force(kBigWin);
    d.SpinAndSettle(20);
    GameObject& big = d.Need("BigWin");
    // Two waits in this order: the screen is also inactive before it opens, so waiting only for it
    // to close could succeed at once.
    d.Until([&] { return FullyShown(&big); }, 5, "the big win to show");
    d.Until([&] { return !big.activeInHierarchy(); }, 15, "the big win to close");
    d.Play(1);
}

void FreeSpinRound(Driver& d) {
    SlotMachine& m = d.Machine();
    const int scatter = m.scatterIndex;
    // Three scatters, in the middle row of the first three reels. The index is read from the
    // machine, so the grid does not depend on its symbol order.
    d.Force({1, scatter, 2, 3, scatter, 4, 5, scatter, 1, 2, 3, 4, 5, 4, 3});
    d.Click("butSpin");
    // The award, the boost symbol's draw, then the series plays by itself: each free spin
    // stops with the boost symbol on every reel, which spreads over the reels.
    d.Until([&] { return m.totalFreeSpins > 0 && m.indexRandom >= 0 && m.isInput; }, 30, "the free spins to start");
    while (m.totalFreeSpins > 0) {
        const int boost = m.indexRandom;
        // A filler that differs from the boost symbol: 1 when the boost is 0, otherwise 0.
        const int other = boost == 0 ? 1 : 0;
        std::vector<int> grid(15, other);
        // Three cells per reel, so reel * 3 + 1 is the middle row: cells 1, 4, 7, 10 and 13.
        for (int reel = 0; reel < 5; ++reel) grid[static_cast<std::size_t>(reel * 3 + 1)] = boost;
        d.Force(grid);
        const int spins = m.totalSpin;
        d.Until([&] { return m.totalSpin > spins; }, 30, "the next free spin");
        // After the last free spin the count reaches zero, which ends this wait and then the loop.
        d.Until([&] { return m.isInput || m.totalFreeSpins == 0; }, 30, "the free spin to settle");
    }
    d.Play(2);
}

void BonusWheelRound(Driver& d) {
    SlotMachine& m = d.Machine();
    const int b = m.bonusIndex;
    // The bonus symbol lies in the top row of the second, third and fourth reels.
    d.Force({0, 2, 4, b, 3, 5, b, 4, 0, b, 5, 1, 4, 0, 2});
    d.Click("butSpin");
    GameObject& screen = d.Need("BonusScreen");
    d.Until([&] { return FullyShown(&screen); }, 15, "the bonus wheel to open");
    d.Play(0.3);
    d.ClickWhenReady("spinBut", 5);
    d.Until([&] { return !screen.activeInHierarchy(); }, 30, "the bonus wheel to close");
    // The closed screen is not enough: the next round clicks Spin without waiting, so the machine
    // has to take input again before this one ends.
    d.Until([&] { return m.isInput; }, 10, "the machine to take input");
    d.Play(0.5);
}

void ChestRound(Driver& d) {
    SlotMachine& m = d.Machine();
    const int b = m.bonusIndex;
    d.Force({0, 2, 4, b, 3, 5, b, 4, 0, b, 5, 1, 4, 0, 2});
    d.Click("butSpin");
    GameObject& screen = d.Need("BonusScreen");
    d.Until([&] { return FullyShown(&screen); }, 15, "the chest game to open");
    d.Play(0.3);
    // Opens chests in order until the game closes. One that is absent or refuses clicks is passed
    // over and not tried again.
    for (const char* chest : {"Chest1", "Chest2", "Chest3", "Chest4", "Chest5", "Chest6"}) {
        if (!screen.activeInHierarchy()) break;
        GameObject* c = d.Find(chest);
        Button* button = c ? c->GetComponent<Button>() : nullptr;
        if (!button || !button->Accepts()) continue;
        d.Click(chest);
        d.Play(1.5);
    }
    d.Until([&] { return !screen.activeInHierarchy(); }, 30, "the chest game to close");
    d.Until([&] { return m.isInput; }, 10, "the machine to take input");
    d.Play(0.5);
}

void RiskRound(Driver& d) {
    d.Force(kLineWin);
    d.SpinAndSettle(15);
    d.ClickWhenReady("butRisk", 10);
    GameObject& screen = d.Need("RiskScreen");
    d.Until([&] { return FullyShown(&screen); }, 5, "the risk game to open");
    d.Play(0.3);
    d.ClickWhenReady("BetRed", 5);
    d.Play(2);
    // The bet's result is not forced. If the screen is still open and Collect accepts a click, the
    // round collects; otherwise it waits for the screen to close by itself.
    if (screen.activeInHierarchy() && d.Find("Collect") && d.Find("Collect")->GetComponent<Button>()->Accepts()) {
        d.Click("Collect");
    }
    d.Until([&] { return !screen.activeInHierarchy(); }, 10, "the risk game to close");
    d.Play(0.5);
}

void RankingRound(Driver& d) {
    d.Click("butRank");
    GameObject& list = d.Need("List");
    auto rows = [&] {
        int n = 0;
        for (int i = 0; i < list.transform.childCount(); ++i) n += list.transform.GetChild(i)->gameObject->activeSelf();
        return n;
    };
    // Ten is the number of rows that UseFakeServer supplies; the two have to change together.
    d.Until([&] { return rows() >= 10; }, 10, "the ranking rows");
    d.Play(2.5);
    d.Click("butCloseRank");
    d.Play(1);
}

void PayTableRound(Driver& d) {
    d.Click("butPayTable");
    GameObject& screen = d.Need("PayTableScreen");
    d.Until([&] { return FullyShown(&screen); }, 5, "the pay table to open");
    for (int page = 0; page < 3; ++page) {
        d.Play(0.8);
        d.Click("butPayNext");
    }
    d.Play(0.8);
    d.Click("butClosePayTable");
    d.Until([&] { return !screen.activeInHierarchy(); }, 5, "the pay table to close");
    d.Play(0.5);
}

// A label for the report, the scene to load and its round. RunBench repeats the round until Frame
// throws, so a round has to play at least one frame or the loop would never end.
struct BenchScene {
    const char* name;
    const char* scene;
    void (*round)(Driver&);
};

constexpr BenchScene kScenes[] = {
    {"lobby, page swipe", "Lobby", LobbyRound},
    {"line win, coin flight", "Game", LineWinRound},
    {"big win count-up", "Game", BigWinRound},
    {"free spins, boost", "Game", FreeSpinRound},
    {"bonus wheel", "Game", BonusWheelRound},
    {"chest game", "Game2", ChestRound},
    {"risk game", "Game", RiskRound},
    {"ranking list", "Game3", RankingRound},
    {"pay table pages", "Game", PayTableRound},
};

// The game's server, answered at once with a fixed table of ten players.
void UseFakeServer(App& app) {
    // The numbers follow from the row index, so each run gets the same table: row 1 holds 4876543,
    // 29 and 85679000.
    std::vector<UserRank> rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back(UserRank{"bench-player-" + std::to_string(i), "PLAYER " + std::to_string(i),
                                std::to_string(5'000'000 - i * 123'457), 30 - i, std::to_string(i),
                                std::to_string(90'000'000 - i * 4'321'000), std::to_string(i % 6)});
    auto fake = std::make_unique<FakeHttpTransport>();
    fake->table["/SLOTs/PHP/Control.php"] = {JsonHelper::ToJson(rows)};
    fake->table["/SLOTs/PHP/jackpot.php"] = {"123456789"};
    // Ownership moves to the engine here, so the replies have to be filled in before.
    app.engine().http.SetTransport(std::move(fake));
    app.engine().settings().SetString(kServerUrlKey, kDefaultServerUrl);
}

}  // namespace

BenchReport RunBench(App& app, int framesPerScene, std::ostream* progress) {
    BenchReport report;
    report.renderer = app.rendererName();
    report.width = app.outputWidth();
    report.height = app.outputHeight();
    report.counted = CountingAllocations();
    UseFakeServer(app);
    Driver d(app, framesPerScene);
    std::vector<Sample> all;
    for (const BenchScene& s : kScenes) {
        try {
            d.Start(s.scene);
            for (;;) s.round(d);
        } catch (const SceneFull&) {
        } catch (const BenchError& e) {
            report.error = std::string(s.name) + ": " + e.what();
        }
        // Also runs after an error, so a scene that failed still reports the frames it had. Its
        // samples join `all` as well, and the overall percentiles come from the pooled frames, not
        // from averages of the scenes' figures.
        report.scenes.push_back(d.Figures(s.name));
        all.insert(all.end(), d.samples().begin(), d.samples().end());
        if (progress) *progress << FormatFigures(report.scenes.back()) << std::endl;
        if (!report.error.empty()) break;
    }
    report.overall = Driver::Summarise("overall", all);
    return report;
}

std::string FormatFigures(const BenchFigures& f) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "%-23s %4d frames: median %5.2f ms, p99 %5.2f ms, max %6.2f ms; allocations per steady frame %.2f "
                  "(drawing %.2f, game %.2f; %d of %d frames), per frame %.2f, in SDL/X %.2f; peak %.1f MB",
                  (f.name + ":").c_str(), f.frames, f.medianMs, f.p99Ms, f.maxMs, f.oursPerSteadyFrame, f.drawingPerSteadyFrame,
                  f.updatePerSteadyFrame, f.steadyFramesAllocating, f.steadyFrames, f.oursPerFrame, f.libraryPerFrame, f.peakMb);
    return line;
}

std::string FormatReport(const BenchReport& r) {
    std::string out;
    char head[256];
    std::snprintf(head, sizeof head, "frame benchmark: %s renderer, %dx%d, %zu scenes%s\n", r.renderer.c_str(), r.width,
                  r.height, r.scenes.size(), r.counted ? "" : " (allocations not counted under the sanitizers)");
    out += head;
    for (const BenchFigures& f : r.scenes) out += FormatFigures(f) + "\n";
    // Placed before the overall line, so that line stays last even when a scene failed.
    if (!r.error.empty()) out += "error: " + r.error + "\n";
    char last[256];
    // The steady figure is the goal's: what a frame that starts nothing allocates.
    std::snprintf(last, sizeof last, "overall: median %.2f ms, p99 %.2f ms, max %.2f ms, allocations/frame %.2f, peak %.1f MB\n",
                  r.overall.medianMs, r.overall.p99Ms, r.overall.maxMs, r.overall.oursPerSteadyFrame, r.overall.peakMb);
    out += last;
    return out;
}

}  // namespace slots::desktop
