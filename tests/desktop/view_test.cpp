// Screen mapping of the machine scene, headless: the reels' window and the world camera.
#include "draw/view.h"

#include <gtest/gtest.h>

#include "content/scenes.h"
#include "core/reel.h"
#include "core/slot_machine.h"
#include "platform/engine.h"
#include "screens/scene_find.h"

namespace slots::draw {
namespace {

using namespace platform;

// The surface is 1280 x 720 with y growing downwards, while UI coordinates start at its centre
// with y growing upwards. So (123, -45) becomes (640 + 123, 360 + 45) = (763, 405), and the way
// back must return the same numbers.
TEST(ScreenSpace, UiAndSurfaceMeetAtTheCentre) {
    EXPECT_EQ(UiToSurface({0, 0}), (Vec2{640, 360}));
    EXPECT_EQ(UiToSurface({-640, 360}), (Vec2{0, 0}));
    EXPECT_EQ(SurfaceToUi(UiToSurface({123, -45})), (Vec2{123, -45}));
    // Half of the 100 width lies left of 640, so x is 590; the full 50 height lies above 360, so y
    // is 310.
    const SurfaceRect r = UiRect({0, 0}, {100, 50}, {0.5f, 0});  // pivot at the bottom middle
    EXPECT_EQ(r.x, 590);
    EXPECT_EQ(r.y, 310);
    EXPECT_TRUE(r.Contains({640, 359}));
    EXPECT_FALSE(r.Contains({640, 361}));
}

class MachineView : public ::testing::Test {
protected:
    void SetUp() override {
        content::RegisterScenes();
        ASSERT_TRUE(engine.StartScene("Game"));
        engine.Advance(0.1);
        ASSERT_NE(FindInScene<SlotMachine>(), nullptr);
    }
    // Declared before the engine, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    MemorySettingsStore store;
    Engine engine{store, 3};
};

TEST_F(MachineView, TheReelWindowHoldsTheVisibleSlotsOnly) {
    const ReelWindow w = FindReelWindow(*engine.scene());
    ASSERT_TRUE(w.valid);
    EXPECT_NEAR(w.right - w.left, 5 * 1.6f, 1e-4);
    EXPECT_NEAR(w.top - w.bottom, 3 * 1.4f, 1e-4);
    int inside = 0, outside = 0;
    for (Reel* line : FindInScene<SlotMachine>()->reels)
        for (SymbolCell* t : line->items) {
            const Vec3 p = t->transform()->position();
            const bool in = p.x > w.left && p.x < w.right && p.y > w.bottom && p.y < w.top;
            const bool visibleSlot = t->idx >= 2 && t->idx <= 4;
            EXPECT_EQ(in, visibleSlot) << "slot " << t->idx;
            (in ? inside : outside) += 1;
        }
    // The totals catch a loop that met no cells: 5 reels of 3 visible slots make 15, and the other
    // 4 slots of each reel make 20.
    EXPECT_EQ(inside, 15);
    EXPECT_EQ(outside, 20);
}

TEST_F(MachineView, TheCameraPutsTheReelsBetweenTheBars) {
    const ReelWindow w = FindReelWindow(*engine.scene());
    const WorldView v = ViewForScene(*engine.scene(), w);
    EXPECT_EQ(v.pixelsPerUnit, 100);
    // The top bar (1280 x 70 at y 325) ends at 290; the bottom bar (100 high at -310) at -260.
    const Vec2 centre = v.ToUi({w.Centre().x, w.Centre().y, 0});
    EXPECT_NEAR(centre.x, 0, 1e-3);
    // Halfway between the bars is (290 - 260) / 2 = 15. The window is 4.2 units high, 420 pixels,
    // so its edges fall at 225 and -195, inside both bars.
    EXPECT_NEAR(centre.y, 15, 1e-3);
    EXPECT_LT(v.ToUi({w.left, w.top, 0}).y, 290);
    EXPECT_GT(v.ToUi({w.left, w.bottom, 0}).y, -260);
}

TEST(WorldCamera, WithoutAMachineItLooksWhereTheMainCameraStands) {
    content::RegisterScenes();
    MemorySettingsStore store;
    Engine engine{store, 3};
    ASSERT_TRUE(engine.StartScene("Lobby"));
    const ReelWindow w = FindReelWindow(*engine.scene());
    EXPECT_FALSE(w.valid);
    GameObject* cam = engine.scene()->FindObject("Main Camera");
    ASSERT_NE(cam, nullptr);
    // Moved off the origin, so that a view that ignored the camera would fail the checks below.
    cam->transform.localPosition = {2, -1, -10};
    const WorldView v = ViewForScene(*engine.scene(), w);
    EXPECT_EQ(v.ToUi({2, -1, 0}), (Vec2{0, 0}));
    EXPECT_EQ(v.ToUi({3, -1, 0}), (Vec2{100, 0}));
}

}  // namespace
}  // namespace slots::desktop
