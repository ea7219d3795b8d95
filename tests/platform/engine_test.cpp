// The engine's contract: lifecycle order, exact game-time waits, routine ownership, tweens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/routine.h"
#include "platform/ui.h"

using namespace platform;

namespace {

// Runs small scenes on a real engine over an in-memory store and checks the order of lifecycle
// calls and the exact game time of waits, tweens and repeated messages. Probes write their
// callbacks through this pointer into the fixture's log, while routines and tweens write to
// variables local to the test. Time moves only when a test calls Advance, so each expectation
// belongs to a known moment. The final test needs no engine and checks the random service alone.
std::vector<std::string>* journal = nullptr;

void Note(const std::string& what) {
    if (journal) journal->push_back(what);
}

class Probe final : public Behaviour<Probe> {
public:
    std::string tag;
    void Awake() override { Note(tag + ".Awake"); }
    void OnEnable() override { Note(tag + ".OnEnable"); }
    void Start() override { Note(tag + ".Start"); }
    void OnDisable() override { Note(tag + ".OnDisable"); }
    void OnDestroy() override { Note(tag + ".OnDestroy"); }
    // Returning false for other names is what lets SendMessage report that nobody took the
    // message. Only a bool argument that is true leaves a mark in the entry.
    bool OnMessage(std::string_view name, const MessageArg& arg) override {
        if (name != "Ping") return false;
        Note(tag + ".Ping" + (std::holds_alternative<bool>(arg) && std::get<bool>(arg) ? "(true)" : ""));
        return true;
    }
};

class EngineTest : public ::testing::Test {
protected:
    // The log is connected before any scene starts, because waking already writes to it, and
    // disconnected before the engine is destroyed.
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }

    // A scene named `name` built by `build`, started at once.
    Scene& Start(const std::string& name, Engine::SceneBuilder build) {
        Engine::RegisterScene(name, std::move(build));
        EXPECT_TRUE(engine.StartScene(name));
        return *engine.scene();
    }

    std::vector<std::string> log;
    // Declared before the engine, which is built on it and must be destroyed first.
    MemorySettingsStore store;
    Engine engine{store};
};

TEST_F(EngineTest, EveryComponentOfASceneIsCreatedAndAwakeBeforeAnyStarts) {
    Start("lifecycle", [](Scene& s) {
        auto* a = s.CreateObject("A");
        // The tag is set only after AddComponent returns. The expected "a.Awake" therefore also
        // shows that waking waits for the builder; a probe woken inside AddComponent would log an
        // empty tag.
        a->AddComponent<Probe>()->tag = "a";
        auto* b = s.CreateObject("B", &a->transform);
        b->AddComponent<Probe>()->tag = "b";
        // Created inactive: wakes only when first shown.
        auto* c = s.CreateObject("C");
        c->SetActive(false);
        c->AddComponent<Probe>()->tag = "c";
    });
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start"}));

    log.clear();
    engine.scene()->FindObject("C")->SetActive(true);
    engine.Advance(0.001);
    EXPECT_EQ(log, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start"}));

    log.clear();
    // Hiding A also disables the probe on its child B, parent first, and at once, without an
    // Advance.
    engine.scene()->FindObject("A")->SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnDisable", "b.OnDisable"}));

    log.clear();
    engine.scene()->Destroy(engine.scene()->FindObject("C"));
    EXPECT_TRUE(log.empty()) << "destruction waits for the end of the step";
    engine.Advance(0.001);
    // C was active when destroyed, so it is disabled before OnDestroy is called.
    EXPECT_EQ(log, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy"}));
    EXPECT_EQ(engine.scene()->FindObject("C"), nullptr);
}

// Switches its object off in the middle of being switched on, so the walk that wakes the tree has
// to notice the change before it goes on to the children.
class HidesItself final : public Behaviour<HidesItself> {
public:
    void OnEnable() override { gameObject()->SetActive(false); }
};

TEST_F(EngineTest, AnObjectThatHidesItselfWhileWakingLeavesItsChildrenAsleep) {
    Scene& s = Start("self-hiding", [](Scene& sc) {
        auto* a = sc.CreateObject("A");
        // Starts inactive so that the waking happens under the test's own SetActive call, after
        // the log has been cleared.
        a->SetActive(false);
        a->AddComponent<HidesItself>();
        sc.CreateObject("B", &a->transform)->AddComponent<Probe>()->tag = "b";
    });
    log.clear();
    s.FindObject("A")->SetActive(true);
    EXPECT_FALSE(s.FindObject("A")->activeSelf());
    EXPECT_TRUE(log.empty()) << "the child never woke";
}

TEST_F(EngineTest, MessagesReachOnlyReceiversAndDelayedCallsRunOnTime) {
    Scene& s = Start("messages", [](Scene& sc) { sc.CreateObject("A")->AddComponent<Probe>()->tag = "a"; });
    GameObject* a = s.FindObject("A");
    log.clear();
    EXPECT_TRUE(a->SendMessage("Ping", true));
    EXPECT_FALSE(a->SendMessage("Nobody"));
    EXPECT_EQ(log, (std::vector<std::string>{"a.Ping(true)"}));

    log.clear();
    auto* probe = a->GetComponent<Probe>();
    probe->InvokeRepeating("Ping", 0.5, 0.25);
    engine.Advance(1.0);  // at 0.5, 0.75, 1.0
    EXPECT_EQ(log.size(), 3u);
    probe->CancelInvoke("Ping");
    // Without the cancel, this second would bring four more calls, at 1.25, 1.5, 1.75 and 2.0.
    engine.Advance(1.0);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(probe->IsInvoking("Ping"));
}

// Records the game time at each resumption. The vector belongs to the caller and must outlive
// every Advance that can still resume the routine.
Routine Ticker(std::vector<double>* times, double step, int count) {
    for (int i = 0; i < count; ++i) {
        co_await Wait(step);
        times->push_back(Now());
    }
}

TEST_F(EngineTest, WaitsResumeAtExactlyTheirDueTimeBetweenFrames) {
    Scene& s = Start("waits", [](Scene& sc) { sc.CreateObject("A")->AddComponent<Probe>()->tag = "a"; });
    auto* owner = s.FindObject("A")->GetComponent<Probe>();
    std::vector<double> times;
    StartRoutine(owner, Ticker(&times, 0.05, 7));
    engine.Advance(0.35);
    ASSERT_EQ(times.size(), 7u);
    EXPECT_DOUBLE_EQ(times.back(), 0.35) << "seven waits of 0.05 s end at 0.35 s, not at the next frame";
    // Each wait is checked, not just the last, so an early drift cannot cancel itself out by the
    // end.
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_DOUBLE_EQ(times[i], 0.05 * static_cast<double>(i + 1));
}

TEST_F(EngineTest, RoutineStopsByHandleAndWithItsOwner) {
    Scene& s = Start("stops", [](Scene& sc) {
        sc.CreateObject("A")->AddComponent<Probe>()->tag = "a";
        sc.CreateObject("B")->AddComponent<Probe>()->tag = "b";
    });
    auto* a = s.FindObject("A")->GetComponent<Probe>();
    auto* b = s.FindObject("B")->GetComponent<Probe>();
    std::vector<double> ta, tb, tc;
    RoutineHandle ha = StartRoutine(a, Ticker(&ta, 0.1, 100));
    RoutineHandle hb = StartRoutine(b, Ticker(&tb, 0.1, 100));
    RoutineHandle hc = StartRoutine(a, Ticker(&tc, 0.1, 100));
    // Each ticker resumes at 0.1 and 0.2; the next resumption would be at 0.3, after all three
    // have been stopped in different ways. That is why the sizes below stay at two.
    engine.Advance(0.25);
    ha.Stop();
    EXPECT_FALSE(ha.IsRunning());
    s.FindObject("B")->SetActive(false);  // the owner's object goes inactive
    EXPECT_FALSE(hb.IsRunning());
    // Destruction waits for the end of the step, so the handle of the second routine on A is
    // checked only after the next Advance.
    s.Destroy(s.FindObject("A"));  // the owner dies: its other routine dies too
    engine.Advance(0.5);
    EXPECT_EQ(ta.size(), 2u);
    EXPECT_EQ(tb.size(), 2u);
    EXPECT_EQ(tc.size(), 2u);
    EXPECT_FALSE(hc.IsRunning());
    hc.Stop();  // stopping a dead routine does nothing
}

// Never finishes by itself; it runs until it is stopped or its owner goes.
Routine Stepper(int* frames) {
    for (;;) {
        co_await NextFrame();
        ++*frames;
    }
}

TEST_F(EngineTest, RunningRoutinesAllocateNoNewSlotsOrTimers) {
    Scene& s = Start("alloc", [](Scene& sc) { sc.CreateObject("A")->AddComponent<Probe>()->tag = "a"; });
    auto* a = s.FindObject("A")->GetComponent<Probe>();
    std::vector<double> t;
    t.reserve(10000);
    int frames = 0;
    // 5000 waits of 0.01 s take 50 s, so this routine is still running at the end of the 11 s
    // simulated here and belongs in both counts.
    StartRoutine(a, Ticker(&t, 0.01, 5000));
    StartRoutine(a, Stepper(&frames));
    engine.Advance(1.0);
    // Taken after a first second of running, so the comparison covers routines in steady use and
    // not their start.
    const auto live = s.scheduler().LiveRoutines();
    engine.Advance(10.0);
    EXPECT_EQ(s.scheduler().LiveRoutines(), live);
    EXPECT_GT(frames, 600);
}

TEST_F(EngineTest, TweenBeginsAfterItsDelayAndEndsExactlyOnTime) {
    Scene& s = Start("tween", [](Scene& sc) { sc.CreateObject("A"); });
    double value = 10;
    std::vector<double> completedAt;
    int updates = 0;
    // One second of delay and three of movement: the tween begins at 1.0 and must complete at
    // exactly 4.0.
    s.tweens()
        .To([&] { return value; }, [&](double v) { value = v; }, 40, 3.0)
        .SetDelay(1.0)
        .OnUpdate([&] { ++updates; })
        .OnComplete([&] { completedAt.push_back(Now()); });
    engine.Advance(0.99);
    EXPECT_DOUBLE_EQ(value, 10) << "still waiting for its delay";
    EXPECT_EQ(updates, 0);
    value = 20;  // the start value is read when the tween begins
    engine.Advance(1.01);  // t = 2.0: a third of the way, out-quad
    // One of three seconds has passed, so u is 1/3 and the eased share is 5/9. From 20 to 40 that
    // gives about 31.11; a start value read at creation, 10, would give about 26.67.
    const double u = 1.0 / 3.0;
    EXPECT_NEAR(value, 20 + 20 * (-u * (u - 2)), 1e-4);
    // Stops at 3.995, just short of the end, to show that the target is not reached early.
    engine.Advance(1.995);
    EXPECT_LT(value, 40);
    engine.Advance(0.005);
    EXPECT_DOUBLE_EQ(value, 40);
    ASSERT_EQ(completedAt.size(), 1u);
    EXPECT_DOUBLE_EQ(completedAt[0], 4.0);
}

TEST_F(EngineTest, TweenDiesWithItsTargetAndSequencesChain) {
    Scene& s = Start("tween2", [](Scene& sc) {
        sc.CreateObject("A");
        sc.CreateObject("B");
    });
    Transform* a = &s.FindObject("A")->transform;
    bool completed = false;
    s.tweens().LocalMove(a, Vec3{10, 0, 0}, 1.0).OnComplete([&] { completed = true; });
    engine.Advance(0.5);
    // Destroyed halfway through the move. The tween must be dropped without completing, and must
    // not touch the transform that is gone.
    s.Destroy(a->gameObject);
    engine.Advance(1.0);
    EXPECT_FALSE(completed);
    EXPECT_EQ(s.tweens().ActiveCount(), 0);

    Transform* b = &s.FindObject("B")->transform;
    Sequence seq;
    seq.Append(s.tweens().LocalMove(b, Vec3{0, 2, 0}, 0.1).SetEase(Ease::Linear));
    // Both moves are created while b is still at y 0, but the second must read its start only when
    // its turn comes. Halfway through it y is then 1.5; a start fixed at creation would give 0.5.
    seq.Append(s.tweens().LocalMove(b, Vec3{0, 1, 0}, 0.1).SetEase(Ease::Linear));
    engine.Advance(0.1);
    EXPECT_FLOAT_EQ(b->localPosition.y, 2);
    engine.Advance(0.05);
    EXPECT_NEAR(b->localPosition.y, 1.5, 1e-5) << "the second move starts where the first ended";
    engine.Advance(0.05);
    EXPECT_FLOAT_EQ(b->localPosition.y, 1);
}

TEST_F(EngineTest, InstantiateCopiesTheTreeAndWakesTheCopy) {
    GameObject* tmpl = nullptr;
    // The builder hands the template out through the captured pointer, because FindObject cannot
    // find it later.
    Engine::RegisterScene("copies-with-template", [&tmpl](Scene& sc) {
        tmpl = sc.CreateTemplate("Cell");
        tmpl->AddComponent<Probe>()->tag = "cell";
        sc.CreateObject("Shape", &tmpl->transform)->AddComponent<SpriteRenderer>()->sortingOrder = 3;
        sc.CreateObject("Parent");
    });
    ASSERT_TRUE(engine.StartScene("copies-with-template"));
    EXPECT_EQ(engine.scene()->FindObject("Cell"), nullptr) << "a template is not part of the tree";
    EXPECT_TRUE(log.empty()) << "a template never wakes";
    Scene& s2 = *engine.scene();
    GameObject* copy = s2.Instantiate(tmpl, &s2.FindObject("Parent")->transform);
    ASSERT_NE(copy, nullptr);
    // Shows that the child, its component and the value set on the template all reach the copy.
    EXPECT_EQ(copy->transform.Find("Shape")->gameObject->GetComponent<SpriteRenderer>()->sortingOrder, 3);
    EXPECT_EQ(copy->transform.parent()->gameObject->name, "Parent");
    EXPECT_EQ(log, (std::vector<std::string>{"cell.Awake", "cell.OnEnable"}));
    // Awake and OnEnable ran inside Instantiate; Start waits until the engine next advances.
    engine.Advance(0.001);
    EXPECT_EQ(log.back(), "cell.Start");
}

TEST_F(EngineTest, ButtonsIgnoreThePointerWhenHiddenOrLocked) {
    Scene& s = Start("buttons", [](Scene& sc) { sc.CreateObject("B")->AddComponent<Button>(); });
    auto* b = s.FindObject("B")->GetComponent<Button>();
    int clicks = 0, presses = 0;
    b->AddOnClick([&] { ++clicks; });
    b->AddOnPress([&] { ++presses; });
    // A full press and release counts as one press and one click. The refused attempts below must
    // leave both counters at 1.
    EXPECT_TRUE(b->PointerDown());
    EXPECT_TRUE(b->PointerUp());
    b->interactable = false;
    EXPECT_FALSE(b->Click());
    b->interactable = true;
    s.FindObject("B")->SetActive(false);
    EXPECT_FALSE(b->PointerDown());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(presses, 1);
}

TEST_F(EngineTest, AnimatorRecordsTriggersAndPlaysItsTable) {
    Scene& s = Start("anim", [](Scene& sc) {
        auto* a = sc.CreateObject("Panel")->AddComponent<Animator>();
        a->table["Hide"] = {AnimAction::Hide, 0.25f};
        a->table["Show"] = {AnimAction::Show, 0.25f};
    });
    auto* anim = s.FindObject("Panel")->GetComponent<Animator>();
    anim->SetTrigger("Hide");
    anim->SetTrigger("Unknown");
    // The entry for Hide takes 0.25 s, so at 0.1 the panel is still shown.
    engine.Advance(0.1);
    EXPECT_TRUE(s.FindObject("Panel")->activeSelf()) << "a trigger without an entry changes nothing";
    anim->SetTrigger("Hide");
    engine.Advance(0.25);
    EXPECT_FALSE(s.FindObject("Panel")->activeSelf());
    // All three triggers are recorded, including the one without a table entry, each with the game
    // time at which it was set.
    ASSERT_EQ(engine.triggers.size(), 3u);
    EXPECT_EQ(engine.triggers[0].trigger, "Hide");
    EXPECT_EQ(engine.triggers[0].object, "Panel");
    EXPECT_DOUBLE_EQ(engine.triggers[2].t, 0.1);
}

TEST(RandomServiceTest, IntegerDrawsAreHalfOpenAndQueuedValuesComeFirst) {
    RandomService r(7);
    bool sawTop = false, sawBottom = false;
    for (int i = 0; i < 10000; ++i) {
        // The upper bound is excluded: draws are 0 to 4, and both ends must turn up within the
        // 10000 tries.
        const int v = r.Range(0, 5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        sawTop |= v == 4;
        sawBottom |= v == 0;
    }
    EXPECT_TRUE(sawTop && sawBottom);
    // An empty range gives back its lower bound.
    EXPECT_EQ(r.Range(3, 3), 3);
    r.QueueInt(2);
    r.QueueValue(1.0f);
    EXPECT_EQ(r.Range(0, 10), 2);
    // Exactly 1.0 is a legal result here: unlike integer draws, these include their upper end, as
    // the loop below also allows.
    EXPECT_EQ(r.Value(), 1.0f);
    for (int i = 0; i < 1000; ++i) {
        const float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

}  // namespace
