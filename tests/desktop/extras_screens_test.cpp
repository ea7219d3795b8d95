// Screenshots of the history screen with a winning round and of the pay table's fair-information
// page, drawn by the real window and checked by their pixels.
#include "platform/animator.h"
#include "platform/ui.h"
#include "window_fixture.h"

namespace slots::desktop::test {

using namespace platform;

namespace {

const SurfaceRect kScreen{0, 0, 1280, 720};
// The first symbol three times along the middle line.
const std::vector<int> kMiddleWin = {1, 0, 2, 3, 0, 4, 5, 0, 1, 2, 3, 4, 5, 4, 3};

bool FullyShown(const GameObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    const auto* a = o->GetComponent<Animator>();
    return (!a || a->alpha >= 0.999f) && o->transform.localScale.x >= 0.999f;
}

// Pixels in the region bright enough to be text on the dark panel.
int BrightPixels(const Picture& p, const SurfaceRect& r) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
            const std::uint8_t* c = p.At(x, y);
            n += c[0] > 200 && c[1] > 200 && c[2] > 200 ? 1 : 0;
        }
    return n;
}

}  // namespace

TEST_F(WindowTest, HistoryScreenDrawsTheWinningRoundsGridWithItsSymbols) {
    Open("Game");
    ForceResult(kMiddleWin);
    SpinAndSettle();
    Play(4);
    const Picture before = Shot("history_before");
    Click("butHistory");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("HistoryScreen")); }, 5));
    Play(0.3);
    const Picture shot = Shot("history");
    EXPECT_EQ(LabelText("Paylines"), "LINE 1: 3 x Cherry  1,050,000\n");
    EXPECT_GT(MeanDifference(before, shot, {100, 100, 1080, 520}), 20) << "the screen covers the machine";
    // The middle row shows the first symbol on reels 1 to 3: those cells look alike, and unlike
    // the cell above them (another symbol).
    const SurfaceRect a = RectOf("HistoryCell01"), b = RectOf("HistoryCell11"), c = RectOf("HistoryCell21");
    const SurfaceRect above = RectOf("HistoryCell00");
    ASSERT_FALSE(a.Empty());
    EXPECT_GT(DistinctColours(shot, a), 50) << "a symbol picture is drawn";
    auto offset = [&](const SurfaceRect& from, const SurfaceRect& to) {
        // The mean difference of two cells of the same size, compared pixel by pixel.
        double sum = 0;
        int n = 0;
        for (int y = 0; y < static_cast<int>(from.h); ++y)
            for (int x = 0; x < static_cast<int>(from.w); ++x) {
                const std::uint8_t* p = shot.At(static_cast<int>(from.x) + x, static_cast<int>(from.y) + y);
                const std::uint8_t* q = shot.At(static_cast<int>(to.x) + x, static_cast<int>(to.y) + y);
                for (int k = 0; k < 3; ++k) sum += std::abs(p[k] - q[k]);
                n += 3;
            }
        return n ? sum / n : 0;
    };
    EXPECT_LT(offset(a, b), 3) << "the same symbol twice";
    EXPECT_LT(offset(a, c), 3);
    EXPECT_GT(offset(above, a), 15) << "another symbol";
    EXPECT_GT(BrightPixels(shot, {700, 150, 500, 300}), 500) << "the lines and wins are written beside the grid";
}

TEST_F(WindowTest, PayTableShowsItsFairInformationPage) {
    Open("Game");
    Click("butPayTable");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("PayTableScreen")); }, 5));
    for (int page = 1; page < 4; ++page) {  // to the paylines, the fourth page
        Click("butPayNext");
        Play(1.5);
    }
    const Picture paylines = Shot("pay_table_page4");
    Click("butPayNext");
    Play(1.5);
    const Picture fair = Shot("fair_information");
    // The last page now: the paylines page's pictures give way to three rows of text.
    EXPECT_GT(MeanDifference(paylines, fair, {200, 150, 880, 420}), 5);
    EXPECT_GT(BrightPixels(fair, {240, 200, 800, 320}), 2000) << "the figures are written";
    EXPECT_GT(DistinctColours(fair, kScreen), 50);
}

TEST_F(WindowTest, AutoplayDialogShowsItsChoicesAndMarksTheChosenCount) {
    Open("Game");
    const Picture before = Shot("auto_play_before");
    Click("butAutoMenu");
    ASSERT_TRUE(PlayUntil([&] { return FullyShown(Object("AutoPlayDialog")); }, 5));
    Play(0.3);
    const Picture shot = Shot("auto_play");
    EXPECT_GT(MeanDifference(before, shot, {210, 100, 860, 520}), 20) << "the dialog covers the machine";
    EXPECT_GT(BrightPixels(shot, {210, 100, 860, 520}), 3000) << "its captions are written";
    // The chosen count (10 at first) is drawn unlike the others; choosing 25 swaps them.
    const SurfaceRect ten = RectOf("AutoCount10"), fifty = RectOf("AutoCount50");
    auto mean = [](const Picture& p, const SurfaceRect& r) {
        double sum = 0;
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
                const std::uint8_t* c = p.At(x, y);
                sum += c[0] + c[1] + c[2];
                ++n;
            }
        return n ? sum / n : 0;
    };
    EXPECT_GT(std::abs(mean(shot, ten) - mean(shot, fifty)), 10);
    Click("AutoCount25");
    Play(0.2);
    const Picture chosen = Shot("auto_play_25");
    EXPECT_LT(std::abs(mean(chosen, ten) - mean(chosen, fifty)), 3) << "10 is a choice like 50 again";
}

}  // namespace slots::desktop::test
