/*
 * Writes the tile texts once at start, then marks currentDay through pictures and toggles;
 * RewardByDay touches no text, so it can run again alone after currentDay changes.
 */
#include "features/start_up_controller.h"

#include <string>

namespace slots {

using namespace platform;


namespace {

void SetChildText(Transform* tile, int child, const std::string& text) {
    Transform* c = tile ? tile->GetChild(child) : nullptr;
    if (Text* t = c ? c->gameObject->GetComponent<Text>() : nullptr) t->text = text;
}
}  // namespace

void StartUpController::Start() {
    for (std::size_t i = 0; i < daysRewards.size() && i < reward.size(); ++i) {
        SetChildText(daysRewards[i], 1, reward[i].Name);
        SetChildText(daysRewards[i], 3, "DAY " + std::to_string(i + 1));
    }
    RewardByDay();
}

void StartUpController::RewardByDay() {
    // A negative day would wrap to a huge index in the cast; returning here leaves the earlier
    // marks standing.
    if (currentDay < 0) return;
    const auto day = static_cast<std::size_t>(currentDay);
    if (showDay && days.size() > day) showDay->sprite = days[day];
    if (showDayCount && daysCount.size() > day) showDayCount->sprite = daysCount[day];
    // A day past the last tile, such as 7 with seven tiles, matches no i, so every toggle goes
    // off.
    for (std::size_t i = 0; i < daysRewards.size(); ++i)
        if (auto* toggle = daysRewards[i] ? daysRewards[i]->gameObject->GetComponent<Toggle>() : nullptr)
            if (toggle->isOn != (i == day)) toggle->SetIsOn(i == day);
}

}  // namespace slots
