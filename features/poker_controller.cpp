#include "features/poker_controller.h"

#include <algorithm>

#include "core/slot_machine.h"
#include "features/item_poker.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace slots {

using platform::Ease;
using platform::Vec3;
using platform::Wait;

thread_local PokerController* PokerController::Instance = nullptr;

namespace {

constexpr double kStep = 0.5;        // each of the deal's four moves
constexpr double kRowShift = 1.0;    // history cards sliding one slot along
constexpr double kDropOldest = 1.0;  // the card pushed out of the row goes after this
constexpr std::size_t kRowSize = 5;
constexpr int kAutoPayOut = 6;  // right guesses in a row that pay out by themselves

bool Contains(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

std::string NameOf(const platform::Sprite& sprite) {
    const auto slash = sprite.path.find_last_of('/');
    return slash == std::string::npos ? sprite.path : sprite.path.substr(slash + 1);
}

// -1: the bet text is none of the six and the card neither wins nor loses; else the multiplier
// of a right guess (0: wrong).
int Judge(const std::string& typeBet, PokerType suit) {
    const bool red = suit == PokerType::Diamonds || suit == PokerType::Hearts;
    if (typeBet == "red") return red ? 2 : 0;
    if (typeBet == "black") return red ? 0 : 2;
    if (typeBet == "diamonds") return suit == PokerType::Diamonds ? 4 : 0;
    if (typeBet == "hearts") return suit == PokerType::Hearts ? 4 : 0;
    if (typeBet == "spade") return suit == PokerType::Spade ? 4 : 0;
    if (typeBet == "clubs") return suit == PokerType::Clubs ? 4 : 0;
    return -1;
}

}  // namespace

PokerType SuitOf(const std::string& name) {
    PokerType suit = PokerType::Diamonds;
    if (Contains(name, "Diamonds")) suit = PokerType::Diamonds;
    if (Contains(name, "Hearts")) suit = PokerType::Hearts;
    if (Contains(name, "Spade")) suit = PokerType::Spade;
    if (Contains(name, "Clubs")) suit = PokerType::Clubs;
    return suit;
}

void PokerController::Awake() {
    Instance = this;
    for (const platform::SpriteRef& sprite : platform::LoadAll(pokerPath)) {
        if (!sprite) continue;
        const std::string name = NameOf(*sprite);
        if (Contains(name, "FaceDown")) {
            faceDown = sprite;
            continue;
        }
        pokers.push_back(Poker{SuitOf(name), sprite});
    }
}

void PokerController::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void PokerController::Start() {
    cards.clear();
    points.clear();
    if (!endPos) return;
    for (int i = 0; i < endPos->childCount(); ++i) points.push_back(endPos->GetChild(i));
}

void PokerController::BetPoker(const std::string& type) {
    // An empty deck is refused when the content loads; a scene without one deals nothing.
    if (!allowBet || pokers.empty() || !itemPoker || !startPos) return;
    // A bet on the screen while it fades out after a close would be judged after the gamble
    // ended (and a loss would take the collected pot back).
    if (SlotMachine::Instance && !SlotMachine::Instance->inRisk) return;
    allowBet = false;
    typeBet = type;
    if (riskTimes == 0) {
        // The gamble's first bet stakes the last win, which the balance already holds.
        stakeWin = SlotMachine::Instance ? SlotMachine::Instance->lastWin : 0;
        lastWin = stakeWin;
    }
    InitPoker();
}

void PokerController::InitPoker() {
    curP = scene()->Instantiate(itemPoker, startPos, true);
    curP->transform.SetPosition(startPos->position());
    if (auto* item = curP->GetComponent<ItemPoker>()) item->UpdateData(faceDown);
    platform::StartRoutine(this, MoveThenFlipPoker());
    riskTimes += 1;
}

platform::Routine PokerController::MoveThenFlipPoker() {
    auto& tweens = scene()->tweens();
    // Only a new deal pushes a card out of the row, so the dealt card lives through its deal;
    // should the scene take it anyway, the deal ends there and betting opens again.
    platform::Ref<platform::GameObject> card(curP);
    auto tf = [&card] { return &card->transform; };

    // To the middle of the table, a little larger.
    tweens.Move(tf(), transform()->position(), kStep).SetEase(Ease::InSine);
    tweens.Scale(tf(), Vec3{1.2f, 1.2f, 0}, kStep).SetEase(Ease::InSine);
    co_await Wait(kStep);
    if (!card) {
        allowBet = true;
        co_return;
    }
    // Edge on ...
    Vec3 e = tf()->localEulerAngles;
    tweens.Rotate(tf(), Vec3{e.x, 90, e.z}, kStep).SetEase(Ease::Linear);
    co_await Wait(kStep);
    if (!card) {
        allowBet = true;
        co_return;
    }
    // ... the face is drawn, and turned up.
    const int drawn = platform::Random().Range(0, static_cast<int>(pokers.size()));
    lastCard = drawn;
    const PokerType suit = pokers[static_cast<std::size_t>(drawn)].pokerType;
    if (auto* item = card->GetComponent<ItemPoker>()) item->UpdateData(pokers[static_cast<std::size_t>(drawn)].sprite);
    e = tf()->localEulerAngles;
    tweens.Rotate(tf(), Vec3{e.x, 0, e.z}, kStep).SetEase(Ease::Linear);
    co_await Wait(kStep);
    if (!card) {
        allowBet = true;
        co_return;
    }
    // Into the history row.
    FlipCompleted();
    if (!points.empty() && endPos) {
        const std::size_t slot = std::min(cards.size(), points.size()) - 1;
        tweens.Move(tf(), points[slot]->position(), kStep).SetEase(Ease::InSine);
        tweens.Scale(tf(), endPos->localScale, kStep).SetEase(Ease::InSine);
    }
    co_await Wait(kStep);

    const int multiplier = Judge(typeBet, suit);
    if (multiplier > 0) Win(multiplier);
    else if (multiplier == 0) Lose();
    allowBet = true;
}

void PokerController::FlipCompleted() {
    MovePoker();
    cards.push_back(&curP->transform);
    if (cards.size() > kRowSize) {
        scene()->Destroy(cards.front()->gameObject, kDropOldest);
        cards.erase(cards.begin());
    }
}

void PokerController::MovePoker() {
    // A full row slides one slot towards the start; the oldest card stays until it goes.
    if (cards.size() < kRowSize) return;
    for (std::size_t i = 1; i < cards.size() && i - 1 < points.size(); ++i)
        scene()->tweens().Move(cards[i], points[i - 1]->position(), kRowShift).SetEase(Ease::InOutQuad);
}

void PokerController::Win(int x) {
    lastWin = x * lastWin;
    if (riskTimes >= kAutoPayOut) PayOut(false);
    Play(0);
}

void PokerController::Lose() {
    Play(1);
    PayOut(true);
}

void PokerController::Close() {
    if (!allowBet) return;  // the card being dealt decides first
    PayOut(false);
}

void PokerController::ResetTimes() {
    if (!allowBet) return;
    if (riskTimes > 5) PayOut(false);
}

void PokerController::PayOut(bool lost) {
    if (SlotMachine* m = SlotMachine::Instance) {
        // W is in the balance already: a collect credits what the pot adds to it, a loss takes
        // W back. Before any bet there is nothing to settle.
        if (riskTimes > 0) {
            const double pot = lost ? 0 : lastWin;
            m->SetMoney(m->money + pot - stakeWin, MoneyCause::Risk);
            m->RaiseWin(pot);
            if (pot > stakeWin && payOutEffect) payOutEffect->SendMessage("ShowMotion");
        }
        m->CloseBonus(TyleStyle::Wild);
    }
    riskTimes = 0;
    lastWin = 0;
    stakeWin = 0;
}

void PokerController::Play(std::size_t clip) const {
    if (clip < audioClips.size() && audioClips[clip])
        platform::Engine::Current().sound.PlayClipAtPoint(audioClips[clip], Vec3{}, 1.0f);
}

bool PokerController::OnMessage(std::string_view name, const platform::MessageArg& arg) {
    if (name == "BetPoker" && std::holds_alternative<std::string>(arg)) {
        BetPoker(std::get<std::string>(arg));
        return true;
    }
    if (name == "Close") {
        Close();
        return true;
    }
    if (name == "ResetTimes") {
        ResetTimes();
        return true;
    }
    return false;
}

}  // namespace slots
