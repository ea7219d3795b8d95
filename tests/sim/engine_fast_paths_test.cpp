// The engine's short cuts for long headless runs keep its contract: the frame loop calls every
// component that has frame hooks (and only those) however the tree changes, a second tween
// update in one instant changes nothing it should, world placements follow every change, and
// stepping by events runs one frame an instant.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/format.h"
#include "platform/routine.h"
#include "platform/tween.h"

using namespace platform;

namespace {

// Counts its frame calls.
class Ticker final : public Behaviour<Ticker> {
public:
    int updates = 0, lateUpdates = 0;
    void Update() override { ++updates; }
    void LateUpdate() override { ++lateUpdates; }
};

// Only a late hook.
class LateOnly final : public Behaviour<LateOnly> {
public:
    int lateUpdates = 0;
    void LateUpdate() override { ++lateUpdates; }
};

// Not a Behaviour: the frame loop finds out about its hooks by calling them.
class PlainTicker : public Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<PlainTicker>(*this); }
};
class PlainQuiet : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<PlainQuiet>(*this); }
};

// A base that others derive from, and a derived one.
class Shape : public Behaviour<Shape> {};
class Circle final : public Shape {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Circle>(*this); }
};

class FastPathsTest : public ::testing::Test {
protected:
    Scene& Start(const std::string& name, Engine::SceneBuilder build) {
        Engine::RegisterScene(name, std::move(build));
        EXPECT_TRUE(engine.StartScene(name));
        return *engine.scene();
    }
    MemorySettingsStore store;
    Engine engine{store};
};

TEST_F(FastPathsTest, TheFrameLoopCallsEveryHookedComponentWhateverTheTreeDoes) {
    Scene& s = Start("hooks", [](Scene& sc) {
        GameObject* shown = sc.CreateObject("Shown");
        shown->AddComponent<Ticker>();
        shown->AddComponent<LateOnly>();
        GameObject* hidden = sc.CreateObject("Hidden");
        hidden->AddComponent<Ticker>();
        hidden->SetActive(false);
        GameObject* off = sc.CreateObject("Off");
        off->SetActive(false);
        sc.CreateObject("Wanderer", &off->transform)->AddComponent<Ticker>();
        GameObject* plain = sc.CreateObject("Plain");
        plain->AddComponent<PlainTicker>();
        plain->AddComponent<PlainQuiet>();
        GameObject* tmpl = sc.CreateTemplate("Spawn");
        tmpl->AddComponent<Ticker>();
    });
    auto* shown = s.FindObject("Shown")->GetComponent<Ticker>();
    auto* late = s.FindObject("Shown")->GetComponent<LateOnly>();
    auto* hidden = s.FindObject("Hidden")->GetComponent<Ticker>();
    auto* wanderer = s.FindObject("Wanderer")->GetComponent<Ticker>();
    auto* plain = s.FindObject("Plain")->GetComponent<PlainTicker>();
    // A frame after a component elsewhere starts: the frame loop's list is made anew then.
    auto rebuild = [&] {
        s.CreateObject("Starter")->AddComponent<LateOnly>();
        engine.Advance(1.0 / 60);
    };

    engine.Advance(0.05);  // three frames at 60 Hz
    EXPECT_EQ(shown->updates, 3);
    EXPECT_EQ(shown->lateUpdates, 3);
    EXPECT_EQ(late->lateUpdates, 3);
    EXPECT_EQ(plain->updates, 3);
    EXPECT_EQ(hidden->updates, 0);

    // Shown later: called from the next frame on.
    s.FindObject("Hidden")->SetActive(true);
    engine.Advance(1.0 / 60);
    EXPECT_EQ(hidden->updates, 1);
    // Hidden and shown again, with the frame list made anew while it was hidden.
    s.FindObject("Hidden")->SetActive(false);
    rebuild();
    s.FindObject("Hidden")->SetActive(true);
    engine.Advance(1.0 / 60);
    EXPECT_EQ(hidden->updates, 2);
    // Moved from under a hidden parent into the scene.
    s.FindObject("Wanderer")->transform.SetParent(&s.FindObject("Shown")->transform);
    engine.Advance(1.0 / 60);
    EXPECT_EQ(wanderer->updates, 1);
    // Switched off, then back on.
    const int running = shown->updates;
    shown->SetEnabled(false);
    rebuild();
    EXPECT_EQ(shown->updates, running);
    shown->SetEnabled(true);
    engine.Advance(1.0 / 60);
    EXPECT_EQ(shown->updates, running + 1);
    // Put under a hidden parent and back.
    const int wandered = wanderer->updates;
    wanderer->transform()->SetParent(&s.FindObject("Off")->transform);
    rebuild();
    wanderer->transform()->SetParent(&s.FindObject("Shown")->transform);
    engine.Advance(1.0 / 60);
    EXPECT_EQ(wanderer->updates, wandered + 1);
    // A copy made during play (it takes the fields) starts and joins the frames.
    const int copiedAt = shown->updates;
    GameObject* copy = s.Instantiate(s.FindObject("Shown"), nullptr, true);
    engine.Advance(1.0 / 60);
    auto* copied = copy->GetComponent<Ticker>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->updates, copiedAt + 1);
    // A component added at run time too.
    auto* added = s.FindObject("Plain")->AddComponent<Ticker>();
    engine.Advance(1.0 / 60);
    EXPECT_EQ(added->updates, 1);
    // Destroyed ones are gone from the frames (no call on freed memory).
    s.Destroy(copy);
    s.Destroy(s.FindObject("Hidden"));
    const int before = wanderer->updates;
    engine.Advance(0.1);
    EXPECT_EQ(wanderer->updates, before + 6);
}

TEST_F(FastPathsTest, ALoopingTweenStartsItsNextLoopInTheInstantItsLastOneEnds) {
    Scene& s = Start("loops", [](Scene& sc) { sc.CreateObject("A"); });
    Transform* a = &s.FindObject("A")->transform;
    s.tweens().LocalMove(a, Vec3{10, 0, 0}, 1.0).SetEase(Ease::Linear).SetLoops(3);
    engine.AdvanceByEvents(1.0);
    // The loop ended and the next began at its start: the instant's second update shows it.
    EXPECT_FLOAT_EQ(a->localPosition.x, 0);
    engine.Advance(0.5);
    EXPECT_NEAR(a->localPosition.x, 5, 1e-4);
}

TEST_F(FastPathsTest, ATweenMadeByAComponentBetweenUpdatesBeginsInThatInstant) {
    // At t = 0.5 a timer runs (the tweens are brought up to that instant), then the frame's
    // Update makes a tween: the frame's own tween update must begin it at 0.5.
    struct Mover final : public Behaviour<Mover> {
        bool fired = false;
        void Start() override { StartRoutine(this, Tick()); }
        static Routine Tick() { co_await Wait(0.5); }
        void Update() override {
            if (fired || Now() < 0.5) return;
            fired = true;
            transform()->localPosition = {3, 0, 0};
            scene()->tweens().LocalMove(transform(), Vec3{7, 0, 0}, 2.0).SetEase(Ease::Linear);
        }
    };
    Scene& s = Start("between", [](Scene& sc) { sc.CreateObject("A")->AddComponent<Mover>(); });
    engine.AdvanceByEvents(0.5);
    ASSERT_TRUE(s.FindObject("A")->GetComponent<Mover>()->fired);
    engine.Advance(1.0);
    EXPECT_NEAR(s.FindObject("A")->transform.localPosition.x, 5, 1e-4) << "half way at t = 1.5";
}

TEST_F(FastPathsTest, SkippingInBetweenStepsKeepsEveryTimeAndCallback) {
    Scene& s = Start("skips", [](Scene& sc) {
        sc.CreateObject("A");
        sc.CreateObject("B");
    });
    s.tweens().SetSkipInBetween(true);
    Transform* a = &s.FindObject("A")->transform;
    Transform* b = &s.FindObject("B")->transform;
    std::vector<double> done;
    s.tweens().LocalMove(a, Vec3{10, 0, 0}, 1.0).SetEase(Ease::Linear).OnComplete([&] { done.push_back(Now()); });
    int updates = 0;
    s.tweens().LocalMove(b, Vec3{10, 0, 0}, 1.0).SetEase(Ease::Linear).OnUpdate([&] { ++updates; });
    double number = 0;
    s.tweens().To([&] { return number; }, [&](double v) { number = v; }, 8, 2.0).SetEase(Ease::Linear);
    EXPECT_EQ(s.tweens().NextEvent(), 1'000'000) << "the end of the moves is still an event";
    engine.Advance(0.5);
    EXPECT_FLOAT_EQ(a->localPosition.x, 0) << "no step in between";
    EXPECT_NEAR(b->localPosition.x, 5, 1e-4) << "a tween with an update callback steps";
    EXPECT_NEAR(number, 2, 1e-6) << "number tweens step";
    EXPECT_GT(updates, 0);
    engine.Advance(0.5);
    EXPECT_FLOAT_EQ(a->localPosition.x, 10);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_DOUBLE_EQ(done[0], 1.0);
    // A delayed one begins where its object is when its delay ends.
    s.tweens().LocalMove(a, Vec3{20, 0, 0}, 1.0).SetDelay(0.5);
    a->localPosition = {14, 0, 0};
    engine.AdvanceByEvents(0.5);
    EXPECT_FLOAT_EQ(a->localPosition.x, 14);
    engine.AdvanceByEvents(1.0);
    EXPECT_FLOAT_EQ(a->localPosition.x, 20);
    EXPECT_DOUBLE_EQ(number, 8);
    EXPECT_EQ(s.tweens().ActiveCount(), 0);
}

TEST_F(FastPathsTest, TweensEndWithTheObjectOrComponentTheyActOn) {
    struct Fader final : public Behaviour<Fader> {
        double alpha = 1;
    };
    Scene& s = Start("deaths", [](Scene& sc) {
        sc.CreateObject("Moved");
        sc.CreateObject("Faded")->AddComponent<Fader>();
        sc.CreateObject("Both");
    });
    for (bool skip : {false, true}) {
        s.tweens().SetSkipInBetween(skip);
        GameObject* moved = s.Instantiate(s.FindObject("Moved"), nullptr, true);
        GameObject* faded = s.Instantiate(s.FindObject("Faded"), nullptr, true);
        GameObject* both = s.Instantiate(s.FindObject("Both"), nullptr, true);
        auto* fader = faded->GetComponent<Fader>();
        int completions = 0;
        s.tweens().LocalMove(&moved->transform, Vec3{1, 0, 0}, 1.0).OnComplete([&] { ++completions; });
        s.tweens().To([fader] { return fader->alpha; }, [fader](double v) { fader->alpha = v; }, 0, 1.0)
            .SetTarget(fader)
            .OnComplete([&] { ++completions; });
        // A move that names another target still ends when the moved object goes.
        s.tweens().LocalMove(&both->transform, Vec3{1, 0, 0}, 1.0).SetTarget(faded).OnComplete([&] { ++completions; });
        // And one acting on a component whose object goes.
        GameObject* holder = s.Instantiate(s.FindObject("Faded"), nullptr, true);
        auto* held = holder->GetComponent<Fader>();
        s.tweens().To([held] { return held->alpha; }, [held](double v) { held->alpha = v; }, 0, 1.0)
            .SetTarget(held)
            .OnComplete([&] { ++completions; });
        engine.Advance(0.25);
        s.Destroy(moved);
        s.Destroy(fader);
        s.Destroy(holder);
        engine.Advance(0.25);
        EXPECT_EQ(s.tweens().ActiveCount(), 1) << "skip " << skip << ": the move of Both is on";
        s.Destroy(both);
        engine.Advance(1.0);
        EXPECT_EQ(s.tweens().ActiveCount(), 0);
        EXPECT_EQ(completions, 0) << "no callback once the object is gone";
        s.Destroy(faded);
        engine.Advance(0.1);
    }
}

TEST_F(FastPathsTest, EveryTweenOfADestroyedObjectEndsWhereverItsSlotIs) {
    // The search for a dying object's tweens stops once it has found all that it counts: the
    // ones counted twice (moving and targeting it) and slots behind others' tweens included.
    Scene& s = Start("many deaths", [](Scene& sc) {
        sc.CreateObject("Doomed");
        sc.CreateObject("Other");
    });
    for (bool skip : {false, true}) {
        s.tweens().SetSkipInBetween(skip);
        GameObject* doomed = s.Instantiate(s.FindObject("Doomed"), nullptr, true);
        GameObject* other = s.Instantiate(s.FindObject("Other"), nullptr, true);
        int completions = 0;
        auto count = [&] { ++completions; };
        s.tweens().Scale(&doomed->transform, Vec3{2, 2, 2}, 1.0).SetTarget(doomed).OnComplete(count);
        s.tweens().LocalMove(&other->transform, Vec3{1, 0, 0}, 1.0);
        s.tweens().LocalMove(&doomed->transform, Vec3{1, 0, 0}, 1.0).OnComplete(count);
        s.tweens().LocalMove(&other->transform, Vec3{0, 1, 0}, 1.0).SetTarget(doomed).OnComplete(count);
        s.tweens().Rotate(&doomed->transform, Vec3{0, 0, 90}, 1.0).OnComplete(count);
        engine.Advance(0.25);
        s.Destroy(doomed);
        engine.Advance(0.25);
        EXPECT_EQ(s.tweens().ActiveCount(), 1) << "skip " << skip << ": only Other's own move is on";
        engine.Advance(1.0);
        EXPECT_EQ(completions, 0) << "skip " << skip;
        EXPECT_FLOAT_EQ(other->transform.localPosition.x, 1);
        s.Destroy(other);
        engine.Advance(0.1);
    }
}

TEST_F(FastPathsTest, WorldPlacementFollowsEveryChangeUpTheTree) {
    Scene& s = Start("world", [](Scene& sc) {
        GameObject* root = sc.CreateObject("Root");
        GameObject* mid = sc.CreateObject("Mid", &root->transform);
        sc.CreateObject("Leaf", &mid->transform);
        sc.CreateObject("Other");
    });
    Transform* root = &s.FindObject("Root")->transform;
    Transform* mid = &s.FindObject("Mid")->transform;
    Transform* leaf = &s.FindObject("Leaf")->transform;
    Transform* other = &s.FindObject("Other")->transform;
    auto expected = [](std::vector<const Transform*> chain) {
        Matrix m;  // root first
        for (const Transform* t : chain) m = m * Matrix::TRS(t->localPosition, t->localEulerAngles, t->localScale);
        return m.Apply(Vec3{});
    };
    auto near = [](Vec3 a, Vec3 b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f; };
    leaf->localPosition = {1, 0, 0};
    mid->localPosition = {0, 2, 0};
    EXPECT_TRUE(near(leaf->position(), expected({root, mid, leaf})));
    root->localEulerAngles = {0, 0, 90};  // a turn at the top moves the leaf
    EXPECT_TRUE(near(leaf->position(), expected({root, mid, leaf})));
    EXPECT_TRUE(near(leaf->position(), Vec3{-2, 1, 0}));
    mid->localScale = {2, 2, 2};
    EXPECT_TRUE(near(leaf->position(), expected({root, mid, leaf})));
    leaf->SetPosition(Vec3{5, 5, 0});
    EXPECT_TRUE(near(leaf->position(), Vec3{5, 5, 0}));
    other->localPosition = {100, 0, 0};
    leaf->SetParent(other, false);  // local values kept, a new parent above them
    EXPECT_TRUE(near(leaf->position(), expected({other, leaf})));
    other->localPosition = {-100, 0, 0};
    EXPECT_TRUE(near(leaf->position(), expected({other, leaf})));
}

TEST_F(FastPathsTest, ComponentsAreFoundByTheirOwnClassAndByTheirBases) {
    Scene& s = Start("lookup", [](Scene& sc) {
        GameObject* o = sc.CreateObject("O");
        o->AddComponent<Ticker>();
        o->AddComponent<Circle>();
        o->AddComponent<LateOnly>();
    });
    GameObject* o = s.FindObject("O");
    EXPECT_NE(o->GetComponent<Ticker>(), nullptr);
    EXPECT_NE(o->GetComponent<LateOnly>(), nullptr);
    EXPECT_EQ(o->GetComponent<Shape>(), o->GetComponent<Circle>()) << "a derived class is found by its base";
    EXPECT_NE(o->GetComponent<Circle>(), nullptr);
    EXPECT_EQ(o->GetComponent<PlainTicker>(), nullptr);
    EXPECT_EQ(static_cast<Component*>(o->GetComponent<Component>()), o->components().front().get());
}

TEST_F(FastPathsTest, SteppingByEventsRunsOneFrameAnInstant) {
    struct Stepper final : public Behaviour<Stepper> {
        std::vector<double> at;
        void Start() override { StartRoutine(this, Run(this)); }
        static Routine Run(Stepper* self) {
            for (int i = 0; i < 7; ++i) {
                co_await Wait(0.05);
                self->at.push_back(Now());
            }
        }
    };
    Scene& s = Start("steps", [](Scene& sc) { sc.CreateObject("S")->AddComponent<Stepper>(); });
    const std::uint64_t before = engine.frameCount();
    engine.AdvanceByEvents(0.35);
    auto* stepper = s.FindObject("S")->GetComponent<Stepper>();
    ASSERT_EQ(stepper->at.size(), 7u);
    EXPECT_DOUBLE_EQ(stepper->at.back(), 0.35);
    EXPECT_EQ(engine.frameCount() - before, 7u) << "the last step falls on the end: its frame is the end's";
    engine.AdvanceByEvents(1.0);  // nothing due: one frame at the end
    EXPECT_EQ(engine.frameCount() - before, 8u);
    EXPECT_DOUBLE_EQ(engine.time(), 1.35);
}

TEST(FormatFastPathTest, MoneyTextIsExactForLargeAmountsAndFollowsTheSeparatorOnEveryThread) {
    SetGroupSeparator(",");
    EXPECT_EQ(FormatMoney(9007199254740993.0), "9,007,199,254,740,992");  // 2^53 + 1 is not a double
    EXPECT_EQ(FormatMoney(-1234567.5), "-1,234,568");
    EXPECT_EQ(FormatMoney(0.4), "0");
    EXPECT_EQ(FormatMoney(1e20), "100,000,000,000,000,000,000");
    SetGroupSeparator(".");
    EXPECT_EQ(FormatMoney(1234567), "1.234.567");
    std::string fromThread;
    std::thread([&] { fromThread = FormatMoney(7654321); }).join();
    EXPECT_EQ(fromThread, "7.654.321");
    SetGroupSeparator(",");
    EXPECT_EQ(FormatMoney(1234567), "1,234,567");
}

}  // namespace
