// The software back-end's drawing, pixel by pixel on small surfaces, and the damage between
// two frames' lists.
#include "draw/raster.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace slots::draw {
namespace {

// A picture of one colour (straight alpha), w x h.
std::shared_ptr<platform::Picture> Plain(int w, int h, Rgba c) {
    auto p = std::make_shared<platform::Picture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p->At(x, y);
            px[0] = c.r, px[1] = c.g, px[2] = c.b, px[3] = c.a;
        }
    return p;
}

Command PictureAt(PictureId id, Rect src, Rect dst) {
    Command c;
    c.type = CommandType::Picture;
    c.picture = id;
    c.src = src;
    c.dst = dst;
    return c;
}

class RasterTest : public ::testing::Test {
protected:
    static constexpr int kW = 64, kH = 48;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)] & 0xffffff; }
    void Draw(int threads = 1) {
        Rasterizer r(store, threads);
        r.Draw(list, surface, {0, 0, kW, kH});
    }
    PictureId Add(std::shared_ptr<platform::Picture> p) {
        keep.push_back(p);
        return table.AddPixels(p);
    }

    PictureTable table;
    PictureStore store{table, nullptr};
    std::vector<std::shared_ptr<platform::Picture>> keep;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kW * kH, 0x123456);
    Surface surface{pixels.data(), kW, kH, kW};
    DrawList list;
};

TEST_F(RasterTest, FillsBlendOverBlackAndClipsLimitWhatFollows) {
    list.Fill({0, 0, kW, kH}, {255, 0, 0, 255});
    list.Clip({10, 10, 20, 20});
    list.Fill({0, 0, kW, kH}, {0, 0, 255, 128});
    list.Unclip();
    list.Fill({40, 30, 4, 4}, {255, 255, 255, 255});
    list.Fill({40, 30, 3, 3}, {0, 0, 255, 128});  // narrower than the four pixels blended at once
    Draw();
    EXPECT_EQ(At(5, 5), 0xff0000u);
    // Half blue over red: 127 of red left, 128 of blue.
    EXPECT_EQ(At(15, 15), 0x7f0080u);
    EXPECT_EQ(At(30, 30), 0xff0000u) << "the clip's right and bottom edges are outside it";
    EXPECT_EQ(At(43, 31), 0xffffffu) << "unclipped again";
    EXPECT_EQ(At(41, 31), 0x7f7fffu);
    // An area is redrawn from black: a translucent fill alone shows on black.
    list.Clear();
    list.Fill({0, 0, kW, kH}, {255, 255, 255, 51});
    Draw();
    EXPECT_EQ(At(0, 0), 0x333333u);
}

TEST_F(RasterTest, PicturesCopyScaleTintAndTurn) {
    // Left half red, right half green, 4 x 2, opaque.
    auto two = std::make_shared<platform::Picture>(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = two->At(x, y);
            p[0] = x < 2 ? 255 : 0, p[1] = x < 2 ? 0 : 255, p[2] = 0, p[3] = 255;
        }
    const PictureId id = Add(two);
    list.commands.push_back(PictureAt(id, {0, 0, 4, 2}, {2, 2, 4, 2}));       // pixel for pixel
    list.commands.push_back(PictureAt(id, {0, 0, 4, 2}, {10, 10, 16, 8}));    // four times the size
    Command tinted = PictureAt(id, {0, 0, 4, 2}, {2, 20, 4, 2});
    tinted.colour = {255, 255, 255, 128};                                     // faded to half
    list.commands.push_back(tinted);
    Command turned = PictureAt(id, {0, 0, 4, 2}, {40, 20, 16, 8});
    turned.angle = 90;                                                        // a quarter turn clockwise
    turned.pivot = {48, 24};
    list.commands.push_back(turned);
    Draw();
    EXPECT_EQ(At(2, 2), 0xff0000u);
    EXPECT_EQ(At(5, 3), 0x00ff00u);
    EXPECT_EQ(At(6, 2), 0x000000u) << "nothing beyond the picture";
    // Scaled: the halves stay halves, blended only across the middle.
    EXPECT_EQ(At(11, 11), 0xff0000u);
    EXPECT_EQ(At(24, 16), 0x00ff00u);
    const std::uint32_t middle = At(18, 14);
    EXPECT_GT(middle >> 16, 0x40u);
    EXPECT_GT((middle >> 8) & 0xff, 0x40u);
    EXPECT_EQ(At(3, 20), 0x800000u);
    // Turned clockwise about its centre: the left (red) half comes to the top.
    EXPECT_EQ(At(48, 18), 0xff0000u);
    EXPECT_EQ(At(48, 28), 0x00ff00u);
    EXPECT_EQ(At(41, 24), 0x000000u) << "the turned picture is narrow now";
}

TEST_F(RasterTest, GlyphsAreTintedByTheirColourAndTheirCommand) {
    // An atlas page: white, with a 2 x 2 glyph of full coverage at (1, 1).
    auto page = std::make_shared<platform::Picture>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = page->At(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = x >= 1 && x < 3 && y >= 1 && y < 3 ? 255 : 0;
        }
    const PictureId id = Add(page);
    list.glyphs.push_back({id, {1, 1, 2, 2}, -1, -1, {255, 255, 0, 255}});
    Command text;
    text.type = CommandType::Text;
    text.first = 0;
    text.count = 1;
    text.pivot = {20, 20};
    text.dst = {-1, -1, 2, 2};
    text.colour = {255, 255, 255, 255};
    list.commands.push_back(text);
    text.pivot = {30, 20};
    text.colour = {0, 0, 0, 255};  // a shadow: black whatever the glyph's colour
    list.commands.push_back(text);
    Draw();
    EXPECT_EQ(At(19, 19), 0xffff00u);
    EXPECT_EQ(At(20, 20), 0xffff00u);
    EXPECT_EQ(At(21, 21), 0x000000u);
    EXPECT_EQ(At(29, 19) , 0x000000u);
}

TEST_F(RasterTest, LinesFillTheirTrianglesOnce) {
    list.vertices = {{10, 10, {0, 255, 0, 128}}, {30, 10, {0, 255, 0, 128}}, {30, 20, {0, 255, 0, 128}}, {10, 20, {0, 255, 0, 128}}};
    list.indices = {0, 1, 2, 0, 2, 3};
    Command c;
    c.type = CommandType::Triangles;
    c.first = 0;
    c.count = 6;
    list.commands.push_back(c);
    Draw();
    // Both triangles of the quad cover the diagonal once: a pixel on it is blended once.
    EXPECT_EQ(At(15, 15), 0x008000u);
    EXPECT_EQ(At(20, 15), 0x008000u);
    EXPECT_EQ(At(25, 12), 0x008000u);
    EXPECT_EQ(At(31, 15), 0x000000u);
}

TEST_F(RasterTest, WhatAnOpaquePictureHidesIsNotDrawnAndTheFrameIsTheSame) {
    const PictureId cover = Add(Plain(32, 32, {0, 0, 255, 255}));
    const PictureId dot = Add(Plain(4, 4, {255, 255, 255, 255}));
    list.Fill({0, 0, kW, kH}, {255, 0, 0, 255});
    list.commands.push_back(PictureAt(dot, {0, 0, 4, 4}, {5, 5, 4, 4}));  // under the cover: hidden
    list.commands.push_back(PictureAt(cover, {0, 0, 32, 32}, {0, 0, 32, 32}));
    list.commands.push_back(PictureAt(dot, {0, 0, 4, 4}, {10, 10, 4, 4}));  // above it: shown
    Rasterizer r(store, 1);
    r.Draw(list, surface, {0, 0, kW, kH});
    EXPECT_EQ(r.stats().commands, 3) << "the dot under the cover is skipped";
    EXPECT_EQ(At(6, 6), 0x0000ffu);
    EXPECT_EQ(At(11, 11), 0xffffffu);
    EXPECT_EQ(At(40, 40), 0xff0000u);
    // Within the cover's inside, nothing below it is drawn at all.
    r.Draw(list, surface, {2, 2, 4, 4});
    EXPECT_EQ(r.stats().commands, 1);
    EXPECT_EQ(At(3, 3), 0x0000ffu);
}

TEST_F(RasterTest, BandsOnSeveralThreadsDrawTheSamePixels) {
    const PictureId id = Add(Plain(8, 8, {200, 100, 50, 180}));
    list.Fill({0, 0, kW, kH}, {10, 20, 30, 255});
    for (int i = 0; i < 12; ++i) {
        Command c = PictureAt(id, {0, 0, 8, 8}, {static_cast<float>(i * 5), static_cast<float>(i * 3), 13, 9});
        c.angle = static_cast<float>(i * 17);
        c.pivot = {c.dst.x + 6, c.dst.y + 4};
        list.commands.push_back(c);
    }
    Draw(1);
    const std::vector<std::uint32_t> one = pixels;
    std::fill(pixels.begin(), pixels.end(), 0);
    // Large enough for bands: the whole surface, as one area, on four threads.
    Rasterizer r(store, 4);
    r.Draw(list, surface, {0, 0, kW, kH});
    EXPECT_EQ(pixels, one);
}

TEST_F(RasterTest, AScaledCopyShowsWhatScalingShowed) {
    // Asset pictures get a copy of a size drawn again and again; its pixels are the scaled ones.
    auto stripes = std::make_shared<platform::Picture>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = stripes->At(x, y);
            p[0] = static_cast<std::uint8_t>(x * 16), p[1] = static_cast<std::uint8_t>(y * 16), p[2] = 90;
            p[3] = static_cast<std::uint8_t>(x < 8 ? 255 : 120);
        }
    PictureTable assets;
    assets.SetAssetLookup([](const std::string&, int* w, int* h) { return *w = 16, *h = 16, true; });
    const PictureId id = assets.OfSprite(*platform::GetSprite("RasterTest/Stripes", 16, 16));
    PictureStore files(assets, [&](const std::string&) { return std::optional<platform::Picture>(*stripes); });
    Rasterizer r(files, 1);
    list.commands.push_back(PictureAt(id, {0, 0, 16, 16}, {3, 4, 37, 29}));
    r.Draw(list, surface, {0, 0, kW, kH});
    const std::vector<std::uint32_t> scaled = pixels;
    for (int frame = 0; frame < 3; ++frame) {
        files.EndFrame();
        r.Draw(list, surface, {0, 0, kW, kH});
    }
    EXPECT_EQ(files.count(), 2u) << "the picture and its copy";
    EXPECT_EQ(pixels, scaled);
}

TEST_F(RasterTest, AScaledCopyComesOfFramesNotOfLikePicturesInOneFrame) {
    // Three like symbols growing together ask for one size three times in each frame, and for
    // another size in the next: that size is no size that stays, and copying it would cost a
    // scaling of the whole picture every frame.
    PictureTable assets;
    assets.SetAssetLookup([](const std::string&, int* w, int* h) { return *w = 16, *h = 16, true; });
    const PictureId id = assets.OfSprite(*platform::GetSprite("RasterTest/Grown", 16, 16));
    const platform::Picture plain = *Plain(16, 16, {200, 100, 50, 255});
    PictureStore files(assets, [&](const std::string&) { return std::optional<platform::Picture>(plain); });
    Rasterizer r(files, 1);
    for (float x : {0.0f, 40.0f, 80.0f}) list.commands.push_back(PictureAt(id, {0, 0, 16, 16}, {x, 4, 37, 29}));
    r.Draw(list, surface, {0, 0, kW, kH});
    EXPECT_EQ(files.count(), 1u) << "one frame, one ask";
    files.EndFrame();
    r.Draw(list, surface, {0, 0, kW, kH});
    EXPECT_EQ(files.count(), 1u);
    files.EndFrame();
    r.Draw(list, surface, {0, 0, kW, kH});
    EXPECT_EQ(files.count(), 2u) << "the third frame at that size makes the copy";
}

TEST_F(RasterTest, APictureChangedInOnePlaceIsCopiedAgainOnlyThere) {
    auto page = Plain(8, 8, {255, 255, 255, 0});
    const PictureId id = Add(page);
    ASSERT_NE(store.Get(id), nullptr);
    // A glyph lands at (2, 3): the owner says where.
    page->At(2, 3)[3] = 255;
    page->At(6, 6)[3] = 255;  // changed too, but not announced
    table.Touch(id, 2, 3, 1, 1);
    const Pixels* p = store.Get(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->argb[3 * 8 + 2], 0xffffffffu);
    EXPECT_EQ(p->argb[6 * 8 + 6], 0u) << "only the announced rectangle was copied";
    // Two changes behind, the whole picture is copied.
    table.Touch(id, 2, 3, 1, 1);
    table.Touch(id, 2, 3, 1, 1);
    EXPECT_EQ(store.Get(id)->argb[6 * 8 + 6], 0xffffffffu);
}

// ---- damage ------------------------------------------------------------------------------------

class DamageTest : public ::testing::Test {
protected:
    static constexpr PixelRect kScreen{0, 0, 1280, 720};
    DamageTest() {
        auto p = std::make_shared<platform::Picture>(10, 10);
        keep = p;
        id = table.AddPixels(p);
        for (int i = 0; i < 6; ++i) a.commands.push_back(PictureAt(id, {0, 0, 10, 10}, {i * 100.0f, 50, 10, 10}));
        b = a;
    }
    const std::vector<PixelRect>& Compare() {
        damage.Invalidate();
        damage.Compare(a, table, kScreen);  // a first frame, all damaged
        return damage.Compare(b, table, kScreen);
    }
    static PixelRect Covering(const std::vector<PixelRect>& rects) {
        PixelRect u;
        for (const PixelRect& r : rects) u = u.Union(r);
        return u;
    }

    PictureTable table;
    std::shared_ptr<platform::Picture> keep;
    PictureId id = 0;
    DrawList a, b;
    DamageTracker damage;
};

TEST_F(DamageTest, TheFirstFrameIsWholeAndAnUnchangedOneHasNone) {
    const auto& first = damage.Compare(a, table, kScreen);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], kScreen);
    EXPECT_TRUE(Compare().empty());
    damage.Invalidate();
    EXPECT_EQ(damage.Compare(a, table, kScreen).size(), 1u);
}

TEST_F(DamageTest, AMovedPictureDamagesWhereItWasAndWhereItIs) {
    b.commands[2].dst.x += 30;
    const PixelRect u = Covering(Compare());
    EXPECT_LE(u.x, 200);
    EXPECT_GE(u.x + u.w, 240);
    EXPECT_LE(u.w, 60) << "only the moved picture";
}

TEST_F(DamageTest, AnAddedCommandDamagesOnlyItselfAndARemovedOneWhereItWas) {
    b.commands.insert(b.commands.begin() + 3, PictureAt(id, {0, 0, 10, 10}, {700, 600, 10, 10}));
    const auto rects = Compare();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (PixelRect{700, 600, 10, 10}));
    b = a;
    b.commands.erase(b.commands.begin() + 1);
    const auto gone = Compare();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], (PixelRect{100, 50, 10, 10}));
}

TEST_F(DamageTest, ANewClipOrNewPixelsDamageWhatTheyTouch) {
    b.commands.insert(b.commands.begin() + 4, Command{});
    b.commands[4].type = CommandType::Clip;
    b.commands[4].dst = {400, 0, 50, 720};
    const PixelRect u = Covering(Compare());
    EXPECT_LE(u.x, 400);
    EXPECT_GE(u.x + u.w, 510) << "the pictures after the new clip";
    // The same list, but its picture's pixels changed.
    b = a;
    damage.Compare(a, table, kScreen);
    table.Touch(id);
    EXPECT_GE(damage.Compare(b, table, kScreen).size(), 1u);
}

TEST_F(DamageTest, ListsOfAnyLengthInARowDamageBothWhatWentAndWhatCame) {
    // Each frame is compared with the one before it, however long either is.
    DrawList empty, crowd;
    for (int i = 0; i < 40; ++i) crowd.commands.push_back(PictureAt(id, {0, 0, 10, 10}, {i * 20.0f, 400, 10, 10}));
    struct Step {
        const DrawList* list;
        PixelRect expected;  // what the damage must cover
    } const steps[] = {
        {&a, kScreen},                     // the first frame
        {&empty, {0, 50, 510, 10}},        // all six pictures went
        {&crowd, {0, 400, 790, 10}},       // forty came
        {&a, {0, 50, 790, 360}},           // forty went, six came back
        {&a, {}},                          // nothing changed
    };
    damage.Invalidate();
    for (const Step& step : steps) {
        const PixelRect u = Covering(damage.Compare(*step.list, table, kScreen));
        EXPECT_EQ(u.Union(step.expected), u) << "damage " << u.x << "," << u.y << " " << u.w << "x" << u.h;
        if (step.expected.Empty()) {
            EXPECT_TRUE(u.Empty()) << "an unchanged frame has no damage";
        }
    }
}

}  // namespace
}  // namespace slots::draw
