// The pointer on controls, headless: hit targets laid out by hand as a frame would draw them.
#include "app/desktop/pointer_input.h"

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/scroll.h"

namespace slots::desktop {
namespace {

using namespace platform;

// Counts what a button reports. The callbacks capture this object's address, so a Counter must
// stay where it is once Watch has been called, and a button should be watched once or its events
// count double.
struct Counter {
    int press = 0, release = 0, click = 0;
    void Watch(Button* b) {
        b->AddOnPress([this] { ++press; });
        b->AddOnRelease([this] { ++release; });
        b->AddOnClick([this] { ++click; });
    }
};

// Builds a small scene and feeds PointerInput by hand. Tests list the drawn rectangles with
// Target, then press, move and release at chosen points and read the counters. The scene's layout
// plays no part in hit testing, so a rectangle stays put even when its object moves or scrolls.
class PointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterScene("PointerTest", [](Scene& s) {
            s.CreateObject("Back")->AddComponent<Button>()->size = {200, 100};
            GameObject* top = s.CreateObject("Front");
            top->AddComponent<Button>()->size = {100, 100};
            // Caption is a child of Front and so part of that control, while Cover below stands
            // alone and has no control at all.
            s.CreateObject("Caption", &top->transform);
            s.CreateObject("Cover");
            GameObject* view = s.CreateObject("View");
            auto* scroll = view->AddComponent<ScrollRect>();
            scroll->vertical = false;
            scroll->size = {400, 100};
            GameObject* content = s.CreateObject("Content", &view->transform);
            scroll->content = &content->transform;
            // Item sits inside the scroll view's content, so a press on it can turn into a drag of
            // the view above it in the hierarchy.
            s.CreateObject("Item", &content->transform)->AddComponent<Button>()->size = {100, 100};
            s.CreateObject("Tick")->AddComponent<Toggle>();
            s.CreateObject("Field")->AddComponent<InputField>();
        });
        // The scene must be running before Get is used, because the objects are looked up in it by
        // name.
        ASSERT_TRUE(engine.StartScene("PointerTest"));
        back.Watch(Get<Button>("Back"));
        front.Watch(Get<Button>("Front"));
        item.Watch(Get<Button>("Item"));
    }

    template <class T>
    T* Get(const char* name) {
        // Neither lookup is checked for null, so the name must be one created in SetUp and the
        // object must carry a T. Inactive objects are found too, which the test that hides Front
        // relies on.
        return engine.scene()->FindObject(name)->GetComponent<T>();
    }
    // Targets are listed in drawing order: the one added last lies on top.
    void Target(const char* name, SurfaceRect r) { hits.push_back({engine.scene()->FindObject(name), r, {0, 0, 1280, 720}}); }

    // Declared before the engine, which takes the store in its constructor; members are built in
    // order of declaration.
    MemorySettingsStore store;
    Engine engine{store, 1};
    PointerInput pointer;
    std::vector<HitTarget> hits;
    Counter back, front, item;
};

TEST_F(PointerTest, ThePressGoesToTheTopmostControl) {
    Target("Back", {0, 0, 200, 100});
    Target("Front", {100, 0, 100, 100});
    // x = 150 lies in both rectangles, Back's 0 to 200 and Front's 100 to 200, and Front was added
    // later.
    pointer.Press({150, 50}, hits);
    EXPECT_EQ(front.press, 1);
    EXPECT_EQ(back.press, 0);
    pointer.Release({150, 50}, hits);
    EXPECT_EQ(front.click, 1);
    pointer.Press({50, 50}, hits);  // only the back one is there
    pointer.Release({50, 50}, hits);
    EXPECT_EQ(back.click, 1);
    EXPECT_EQ(front.click, 1);
}

TEST_F(PointerTest, AReleaseAwayFromTheControlReleasesWithoutAClick) {
    Target("Front", {100, 0, 100, 100});
    pointer.Press({150, 50}, hits);
    pointer.Release({400, 400}, hits);
    EXPECT_EQ(front.release, 1);
    EXPECT_EQ(front.click, 0);
}

TEST_F(PointerTest, APartOfAControlClicksIt_APictureOverItBlocksIt) {
    Target("Back", {0, 0, 200, 100});
    Target("Front", {100, 0, 100, 100});
    Target("Caption", {120, 20, 60, 60});  // the control's own label
    Target("Cover", {0, 0, 60, 100});      // a picture with no control
    // The point falls in Caption, the topmost target here, and the click must climb to its parent,
    // Front.
    pointer.Press({150, 50}, hits);
    pointer.Release({150, 50}, hits);
    EXPECT_EQ(front.click, 1);
    // x = 30 is inside Cover (0 to 60) and Back. Cover has no control and is not part of Back, so
    // the press ends there.
    pointer.Press({30, 50}, hits);
    pointer.Release({30, 50}, hits);
    EXPECT_EQ(back.press, 0);
    EXPECT_EQ(back.click, 0);
}

TEST_F(PointerTest, AnInactiveOrLockedControlTakesNothing) {
    Target("Back", {0, 0, 200, 100});
    Target("Front", {100, 0, 100, 100});
    engine.scene()->FindObject("Front")->SetActive(false);
    pointer.Press({150, 50}, hits);
    pointer.Release({150, 50}, hits);
    EXPECT_EQ(front.press, 0);
    EXPECT_EQ(back.click, 1) << "a hidden control lets the pointer through";
    engine.scene()->FindObject("Front")->SetActive(true);
    Get<Button>("Front")->interactable = false;
    pointer.Press({150, 50}, hits);
    pointer.Release({150, 50}, hits);
    EXPECT_EQ(front.click, 0);
    // The 1 is left from the first half of the test; a click that passed through the locked button
    // would have made it 2.
    EXPECT_EQ(back.click, 1) << "a locked control still covers what lies below";
}

TEST_F(PointerTest, MovingPastTheThresholdDragsTheScrollViewInsteadOfClicking) {
    Target("View", {0, 200, 400, 100});
    Target("Item", {0, 200, 100, 100});
    auto* scroll = Get<ScrollRect>("View");
    pointer.Press({50, 250}, hits);
    pointer.Move({50 + PointerInput::kDragThreshold / 2, 250});
    EXPECT_FALSE(pointer.dragging());
    pointer.Move({80, 250});
    EXPECT_TRUE(pointer.dragging());
    EXPECT_EQ(item.release, 1) << "the press ends when the drag begins";
    // The content moves by the full distance from the press, 80 - 50 = 30, and not just by the
    // part beyond the threshold.
    EXPECT_EQ(scroll->contentPosition().x, 30);
    pointer.Move({20, 250});
    pointer.Release({20, 250}, hits);
    // Still measured from the press point: 20 - 50 = -30.
    EXPECT_EQ(scroll->contentPosition().x, -30);
    EXPECT_EQ(item.click, 0);
    EXPECT_FALSE(Pointer().held);
    // A small wobble is still a click.
    pointer.Press({50, 250}, hits);
    // Three pixels across and two down stay under the threshold. Item's rectangle has not followed
    // the scrolled content, so the press at x = 50 still meets it.
    pointer.Move({53, 252});
    pointer.Release({53, 252}, hits);
    EXPECT_EQ(item.click, 1);
}

TEST_F(PointerTest, TogglesFlipOnClick_FieldsTakeTheKeyboard) {
    Target("Tick", {500, 0, 60, 60});
    Target("Field", {600, 0, 300, 50});
    pointer.Press({530, 30}, hits);
    EXPECT_FALSE(Get<Toggle>("Tick")->isOn) << "a toggle flips on the release";
    pointer.Release({530, 30}, hits);
    EXPECT_TRUE(Get<Toggle>("Tick")->isOn);
    pointer.Press({700, 25}, hits);
    pointer.Release({700, 25}, hits);
    EXPECT_EQ(pointer.focused(), Get<InputField>("Field"));
    pointer.Press({530, 30}, hits);
    // The field loses the keyboard on the press elsewhere, before the release.
    EXPECT_EQ(pointer.focused(), nullptr);
    pointer.Release({530, 30}, hits);
    EXPECT_FALSE(Get<Toggle>("Tick")->isOn);
}

}  // namespace
}  // namespace slots::desktop
