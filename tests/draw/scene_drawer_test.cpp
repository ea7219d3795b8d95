// The commands a small scene produces, without a window: their order, clips and transforms,
// and a frame drawn again allocates nothing.
#include "draw/scene_drawer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "app/desktop/alloc_count.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/scroll.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace slots::draw {
namespace {

using namespace platform;

std::string FontBytes() {
    std::ifstream in(SLOTS_TEST_FONT, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Image* AddImage(Scene& s, const char* name, Transform* parent, Vec3 at, Vec2 size) {
    GameObject* o = s.CreateObject(name, parent);
    o->transform.localPosition = at;
    auto* img = o->AddComponent<Image>();
    img->sprite = GetSprite(std::string("DrawTest/") + name, static_cast<int>(size.x), static_cast<int>(size.y));
    img->size = size;
    return img;
}

class SceneDrawerTest : public ::testing::Test {
protected:
    void Start(const std::function<void(Scene&)>& build) {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Engine::RegisterScene(name, build);
        ASSERT_TRUE(engine.StartScene(name));
    }
    const DrawList& Draw() {
        list.Clear();
        drawer.Draw(*engine.scene(), list);
        return list;
    }
    const PictureEntry& PictureOf(const Command& c) {
        const PictureEntry* e = pictures.Find(c.picture);
        EXPECT_NE(e, nullptr);
        static const PictureEntry none;
        return e ? *e : none;
    }

    MemorySettingsStore store;
    Engine engine{store};
    Font font{FontBytes()};
    PictureTable pictures;
    TextLayouts layouts{font, pictures};
    SceneDrawer drawer{pictures, layouts};
    DrawList list;
};

// A canvas with a picture and its label, a turned picture, a scroll view with an item, a faded
// picture and a bar filled to a quarter.
void SmallScene(Scene& s) {
    GameObject* canvas = s.CreateObject("Canvas");
    Image* panel = AddImage(s, "Panel", &canvas->transform, {100, 50, 0}, {200, 100});
    GameObject* label = s.CreateObject("Label", panel->transform());
    auto* text = label->AddComponent<Text>();
    text->text = "HI";
    text->fontSize = 20;
    Image* turned = AddImage(s, "Turned", &canvas->transform, {0, 0, 0}, {40, 20});
    turned->transform()->localEulerAngles = {0, 0, 90};
    GameObject* view = s.CreateObject("View", &canvas->transform);
    view->AddComponent<ScrollRect>()->size = {300, 100};
    AddImage(s, "Item", &view->transform, {0, 0, 0}, {50, 50});
    Image* faded = AddImage(s, "Faded", &canvas->transform, {-200, 0, 0}, {60, 60});
    faded->gameObject()->AddComponent<Animator>()->alpha = 0.5f;
    Image* bar = AddImage(s, "Bar", &canvas->transform, {0, -300, 0}, {100, 10});
    bar->fillAmount = 0.25f;
    bar->color = {1, 0, 0, 1};
}

TEST_F(SceneDrawerTest, ASmallSceneGivesItsCommandsInTreeOrderWithClipsAndTransforms) {
    if (!font.ok()) GTEST_SKIP() << "no DejaVu Sans";
    Start(SmallScene);
    const DrawList& l = Draw();
    std::vector<CommandType> types;
    for (const Command& c : l.commands) types.push_back(c.type);
    using T = CommandType;
    // Parents before children, siblings in order; a label's shadow before its text; the scroll
    // view's content inside its clip, which ends before the next sibling.
    ASSERT_EQ(types, (std::vector<T>{T::Picture, T::Text, T::Text, T::Picture, T::Clip, T::Picture, T::Clip, T::Picture,
                                     T::Picture}));

    // The panel: its box on the surface (y down, origin top left), whole pixels, untouched.
    const Command& panel = l.commands[0];
    EXPECT_EQ(PictureOf(panel).path, "DrawTest/Panel");
    EXPECT_FLOAT_EQ(panel.dst.x, 640);
    EXPECT_FLOAT_EQ(panel.dst.y, 260);
    EXPECT_FLOAT_EQ(panel.dst.w, 200);
    EXPECT_FLOAT_EQ(panel.dst.h, 100);
    EXPECT_EQ(panel.colour, (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(panel.angle, 0);

    // Its label, anchored at the panel's centre: a dark shadow first, then the text.
    const Command& shadow = l.commands[1];
    const Command& text = l.commands[2];
    EXPECT_EQ(shadow.colour, (Rgba{0, 0, 0, 140}));
    EXPECT_EQ(text.colour, (Rgba{255, 255, 255, 255}));
    EXPECT_FLOAT_EQ(text.pivot.x, 740);
    EXPECT_FLOAT_EQ(text.pivot.y, 310);
    EXPECT_GT(shadow.pivot.x, text.pivot.x);
    EXPECT_GT(shadow.pivot.y, text.pivot.y);
    EXPECT_EQ(text.count, 2u);
    EXPECT_EQ(shadow.run, text.run);
    EXPECT_LE(text.first + text.count, l.glyphs.size());

    // A quarter turn counter-clockwise in the scene is a quarter turn the other way on the
    // surface, whose y runs down, about the picture's centre.
    const Command& turned = l.commands[3];
    EXPECT_NEAR(turned.angle, -90, 1e-3);
    EXPECT_NEAR(turned.pivot.x, 640, 1e-3);
    EXPECT_NEAR(turned.pivot.y, 360, 1e-3);
    EXPECT_NEAR(turned.dst.w, 40, 1e-3);
    EXPECT_NEAR(turned.dst.h, 20, 1e-3);

    // The scroll view clips its content to its viewport, and the clip ends with it.
    const Command& clip = l.commands[4];
    EXPECT_EQ(clip.flags & kUnclipped, 0);
    EXPECT_FLOAT_EQ(clip.dst.x, 490);
    EXPECT_FLOAT_EQ(clip.dst.y, 310);
    EXPECT_FLOAT_EQ(clip.dst.w, 300);
    EXPECT_FLOAT_EQ(clip.dst.h, 100);
    EXPECT_EQ(PictureOf(l.commands[5]).path, "DrawTest/Item");
    EXPECT_NE(l.commands[6].flags & kUnclipped, 0);

    // The animator's alpha fades its picture; the bar shows the left quarter of its picture.
    EXPECT_EQ(l.commands[7].colour.a, 128);
    const Command& bar = l.commands[8];
    EXPECT_EQ(bar.colour, (Rgba{255, 0, 0, 255}));
    EXPECT_FLOAT_EQ(bar.src.w, 25);
    EXPECT_FLOAT_EQ(bar.dst.w, 25);
    EXPECT_FLOAT_EQ(bar.dst.x, 590);

    // What takes the pointer: the pictures that show and the scroll view.
    int targets = 0;
    for (const HitTarget& h : drawer.hitTargets()) targets += h.object.get() != nullptr;
    EXPECT_EQ(targets, 6);
}

TEST_F(SceneDrawerTest, HiddenAndTransparentPartsGiveNoCommands) {
    if (!font.ok()) GTEST_SKIP() << "no DejaVu Sans";
    Start([](Scene& s) {
        GameObject* canvas = s.CreateObject("Canvas");
        AddImage(s, "Shown", &canvas->transform, {}, {10, 10});
        AddImage(s, "Hidden", &canvas->transform, {}, {10, 10})->gameObject()->SetActive(false);
        AddImage(s, "Clear", &canvas->transform, {}, {10, 10})->color.a = 0;
        AddImage(s, "Empty", &canvas->transform, {}, {10, 10})->fillAmount = 0;
        AddImage(s, "FarAway", &canvas->transform, {5000, 0, 0}, {10, 10});
    });
    const DrawList& l = Draw();
    ASSERT_EQ(l.commands.size(), 1u);
    EXPECT_EQ(PictureOf(l.commands[0]).path, "DrawTest/Shown");
}

TEST_F(SceneDrawerTest, DrawingTheSameSceneAgainAllocatesNothing) {
    if (!font.ok()) GTEST_SKIP() << "no DejaVu Sans";
    if (!desktop::CountingAllocations()) GTEST_SKIP() << "allocations are not counted under the sanitizers";
    Start(SmallScene);
    Draw();
    layouts.EndFrame();
    std::uint64_t made = 0;
    for (int frame = 0; frame < 10; ++frame) {
        engine.Advance(1.0 / 60);
        const auto before = desktop::AllocationsSoFar().ours;
        Draw();
        layouts.EndFrame();
        pictures.Sweep();
        made += desktop::AllocationsSoFar().ours - before;
    }
    EXPECT_EQ(made, 0u);
    EXPECT_EQ(layouts.layoutsMade(), 1u);
}

}  // namespace
}  // namespace slots::draw
