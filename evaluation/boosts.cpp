// Random boosts and the machine's surroundings: the boost symbol draw after a free-spin award,
// the two-minute booster, the background picture and the special offer.
#include <cstdio>

#include "core/engine_random.h"
#include "core/slot_machine.h"
#include "platform/picture_sequence.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "rules/boost.h"

namespace slots {

using platform::Routine;
using platform::Wait;

namespace {
platform::Animator* AnimatorOf(platform::Transform* t) { return t ? t->gameObject->GetComponent<platform::Animator>() : nullptr; }
void Fire(platform::Transform* t, const char* trigger) {
    if (auto* a = AnimatorOf(t)) a->SetTrigger(trigger);
}
platform::Image* ImageOf(platform::Transform* t) { return t ? t->gameObject->GetComponent<platform::Image>() : nullptr; }
}  // namespace

Routine SlotMachine::FXRandom(int boostSymbol) {
    platform::Transform* award = cardRandom ? cardRandom->GetChild(0) : nullptr;
    platform::Transform* symbolCard = cardRandom ? cardRandom->GetChild(1) : nullptr;
    platform::Transform* anchor = cardRandom ? cardRandom->GetChild(2) : nullptr;
    // t = 0: the award card, first award or on top of free spins still left.
    if (auto clip = SoundBonus(SymbolKind::Scatter)) PlayOnce(clip);
    if (spritesRandom.size() > 2)
        if (auto* img = ImageOf(award)) img->sprite = spritesRandom[totalFreeSpins <= PayData::totalFreeSpins ? 0 : 1];
    if (award) award->gameObject->SetActive(true);
    Fire(award, "Open");
    co_await Wait(1.0);
    const bool firstAward = totalFreeSpins <= PayData::totalFreeSpins;
    co_await Wait(2.0);
    Fire(award, "Close");
    if (!firstAward) {
        co_await Wait(1.0);
        if (award) award->gameObject->SetActive(false);
        DisplayFreeSpins(true);
        co_return;
    }
    // t = 3 s: shuffle the symbol card; the 13th draw, at 6 s, is the boost symbol.
    if (symbolCard) {
        if (hooks) hooks->SetFloating(symbolCard->gameObject, false);
        symbolCard->localPosition = {};
    }
    Fire(symbolCard, "Open");
    // The faces before the last are the presentation's; the last is the boost symbol that the
    // settlement drew (a card shown outside a settlement draws it here, as the last face).
    int draw = 0;
    for (float c = 3.0f; c >= 0; c -= 0.25f) {
        const bool last = ++draw == rules::kBoostShuffleDraws;
        int face = boostSymbol;
        if (!last || boostSymbol < 0) {
            EngineRandom random(last ? platform::Random() : platform::PresentationRandom());
            face = rules::DrawBoostSymbol(symbols, random);
        }
        if (last) indexRandom = face;
        if (!soundRandom.empty()) PlayOnce(soundRandom[0]);
        if (auto* img = ImageOf(symbolCard); img && face >= 0)
            img->sprite = payTable->settingPays[static_cast<std::size_t>(face)].sprite;
        co_await Wait(0.25);
    }
    // t = 6.25 s: the card flies to its resting place.
    if (symbolCard && anchor) scene()->tweens().Move(symbolCard, anchor->position(), 2.0).SetEase(platform::Ease::InSine);
    co_await Wait(1.0);
    if (award) award->gameObject->SetActive(false);
    co_await Wait(2.0);
    if (symbolCard && hooks) hooks->SetFloating(symbolCard->gameObject, true);
    DisplayFreeSpins(true);
}

Routine SlotMachine::FXBooster(platform::Transform* boster, double resumeSeconds) {
    platform::Transform* announcement = boster->GetChild(0);
    platform::Transform* countdown = boster->GetChild(1);
    if (resumeSeconds > 0) {
        timeCounter = static_cast<float>(resumeSeconds);
    } else {
        timeCounter = 120;
        Fire(announcement, "Open");
        if (announcement)
            if (auto* gif = announcement->gameObject->GetComponent<platform::PictureSequence>()) gif->Play();
        if (auto clip = SoundBonus(SymbolKind::Other)) PlayOnce(clip);
        co_await Wait(3.0);
        Fire(announcement, "Close");
        timeCounter -= 2;
    }
    Fire(countdown, "Open");
    platform::Text* label = countdown ? countdown->gameObject->GetComponentInChildren<platform::Text>(true) : nullptr;
    for (;;) {
        if (timeCounter < 0) {
            Fire(countdown, "Close");
            co_return;
        }
        const int left = static_cast<int>(timeCounter);
        char text[64];
        std::snprintf(text, sizeof text, "BOOSTER TIME REMAINING: %d:%02d", left / 60, left % 60);
        if (label) label->text = text;
        // Saved every second it shows: a restart resumes the booster where it was.
        if (!savedKeys_.boosterLeft.empty()) {
            auto& settings = platform::Settings();
            settings.SetInt(savedKeys_.boosterLeft, left);
            if (!holdFlush_) settings.Flush();
        }
        timeCounter -= 1;
        co_await Wait(1.0);
    }
}

void SlotMachine::ShowBoostCard() {
    platform::Transform* symbolCard = cardRandom ? cardRandom->GetChild(1) : nullptr;
    platform::Transform* anchor = cardRandom ? cardRandom->GetChild(2) : nullptr;
    if (!symbolCard || indexRandom < 0 || !payTable ||
        static_cast<std::size_t>(indexRandom) >= payTable->settingPays.size())
        return;
    if (auto* img = ImageOf(symbolCard)) img->sprite = payTable->settingPays[static_cast<std::size_t>(indexRandom)].sprite;
    Fire(symbolCard, "Open");
    if (anchor) symbolCard->SetPosition(anchor->position());
    if (hooks) hooks->SetFloating(symbolCard->gameObject, true);
}

void SlotMachine::ResumeBooster(double seconds) {
    if (!payTable) return;
    for (auto& page : payTable->settingBonus)
        if (page.kind == SymbolKind::Other && page.bonusObj) {
            platform::StartRoutine(this, FXBooster(&page.bonusObj->transform, seconds));
            return;
        }
    timeCounter = 0;  // a machine without a booster display runs none
}

void SlotMachine::UpdateBackground() {
    if (background.empty()) return;
    const int n = static_cast<int>(background.size());
    int r;
    do r = platform::PresentationRandom().Range(0, n);
    while (r == lastBG && n > 1);
    lastBG = r;
    if (BG) BG->sprite = background[static_cast<std::size_t>(r)];
    if (n > 1) Invoke("UpdateBackground", 180);
}

void SlotMachine::SpecialOffer() {
    if (specialOffer) specialOffer->SetTrigger("Open");
}

}  // namespace slots
