// Plane contacts: overlaps of circles and turned boxes, enter and exit told once to both
// objects, trigger or collision events, and colliders that go away in the middle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/contacts.h"
#include "platform/engine.h"

using namespace platform;

namespace {

// Moves circles and boxes about in an empty scene and checks which contacts are reported, to whom
// and in what order. The fixture's builders put a collider and a listener on one named object;
// Frame runs an engine step, and the listener's callbacks write entries such as
// "a.CollisionEnter(b)" through this pointer into the fixture's log. The pointer is set before the
// scene starts and cleared in TearDown, so callbacks outside a test record nothing. The overlap
// tests skip the step and ask the colliders directly.
std::vector<std::string>* journal = nullptr;

class Listener final : public Behaviour<Listener>, public ContactListener {
public:
    std::string tag;
    // Off by default; the last test switches it on to destroy the other object while contacts are
    // still being told.
    bool destroyOtherOnEnter = false;
    void Note(const char* what, Collider2D& other) {
        if (journal) journal->push_back(tag + "." + what + "(" + other.gameObject()->name + ")");
    }
    void OnTriggerEnter2D(Collider2D& o) override {
        // Noted before the destruction, so the entry never depends on what Destroy does to the
        // other object.
        Note("TriggerEnter", o);
        if (destroyOtherOnEnter) scene()->Destroy(o.gameObject());
    }
    void OnTriggerExit2D(Collider2D& o) override { Note("TriggerExit", o); }
    void OnCollisionEnter2D(Collider2D& o) override { Note("CollisionEnter", o); }
    void OnCollisionExit2D(Collider2D& o) override { Note("CollisionExit", o); }
};

class ContactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal = &log;
        Engine::RegisterScene("contacts", [](Scene&) {});
        ASSERT_TRUE(engine.StartScene("contacts"));
    }
    void TearDown() override { journal = nullptr; }

    Collider2D* Circle(const std::string& name, Vec3 at, float r, bool trigger = false) {
        GameObject* o = engine.scene()->CreateObject(name);
        o->transform.localPosition = at;
        auto* c = o->AddComponent<Collider2D>();
        c->radius = r;
        c->isTrigger = trigger;
        o->AddComponent<Listener>()->tag = name;
        return c;
    }
    Collider2D* Box(const std::string& name, Vec3 at, Vec2 size, float turn = 0, bool trigger = false) {
        // Built as a circle of radius 0 and then reshaped, so boxes get the same tag and listener.
        // No step runs in between, so none sees the unfinished box.
        Collider2D* c = Circle(name, at, 0, trigger);
        c->shape = ColliderShape::Box;
        c->size = size;
        c->transform()->localEulerAngles = {0, 0, turn};
        return c;
    }
    void Frame() { engine.Advance(1.0 / 60); }

    // The engine is declared last because it is built on the store; it is also destroyed first,
    // while the store and log still exist.
    std::vector<std::string> log;
    MemorySettingsStore store;
    Engine engine{store};
};

TEST_F(ContactsTest, ShapesOverlapByTheirWorldPlacement) {
    struct Case {
        const char* what;
        Vec3 circleAt;
        float radius;
        float boxTurn;
        bool overlaps;
    };
    // A 4 x 1 box at the origin; a circle of radius 0.5 comes near it.
    const Case cases[] = {
        {"beside the long side", {0, 0.9f, 0}, 0.5f, 0, true},
        {"clear of the long side", {0, 1.1f, 0}, 0.5f, 0, false},
        {"off the end, box flat", {0, 1.6f, 0}, 0.5f, 0, false},
        {"off the end, box turned upright", {0, 1.6f, 0}, 0.5f, 90, true},
        {"near a corner, outside", {2.4f, 0.9f, 0}, 0.5f, 0, false},
        {"near a corner, touching", {2.2f, 0.7f, 0}, 0.5f, 0, true},
        {"centre inside", {1, 0, 0}, 0.1f, 0, true},
    };
    // The flat box reaches 2 along x and 0.5 along y. A circle at y 0.9 is 0.4 away and overlaps,
    // at 1.1 it is 0.6 away and does not. Near the corner (2, 0.5), the centre (2.4, 0.9) is about
    // 0.57 away and misses, though it lies within 0.5 on each axis.
    Collider2D* box = Box("box", {}, {4, 1});
    Collider2D* circle = Circle("circle", {}, 0.5f);
    for (const Case& c : cases) {
        box->transform()->localEulerAngles.z = c.boxTurn;
        circle->transform()->localPosition = c.circleAt;
        circle->radius = c.radius;
        EXPECT_EQ(circle->Overlaps(*box), c.overlaps) << c.what;
        // Asked both ways, since the answer must not depend on which shape is the receiver.
        EXPECT_EQ(box->Overlaps(*circle), c.overlaps) << c.what;
    }
}

TEST_F(ContactsTest, TurnedBoxesAndScaledCirclesFollowTheirTransforms) {
    Collider2D* a = Box("a", {}, {4, 0.2f});
    Collider2D* b = Box("b", {1.5f, 1.5f, 0}, {0.2f, 0.2f});
    EXPECT_FALSE(a->Overlaps(*b));
    // The near corner of b, (1.4, 1.4), lies about 1.98 along the turned axis, just inside the
    // half length of 2.
    a->transform()->localEulerAngles.z = 45;  // the long box now points at b
    EXPECT_TRUE(a->Overlaps(*b));

    Collider2D* c = Circle("c", {3, 0, 0}, 0.5f);
    Collider2D* d = Circle("d", {4.2f, 0, 0}, 0.5f);
    EXPECT_FALSE(c->Overlaps(*d));
    // The centres are 1.2 apart and the radii add up to 1.0; scaling makes them 0.8 + 0.5 = 1.3.
    c->transform()->localScale = {1.6f, 1, 1};  // the larger scale grows the radius
    EXPECT_TRUE(c->Overlaps(*d));
}

TEST_F(ContactsTest, EnterAndExitAreToldOnceToBothObjects) {
    Circle("a", {}, 1);
    Collider2D* b = Circle("b", {5, 0, 0}, 1);
    Frame();
    EXPECT_TRUE(log.empty());

    b->transform()->localPosition = {1.5f, 0, 0};
    Frame();
    // The contact persists through this second step, which must not tell the enter again.
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a.CollisionEnter(b)", "b.CollisionEnter(a)"}));

    log.clear();
    b->transform()->localPosition = {3, 0, 0};
    Frame();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a.CollisionExit(b)", "b.CollisionExit(a)"}));
}

TEST_F(ContactsTest, EitherTriggerMakesTriggerEventsAndOneObjectNeverTouchesItself) {
    Circle("pointer", {}, 1);
    Box("segment", {0.5f, 0, 0}, {1, 1}, 0, true);
    // Two coinciding colliders on one object, far from the others, so a contact between them is
    // the only one this listener could log.
    GameObject* both = engine.scene()->CreateObject("both");
    both->AddComponent<Collider2D>()->radius = 1;
    both->AddComponent<Collider2D>()->radius = 1;
    both->AddComponent<Listener>()->tag = "both";
    both->transform.localPosition = {10, 0, 0};
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"pointer.TriggerEnter(segment)", "segment.TriggerEnter(pointer)"}));
}

TEST_F(ContactsTest, CollidersThatGoAwayLeaveQuietlyEvenFromInsideACallback) {
    Collider2D* a = Circle("a", {}, 1, true);
    a->gameObject()->GetComponent<Listener>()->destroyOtherOnEnter = true;
    Circle("b", {0.5f, 0, 0}, 1);
    Collider2D* c = Circle("c", {20, 0, 0}, 1);
    Frame();
    Frame();
    EXPECT_EQ(engine.scene()->FindObject("b"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a.TriggerEnter(b)", "b.TriggerEnter(a)"}))
        << "destruction waits for the end of the step; then b leaves without an exit";

    log.clear();
    // Switched off again so that c survives its enter and can be disabled instead.
    a->gameObject()->GetComponent<Listener>()->destroyOtherOnEnter = false;
    c->transform()->localPosition = {0.5f, 0, 0};
    Frame();
    // One, not two: the destroyed b no longer counts.
    EXPECT_EQ(a->ContactCount(), 1);
    c->SetEnabled(false);
    Frame();
    EXPECT_EQ(a->ContactCount(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a.TriggerEnter(c)", "c.TriggerEnter(a)"})) << "no exit for a switched-off collider";
}

}  // namespace
