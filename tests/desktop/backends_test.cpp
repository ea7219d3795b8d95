// The two back-ends show the same frames: the draw list the window drew (through our own
// rasteriser) executed again by the SDL renderer back-end, on SDL's software renderer in a
// window of its own, and the pictures compared.
//
// Tolerance: SDL's renderer scales, turns and blends with its own filters and rounding (and in
// straight alpha), so a frame may differ a little everywhere and much at the edges of turned
// pictures: the mean difference stays under 2.5 levels of 255 and at most 3 % of the pixels
// differ by more than 48 levels. A command executed in the wrong place, size, colour, order
// or clip breaks both.
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/desktop/screen.h"
#include "platform/animator.h"
#include "platform/assets.h"
#include "platform/ui.h"
#include "window_fixture.h"

namespace slots::desktop::test {

using namespace platform;

namespace {

const std::vector<int> kMiddleWin = {1, 0, 2, 3, 0, 4, 5, 0, 1, 2, 3, 4, 5, 4, 3};
const std::vector<int> kBonus = {1, 0, 2, 3, 9, 4, 5, 9, 1, 2, 9, 4, 5, 4, 3};

bool FullyShown(const GameObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    const auto* a = o->GetComponent<Animator>();
    return (!a || a->alpha >= 0.999f) && o->transform.localScale.x >= 0.999f;
}

// The SDL renderer back-end on one of SDL's renderers ("software", "opengl"), in a hidden
// window of the screen's size.
class OtherBackEnd {
public:
    OtherBackEnd(const draw::PictureTable& pictures, const char* driver) {
        window_ = SDL_CreateWindow("other back-end", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
        manifest_ = LoadAssetManifest(std::string(SLOTS_ASSET_DIR) + "/manifest.txt");
        auto load = [this](const std::string& path) -> std::optional<Picture> {
            if (!manifest_ || !manifest_->FindPicture(path)) return std::nullopt;
            std::ifstream in(manifest_->PictureFile(path), std::ios::binary);
            return DecodePicture(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        };
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
        std::string why;
        if (window_) screen_ = MakeRendererScreen(window_, pictures, load, &why);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    }
    ~OtherBackEnd() {
        screen_.reset();
        if (window_) SDL_DestroyWindow(window_);
    }
    bool ok() const { return screen_ != nullptr; }
    Picture Show(const draw::DrawList& list) {
        screen_->Show(list);
        return screen_->Capture();
    }
    std::string name() const { return screen_->name(); }

private:
    SDL_Window* window_ = nullptr;
    std::optional<AssetManifest> manifest_;
    std::unique_ptr<Screen> screen_;
};

}  // namespace

class BackEndsTest : public WindowTest {
protected:
    void Check(const std::string& name) {
        const Picture ours = Shot("backend_software_" + name);
        for (auto& o : others) Compare(ours, o->Show(app->lastList()), name + "_" + o->name());
    }
    void Compare(const Picture& ours, const Picture& theirs, const std::string& name) {
        const std::string png = EncodePng(theirs);
        std::ofstream(std::string(SLOTS_SCREENSHOT_DIR) + "/backend_" + name + ".png", std::ios::binary)
            .write(png.data(), static_cast<std::streamsize>(png.size()));
        ASSERT_EQ(theirs.width, ours.width);
        double sum = 0;
        long far = 0;
        for (int y = 0; y < ours.height; ++y)
            for (int x = 0; x < ours.width; ++x) {
                int worst = 0;
                for (int k = 0; k < 3; ++k) {
                    const int e = std::abs(static_cast<int>(ours.At(x, y)[k]) - static_cast<int>(theirs.At(x, y)[k]));
                    sum += e;
                    worst = std::max(worst, e);
                }
                far += worst > 48;
            }
        const double mean = sum / (3.0 * ours.width * ours.height);
        const double share = static_cast<double>(far) / (static_cast<double>(ours.width) * ours.height);
        std::printf("%-20s mean difference %.2f, pixels far off %.2f %%\n", name.c_str(), mean, share * 100);
        EXPECT_LT(mean, 2.5) << name;
        EXPECT_LT(share, 0.03) << name;
    }
    std::vector<std::unique_ptr<OtherBackEnd>> others;
};

TEST_F(WindowTest, WithoutAGpuTheSoftwareBackEndIsTheDefault) {
    // Xvfb renders without a GPU: Mesa's OpenGL would be its software rasteriser, slower than ours.
    options.renderer = "";
    Open("Game");
    EXPECT_EQ(app->rendererName(), "software");
}

// The software back-end redraws only where a frame differs from the last: what it shows then
// must be what a frame drawn whole shows, pixel for pixel, whatever happened in between.
TEST_F(WindowTest, AFrameDrawnWhereItChangedEqualsOneDrawnWhole) {
    Open("Game");
    auto same = [&](const char* when) {
        const Picture incremental = app->Capture();
        app->screen().Invalidate();
        const Picture whole = app->Capture();
        EXPECT_EQ(MeanDifference(incremental, whole, {0, 0, 1280, 720}), 0) << when;
    };
    // Frame by frame while the scene starts: pictures load and get their scaled copies.
    for (int frame = 0; frame < 8; ++frame) {
        app->Step(1.0 / 60);
        same("a machine starting");
    }
    Play(0.5);
    same("a machine at rest");
    // A label that shows glyphs never drawn before, on the frame they first appear.
    Text* win = Object("winLabel") ? Object("winLabel")->GetComponent<Text>() : nullptr;
    ASSERT_NE(win, nullptr);
    win->text = "QXZ@#";
    app->Step(1.0 / 60);
    same("new glyphs");
    ForceResult(kMiddleWin);
    Click("butSpin");
    ASSERT_TRUE(PlayUntil([&] { return app->drawer().counts().lines > 0; }, 10));
    Play(1.2);
    same("coins flying");
    ForceResult(kBonus);
    ASSERT_TRUE(PlayUntil([&] { return Machine().isInput; }, 15));
    Click("butSpin");
    ASSERT_TRUE(PlayUntil([&] { return Object("BonusScreen")->activeInHierarchy(); }, 15));
    Play(0.1);
    same("a panel opening");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("BonusScreen")); }, 15));
    Click("spinBut");
    Play(0.7);
    same("the wheel turning");
}

TEST_F(BackEndsTest, SoftwareAndSdlRenderersShowTheSameFrames) {
    Open("Game");
    others.push_back(std::make_unique<OtherBackEnd>(app->pictures(), "software"));
    ASSERT_TRUE(others.back()->ok());
    EXPECT_EQ(others.back()->name(), "software");
    // OpenGL draws in batches of triangles; where Mesa is installed it runs without a GPU too.
    // (Not under the leak checker: Mesa's driver, unloaded at exit, keeps memory it cannot name.)
#if !defined(__SANITIZE_ADDRESS__)
    if (auto gl = std::make_unique<OtherBackEnd>(app->pictures(), "opengl"); gl->ok()) others.push_back(std::move(gl));
    else std::printf("no OpenGL renderer here: the batched back-end is not compared\n");
#endif
    Play(0.5);
    Check("machine");
    ForceResult(kMiddleWin);
    Click("butSpin");
    ASSERT_TRUE(PlayUntil([&] { return app->drawer().counts().lines > 0; }, 10));
    Play(1.2);  // the coins are flying
    Check("line_win_coins");
    ForceResult(kBonus);
    ASSERT_TRUE(PlayUntil([&] { return Machine().isInput; }, 15));
    Click("butSpin");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("BonusScreen")); }, 15));
    Click("spinBut");
    Play(1);
    Check("bonus_wheel_turning");
    others.clear();
}

}  // namespace slots::desktop::test
