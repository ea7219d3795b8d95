// The same frames drawn through the old drawing path (SDL's software renderer, called object by
// object) and through the draw list (the scene drawer and our own rasteriser), compared
// pixel by pixel.
//
// Tolerance: the two paths sample pictures alike (bilinear) but round differently at edges,
// blend in premultiplied alpha (the old path in straight alpha, which darkens soft edges),
// turn pictures with their own filters and rasterise text with different font engines. So a
// frame may differ a little everywhere and much at glyph and turned edges: the mean
// difference stays under 2.5 levels of 255 and at most 3 % of the pixels differ by more than
// 48 levels. A picture drawn in the wrong place, size, colour, order or clip breaks both.
#include <SDL.h>

#include <cstdio>
#include <fstream>

#include "app/desktop/font_file.h"
#include "app/desktop/scene_renderer.h"
#include "app/desktop/text_renderer.h"
#include "app/desktop/textures.h"
#include "platform/assets.h"
#include "platform/animator.h"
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

// The old drawing path on an SDL software renderer of its own, off screen.
class OldPath {
public:
    OldPath() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        manifest_ = LoadAssetManifest(std::string(SLOTS_ASSET_DIR) + "/manifest.txt");
        textures_ = std::make_unique<TextureCache>(renderer_, SLOTS_ASSET_DIR, manifest_ ? &*manifest_ : nullptr);
        text_ = std::make_unique<TextRenderer>(renderer_, FindFontFile());
        scene_ = std::make_unique<SceneRenderer>(renderer_, *textures_, *text_);
    }
    ~OldPath() {
        scene_.reset();
        text_.reset();
        textures_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    Picture Draw(const Scene& scene) {
        // A few frames, so that its scaled copies are made as in a running game.
        for (int i = 0; i < 4; ++i) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            scene_->Draw(scene);
            textures_->EndFrame();
            text_->EndFrame();
        }
        Picture p(1280, 720);
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, p.rgba.data(), 1280 * 4);
        for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
        return p;
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::optional<AssetManifest> manifest_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<TextRenderer> text_;
    std::unique_ptr<SceneRenderer> scene_;
};

struct Difference {
    double mean = 0;    // levels of 255, over every channel
    double far = 0;     // the share of pixels with a channel more than 48 levels off
};

Difference Compare(const Picture& a, const Picture& b, const std::string& name) {
    Difference d;
    Picture diff(a.width, a.height);
    long far = 0;
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            int worst = 0;
            for (int k = 0; k < 3; ++k) {
                const int e = std::abs(static_cast<int>(a.At(x, y)[k]) - static_cast<int>(b.At(x, y)[k]));
                sum += e;
                worst = std::max(worst, e);
            }
            far += worst > 48;
            std::uint8_t* o = diff.At(x, y);
            o[0] = o[1] = o[2] = static_cast<std::uint8_t>(std::min(255, worst * 4));
            o[3] = 255;
        }
    d.mean = sum / (3.0 * a.width * a.height);
    d.far = static_cast<double>(far) / (static_cast<double>(a.width) * a.height);
    const std::string png = EncodePng(diff);
    std::ofstream(std::string(SLOTS_SCREENSHOT_DIR) + "/old_path_difference_" + name + ".png", std::ios::binary)
        .write(png.data(), static_cast<std::streamsize>(png.size()));
    std::printf("%-22s mean difference %.2f, pixels far off %.2f %%\n", name.c_str(), d.mean, d.far * 100);
    return d;
}

}  // namespace

class DrawPathTest : public WindowTest {
protected:
    void Check(const std::string& name) {
        const Picture now = Shot("draw_list_" + name);
        const Picture before = old.Draw(*app->engine().scene());
        const std::string png = EncodePng(before);
        std::ofstream(std::string(SLOTS_SCREENSHOT_DIR) + "/old_path_" + name + ".png", std::ios::binary)
            .write(png.data(), static_cast<std::streamsize>(png.size()));
        const Difference d = Compare(before, now, name);
        EXPECT_LT(d.mean, 2.5) << name;
        EXPECT_LT(d.far, 0.03) << name;
    }
    OldPath old;
};

TEST_F(DrawPathTest, TheDrawListShowsWhatTheOldPathShowed) {
    Open("");
    Play(1);
    Check("lobby");

    Open("Game");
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
    ASSERT_TRUE(PlayUntil([&] { return !Object("BonusScreen")->activeInHierarchy(); }, 30));

    ASSERT_TRUE(PlayUntil([&] { return Machine().isInput; }, 15));
    Click("butPayTable");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("PayTableScreen")); }, 5));
    Play(0.3);
    Check("pay_table");
}

}  // namespace slots::desktop::test
