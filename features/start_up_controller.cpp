#include "features/start_up_controller.h"

#include <string>

namespace slots {

using namespace platform;


namespace {
constexpr std::size_t kCurrentDay = 2;  // the marked day is always the third tile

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
    if (showDay && days.size() > kCurrentDay) showDay->sprite = days[kCurrentDay];
    if (showDayCount && daysCount.size() > kCurrentDay) showDayCount->sprite = daysCount[kCurrentDay];
    if (daysRewards.size() > kCurrentDay && daysRewards[kCurrentDay])
        if (auto* toggle = daysRewards[kCurrentDay]->gameObject->GetComponent<Toggle>()) toggle->SetIsOn(true);
}

}  // namespace slots
