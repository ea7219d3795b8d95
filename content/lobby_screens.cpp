// The lobby's two screens: the coin fortune wheel and the day reward calendar.
#include <cmath>
#include <string>
#include <vector>

#include "content/lobby_scene.h"
#include "features/day_reward.h"
#include "features/dot_for_sound.h"
#include "features/fortune_wheel.h"
#include "features/fortune_wheel_config.h"
#include "features/start_up_controller.h"
#include "features/wheel_part.h"
#include "platform/contacts.h"
#include "platform/layout.h"
#include "screens/small_parts.h"

namespace slots::content {

using namespace platform;

namespace {

// The wheel, in screen pixels. The pointer stands at the top. A segment's trigger spans 0.5 to
// 0.8 of the radius along its middle and its peg sits on its edge at 0.95 of the radius. The
// pointer's blade reaches from 0.55 to 0.85 of the radius, so at rest it touches only the
// segment under it; its tip, at 0.95, hits every peg that passes (its reach of 5.5 degrees
// either side is wider than the wheel's fastest turn in one frame).
constexpr float kRadius = 220;
// Shared by the wheel, rim, lamps, pointer and hub. They must stay concentric, since the contact
// distances below are measured from this point.
constexpr Vec3 kWheelAt{0, -20, 0};
constexpr int kLamps = 24;
constexpr float kLampRing = 250;
// The number of prizes also sets the shape of a segment: 12 prizes give 30 degrees each. More
// prizes bring the pegs closer together, which the pointer's reach has to allow for.
const std::vector<int> kPrizes = {50, 100, 150, 200, 250, 300, 400, 500, 100, 200, 300, 1000};

// Builds a single segment that the configuration uses as its pattern. Label, trigger and peg all
// belong to the segment's node, so they turn with it.
GameObject* BuildSegmentTemplate(Kit& kit, Transform* parts) {
    // Half a segment's angle in radians: with 12 prizes, pi / 12, which is 15 degrees.
    const float half = 3.14159265f / static_cast<float>(kPrizes.size());
    GameObject* seg = kit.Node("Segment", parts);
    auto* wedge = seg->AddComponent<Image>();
    wedge->sprite = GetSprite("FortuneWheel/Segment");
    // The width is the chord between the segment's two edges at the rim: 2 * 220 * sin(15
    // degrees), about 114 pixels.
    wedge->size = {2 * kRadius * std::sin(half), kRadius};
    // The pivot is the middle of the bottom edge, so the wedge's point lies on the wheel's centre
    // and turning the node swings the wedge round it.
    wedge->pivot = {0.5f, 0};
    auto* part = seg->AddComponent<WheelPart>();
    part->spRend = wedge;
    part->valueText = kit.Label("Value", &seg->transform, {0, 0.7f * kRadius}, "0", 24, {90, 30});
    auto* trigger = seg->AddComponent<Collider2D>();
    trigger->shape = ColliderShape::Box;
    trigger->isTrigger = true;
    // Centre 143 and height 66 give a span from 110 to 176 pixels. At the inner end the segment is
    // about 29 pixels wide on either side of its middle and the box takes 22, so it stays clear of
    // the neighbouring segments.
    trigger->offset = {0, 0.65f * kRadius};
    trigger->size = {0.2f * kRadius, 0.3f * kRadius};

    // The peg lies on the left edge, at about (-54, 202) for 12 prizes. Since a segment's right
    // edge is the left edge of its neighbour, one peg per segment puts one on every boundary.
    const float pegR = 0.95f * kRadius;
    auto* pegPicture =
        kit.Picture("Peg", &seg->transform, {-pegR * std::sin(half), pegR * std::cos(half), 0}, "FortuneWheel/Peg", {16, 16});
    auto* peg = pegPicture->gameObject()->AddComponent<DotForSound>();
    peg->pointSprite = pegPicture;
    // Half the width of the 16 pixel picture, so the contact area matches what is seen.
    pegPicture->gameObject()->AddComponent<Collider2D>()->radius = 8;
    part->pointCollider = {peg};
    return seg;
}

}  // namespace

GameObject* BuildFortuneWheelScreen(Kit& kit, Transform* canvas) {
    GameObject* screen = kit.Node("FortuneWheelScreen", canvas);
    kit.Panel(screen, false);
    Transform* t = &screen->transform;
    kit.Picture("Dim", t, {}, "UI/Dim", {1280, 720});

    // The configuration wakes first: it lays out the segments that the wheel then turns.
    auto* config = kit.Node("WheelConfig", t)->AddComponent<FortuneWheelConfig>();
    // The template takes its angle from this same list. Giving the configuration a list of another
    // length would make wedges that do not fill the circle or that overlap.
    config->prizes = kPrizes;
    config->tingSound = GetClip("ting", 0.08f);
    config->speedMultiplier = 3;
    config->duration = 5;
    config->illuminatiDots = {GetSprite("Lamps/Off"), GetSprite("Lamps/On")};
    config->animationCurve = AnimationCurve::EaseOut(2.0f);

    // Wheel is the node that turns and Parts, inside it, holds the segments. Rim, lamps and
    // pointer hang on the screen itself and so stay still during a turn.
    GameObject* wheelObj = kit.Node("Wheel", t, kWheelAt);
    GameObject* parts = kit.Node("Parts", &wheelObj->transform);
    config->wheelPart = BuildSegmentTemplate(kit, &parts->transform);

    kit.Picture("Rim", t, kWheelAt, "FortuneWheel/Rim", {2 * kRadius + 20, 2 * kRadius + 20});
    GameObject* lamps = kit.Node("Lamps", t, kWheelAt);
    for (int i = 0; i < kLamps; ++i) {
        GameObject* lamp = kit.Node("Lamp" + std::to_string(i), &lamps->transform);
        auto* image = lamp->AddComponent<Image>();
        image->sprite = GetSprite("Lamps/Off");
        image->size = {18, 18};
        // The pivot is measured in image heights: 0.5 - 250 / 18 is about -13.4, which puts the
        // lamp's centre 250 pixels above its node. The node stays at the wheel's centre, and
        // turning it moves the lamp along the ring.
        image->pivot = {0.5f, 0.5f - kLampRing / 18};
        lamp->AddComponent<DotLight>();
    }

    GameObject* pointer = kit.Node("Pointer", t, kWheelAt);
    kit.Picture("Arrow", &pointer->transform, {0, kRadius + 20, 0}, "FortuneWheel/Pointer", {48, 66});
    auto* blade = pointer->AddComponent<Collider2D>();
    blade->shape = ColliderShape::Box;
    // Centre 154 and height 66 give a blade from 121 to 187 pixels, overlapping the segment
    // triggers between 121 and 176.
    blade->offset = {0, 0.7f * kRadius};
    blade->size = {8, 0.3f * kRadius};
    auto* tip = kit.Node("PointerTip", &pointer->transform, {0, 0.95f * kRadius, 0})->AddComponent<Collider2D>();
    // With the peg's radius of 8, contact begins when the centres are 20 pixels apart. On a circle
    // of 209 pixels that is about 5.5 degrees either side. Changing either radius changes this
    // reach.
    tip->radius = 12;

    auto* wheel = kit.Node("WheelControl", t)->AddComponent<FortuneWheel>();
    wheel->wheelToRotate = &wheelObj->transform;
    wheel->wheelPartsParent = &parts->transform;
    wheel->lightsParent = &lamps->transform;
    // The hub in the wheel's middle is the spin button.
    wheel->spinButton = kit.Btn("butSpinWheel", t, kWheelAt, "", {110, 110}, "FortuneWheel/Hub");
    // A caption only: no price is handed to the wheel here, so editing the text changes no charge.
    kit.Label("Cost", t, {420, -250}, "300 COINS A SPIN", 24, {300, 36});
    kit.Label("CoinsTitle", t, {-420, 300}, "COINS", 22, {200, 30});
    wheel->coinsText = kit.Label("coinsText", t, {-420, 265}, "", 34, {260, 44});
    wheel->selectedText = kit.Label("selectedText", t, {420, 265}, "", 34, {260, 44});

    // Closing waits for the turn to end.
    kit.Btn("butCloseWheel", t, {580, 320}, "", {56, 56}, "UI/Close")->AddOnClick([screen, wheel] {
        // A click during a turn is dropped, not remembered. The lobby's back key clicks this same
        // button, so Escape follows the same rule.
        if (!wheel->spinning) screen->GetComponent<Animator>()->SetTrigger("Hide");
    });
    return screen;
}

GameObject* BuildDayRewardScreen(Kit& kit, Transform* canvas) {
    constexpr int kDays = 7;
    // The shown name and the paid amount are separate values and must be changed together.
    const WheelReward rewards[kDays] = {{"500K", 500'000},   {"1M", 1'000'000}, {"2M", 2'000'000}, {"3M", 3'000'000},
                                        {"5M", 5'000'000}, {"8M", 8'000'000}, {"10M", 10'000'000}};
    GameObject* screen = kit.Node("DayRewardScreen", canvas);
    kit.Panel(screen, false);
    Transform* t = &screen->transform;
    kit.Picture("Dim", t, {}, "UI/Dim", {1280, 720});
    kit.Picture("Frame", t, {}, "UI/Panel", {1180, 560});
    kit.Label("Title", t, {0, 240}, "DAILY REWARD", 40, {500, 56});

    auto* controller = screen->AddComponent<StartUpController>();
    GameObject* daysObj = kit.Node("Days", t, {0, 40});
    auto* grid = daysObj->AddComponent<GridLayoutGroup>();
    // Seven cells of 150 with six gaps of 12 take 1122 pixels, which fits the frame's 1180.
    grid->cellSize = {150, 200};
    grid->spacing = {12, 12};
    grid->constraintCount = kDays;
    // Fills the controller's lists in parallel, so index i means the same day in all of them.
    // Tiles are named from 1 but pictures are numbered from 0: "Day1" goes with "Days/0" and
    // "DayCount/0".
    for (int i = 0; i < kDays; ++i) {
        const std::string n = std::to_string(i + 1);
        GameObject* tile = kit.Node("Day" + n, &daysObj->transform);
        tile->AddComponent<Toggle>()->interactable = false;
        // The child numbers noted here hold only while these four calls keep their order; a new
        // child belongs after them.
        kit.Picture("Frame", &tile->transform, {}, "UI/PanelBlue", {150, 200});            // child 0
        kit.Label("RewardName", &tile->transform, {0, -60}, "", 26, {140, 36});              // child 1
        kit.Picture("Icon", &tile->transform, {0, 10}, "Coins/CoinBig", {90, 90});         // child 2
        kit.Label("DayLabel", &tile->transform, {0, 75}, "", 22, {140, 30});                 // child 3
        controller->daysRewards.push_back(&tile->transform);
        controller->days.push_back(GetSprite("Days/" + std::to_string(i)));
        controller->daysCount.push_back(GetSprite("DayCount/" + std::to_string(i)));
        controller->reward.push_back(rewards[i]);
    }
    controller->showDay = kit.Picture("TodayPicture", t, {-420, -200}, "", {120, 120});
    controller->showDayCount = kit.Picture("TodayNumber", t, {-280, -200}, "", {120, 120});
    // The claim: once a day, the streak's day pays its reward.
    auto* streak = screen->AddComponent<DayReward>();
    streak->calendar = controller;
    // Taken from the same table as the calendar's entries, so the amount paid for a day and the
    // one listed for it cannot drift apart.
    for (const WheelReward& r : rewards) streak->rewards.push_back(r.Reward);
    streak->statusLabel = kit.Label("DayRewardStatus", t, {160, -170}, "", 24, {560, 34});
    streak->claimButton = kit.Btn("ClaimDayReward", t, {160, -225}, "CLAIM", {220, 60});
    kit.Btn("butCloseDayReward", t, {560, 250}, "", {56, 56}, "UI/Close")->AddOnClick([screen] {
        screen->GetComponent<Animator>()->SetTrigger("Hide");
    });
    return screen;
}

}  // namespace slots::content
