#include "features/poker_controller.h"

#include <algorithm>

#include "core/engine_random.h"
#include "core/slot_machine.h"
#include "features/item_poker.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace slots {

using platform::Ease;
using platform::Vec3;
using platform::Wait;


namespace {

constexpr double kStep = 0.5;        // each of the deal's four moves
constexpr double kRowShift = 1.0;    // history cards sliding one slot along
constexpr double kDropOldest = 1.0;  // the card pushed out of the row goes after this
constexpr std::size_t kRowSize = 5;

bool Contains(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

std::string NameOf(const platform::Sprite& sprite) {
    const auto slash = sprite.path.find_last_of('/');
    return slash == std::string::npos ? sprite.path : sprite.path.substr(slash + 1);
}

}  // namespace

rules::Suit SuitOf(const std::string& name) {
    rules::Suit suit = rules::Suit::Diamonds;
    if (Contains(name, "Diamonds")) suit = rules::Suit::Diamonds;
    if (Contains(name, "Hearts")) suit = rules::Suit::Hearts;
    if (Contains(name, "Spade")) suit = rules::Suit::Spades;
    if (Contains(name, "Clubs")) suit = rules::Suit::Clubs;
    return suit;
}

void PokerController::Awake() {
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
    if (machine && !machine->inRisk) return;
    // Nor before a gamble a restart brings back is on the table again.
    if (machine && machine->SavedRisk()) return;
    allowBet = false;
    typeBet = type;
    // The gamble's first bet stakes the last win, which the balance already holds.
    if (gamble.bets() == 0) gamble = rules::RiskGamble(machine ? machine->lastWin : 0);
    InitPoker();
}

void PokerController::InitPoker(int decided) {
    if (decided < 0) {
        // The card is decided as the bet is made, and saved with it before anything of it shows.
        EngineRandom random(platform::Random());
        dealt_ = rules::DrawCard(static_cast<int>(pokers.size()), random);
        gamble.Deal();
        SaveGamble(dealt_);
    } else {
        dealt_ = decided;
    }
    curP = scene()->Instantiate(itemPoker, startPos, true);
    curP->transform.SetPosition(startPos->position());
    if (auto* item = curP->GetComponent<ItemPoker>()) item->UpdateData(faceDown);
    platform::StartRoutine(this, MoveThenFlipPoker());
}

void PokerController::SaveGamble(int card) {
    if (machine) machine->SaveRisk({gamble.win(), gamble.pot(), gamble.bets(), card >= 0 ? typeBet : "", card});
}

void PokerController::Resume() {
    const SlotMachine* m = machine;
    if (!m || !m->SavedRisk() || pokers.empty() || !itemPoker || !startPos) return;
    const SlotMachine::RiskSaved saved = *m->SavedRisk();
    gamble = rules::RiskGamble(saved.win, saved.pot, saved.bets);
    if (saved.card < 0 || saved.card >= static_cast<int>(pokers.size()) || saved.bets < 1) {
        allowBet = true;
        return;
    }
    allowBet = false;
    typeBet = saved.bet;
    InitPoker(saved.card);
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
    // ... the face is drawn (as decided at the bet), and turned up.
    const int drawn = dealt_;
    lastCard = drawn;
    const rules::Suit suit = pokers[static_cast<std::size_t>(drawn)].suit;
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

    // A bet of none of the six kinds neither wins nor loses.
    const rules::RiskGamble::Judgement judged = gamble.Judge(rules::ParseRiskBet(typeBet), suit);
    // A gamble that goes on keeps its pot in the saved game (one that ends writes its close
    // with the balance).
    if (!judged.payout) SaveGamble(-1);
    if (judged.judged && judged.multiplier > 0) Win(judged);
    else if (judged.judged) Lose(judged);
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

void PokerController::Win(const rules::RiskGamble::Judgement& judged) {
    // The sixth right guess collects by itself.
    if (judged.payout) PayOut(judged.payout);
    Play(0);
}

void PokerController::Lose(const rules::RiskGamble::Judgement& judged) {
    Play(1);
    PayOut(judged.payout);
}

void PokerController::Close() {
    if (!allowBet) return;  // the card being dealt decides first
    if (machine && machine->SavedRisk()) return;  // the gamble a restart brings back is not yet on the table
    PayOut(gamble.Collect());
}

void PokerController::ResetTimes() {
    if (!allowBet || (machine && machine->SavedRisk())) return;
    if (gamble.bets() > 5) PayOut(gamble.Collect());
}

void PokerController::PayOut(const std::optional<rules::RiskGamble::Payout>& payout) {
    if (SlotMachine* m = machine) {
        // W is in the balance already: a collect credits what the pot adds to it, a loss takes
        // W back.
        if (payout) {
            m->EndSavedRisk();  // the gamble's end and its pay-out in one write
            m->SetMoney(m->money + payout->credit, MoneyCause::Risk);
            m->RaiseWin(payout->shownWin);
            if (payout->shownWin > gamble.win() && payOutEffect) payOutEffect->SendMessage("ShowMotion");
        }
        m->CloseBonus(SymbolKind::Wild);
    }
    gamble = rules::RiskGamble();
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
