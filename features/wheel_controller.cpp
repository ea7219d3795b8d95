#include "features/wheel_controller.h"

#include <algorithm>
#include <cmath>

#include "core/engine_random.h"
#include "core/slot_machine.h"
#include "features/bonus_controller.h"
#include "features/delay_action.h"
#include "features/fairy_controller.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "rules/bonus_wheel.h"

namespace slots {


namespace {

constexpr double kYellowAbove = 1'000'000;
constexpr float kJitter = 10.0f;          // degrees either way
constexpr int kMinTurns = 4, kMaxTurnsExcluded = 7;
constexpr float kMinTurnTime = 3.0f, kMaxTurnTime = 5.0f;
constexpr float kCloseDelay = 2.0f;
constexpr double kFadeDelay = 1.0, kFadeTime = 2.0;

}  // namespace

void WheelController::Awake() {
    if (!itemReward) return;
    platform::Transform* parent = itemReward->transform.parent();
    for (std::size_t i = 0; i < wheelRewards.size(); ++i) {
        platform::GameObject* label = i == 0 ? itemReward : scene()->Instantiate(itemReward, parent, true);
        if (platform::Transform* child = label->transform.GetChild(0))
            if (auto* text = child->gameObject->GetComponent<platform::Text>()) {
                text->text = wheelRewards[i].Name;
                if (wheelRewards[i].Reward > kYellowAbove) text->color = platform::Color::Yellow();
            }
        label->SetActive(true);
    }
}

void WheelController::OpenWheel() {
    if (animator) animator->SetEnabled(true);
    if (audioSource) audioSource->Play();
    if (animator) animator->SetTrigger("Show");
    if (chestGame) chestGame->UpdateData();
    // The turn under way at a restart goes on: the wheel turns again onto its decided prize.
    if (machine && machine->SavedWheelPrize() > 0) {
        if (spinBut) spinBut->interactable = false;
        DelayAction(1.0f, [this] { Wheel(); });
    }
}

int WheelController::DrawSegment() const {
    std::vector<int> prizes;
    prizes.reserve(wheelRewards.size());
    for (const WheelReward& w : wheelRewards) prizes.push_back(w.Reward);
    EngineRandom random(platform::Random());
    return rules::DrawWheelSegment(prizes, random);
}

void WheelController::Wheel() {
    const int n = static_cast<int>(wheelRewards.size());
    if (turning_ || n == 0) return;
    turning_ = true;
    if (animator) animator->SetEnabled(false);
    if (fxSource) fxSource->Play();
    int index = -1;
    if (const int saved = machine ? machine->SavedWheelPrize() : 0; saved > 0) {
        for (int i = 0; i < n && index < 0; ++i)
            if (wheelRewards[static_cast<std::size_t>(i)].Reward == saved) index = i;
        if (index < 0) {
            // No segment holds it any more (the wheel changed since): paid as decided, unturned.
            machine->SetWin(saved);
            machine->EndSavedBonus();
            machine->SetMoney(machine->money + saved, MoneyCause::Wheel);
            if (fxSource) fxSource->Stop();
            DelayAction(kCloseDelay, [this] { Close(); });
            return;
        }
    }
    if (index < 0) index = DrawSegment();
    if (spinBut) spinBut->interactable = false;

    // How the wheel turns to its segment is the presentation's.
    auto& random = platform::PresentationRandom();
    const float jitter = random.Range(-kJitter, kJitter);
    const int turns = random.Range(kMinTurns, kMaxTurnsExcluded);
    // Segment i sits i * (360 / n) degrees round from the pointer (whole degrees).
    const float target = jitter - static_cast<float>(index * (360 / n)) + static_cast<float>(turns * 360);
    const float duration = random.Range(kMinTurnTime, kMaxTurnTime);
    lastIndex = index;
    if (machine) machine->SaveWheelPrize(wheelRewards[static_cast<std::size_t>(index)].Reward);
    lastTarget = target;
    lastDuration = duration;

    if (!wheelObj) {
        DelayAction(duration, [this, index] { TurnEnded(index); });
        return;
    }
    // The turn starts from the wheel's angle within one turn, so it always makes the full
    // turns asked for (the stored angle keeps growing from spin to spin otherwise).
    platform::Vec3& euler = wheelObj->localEulerAngles;
    euler.z = std::fmod(euler.z, 360.0f);
    if (euler.z < 0) euler.z += 360.0f;
    platform::Ref<WheelController> self(this);
    scene()
        ->tweens()
        .Rotate(wheelObj, platform::Vec3{0, 0, target}, duration, platform::RotateMode::FastBeyond360)
        .OnComplete([self, index] {
            if (self) self->TurnEnded(index);
        });
}

void WheelController::TurnEnded(int index) {
    const int reward = wheelRewards[static_cast<std::size_t>(index)].Reward;
    if (SlotMachine* m = machine) {
        // The game is over with the balance that pays it: one write holds both.
        m->SetWin(reward);
        m->EndSavedBonus();
        m->SetMoney(m->money + reward, MoneyCause::Wheel);
    }
    if (fxSource) fxSource->Stop();
    // The screen closes at the same time after every turn's start, however long the turn
    // took (a presentation draw): what comes after it never depends on the presentation.
    DelayAction(kCloseDelay + std::max(0.0f, kMaxTurnTime - lastDuration), [this] { Close(); });
}

void WheelController::Close() {
    if (spinBut) spinBut->interactable = true;
    if (wildShow) wildShow->WizardMoveOut(true);
    if (animator) animator->SetEnabled(true);
    if (machine) machine->CloseBonus(SymbolKind::Bonus);
    FadeMusic();
    turning_ = false;
}

void WheelController::FadeMusic() {
    platform::AudioSource* music = audioSource;
    scene()
        ->tweens()
        .To([this] { return volume; },
            [this, music](double v) {
                volume = static_cast<float>(v);
                if (music) music->volume = volume;
            },
            0.0, kFadeTime)
        .SetDelay(kFadeDelay)
        .SetTarget(this)
        .OnComplete([this, music] {
            if (music) {
                music->Stop();
                music->volume = 1.0f;
            }
            volume = 1.0f;
        });
}

platform::RoutineHandle WheelController::DelayAction(float dTime, std::function<void()> action) {
    return DelayActionOn(this, dTime, std::move(action));
}

bool WheelController::OnMessage(std::string_view name, const platform::MessageArg&) {
    if (name == "OpenWheel") {
        OpenWheel();
        return true;
    }
    if (name == "Wheel") {
        Wheel();
        return true;
    }
    return false;
}

}  // namespace slots
