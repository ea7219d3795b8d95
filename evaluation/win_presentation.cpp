// Showing what a spin won: the win labels, the free-spin counter and panel.
#include <array>

#include "core/reel.h"
#include "core/slot_machine.h"
#include "evaluation/highlight_line.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/scene.h"

namespace slots {

void SlotMachine::SetWin(double val) {
    if (totalFreeSpins >= 1) totalFeeWin += val;
    if (winLabel) winLabel->text = platform::FormatMoney(val);
    if (winLabelShow) winLabelShow->text = val > 0 ? platform::FormatMoney(val) : "";
    lastWin = val;
}

void SlotMachine::RaiseWin(double val) {
    // The last win is already in the series total: only what it grew by is new.
    const double before = lastWin;
    SetWin(val);
    if (totalFreeSpins >= 1) totalFeeWin -= before;
}

void SlotMachine::ShowWin() {
    if (!winLabelShow || winLabelShow->text.empty() || !animWin) return;
    animWin->ResetTrigger("Open");
    animWin->SetTrigger("Open");
}

void SlotMachine::SetFreeSpins(int val) {
    if (freeSpinsLabel) freeSpinsLabel->text = std::to_string(val);
}

void SlotMachine::DisplayFreeSpins(bool isON) {
    if (!freeSpinsObject) return;
    auto* anim = freeSpinsObject->GetComponent<platform::Animator>();
    if (isON) {
        if (anim) anim->SetTrigger("Open");
        return;
    }
    // The boost symbol ends with the free spins.
    indexRandom = -1;
    if (cardRandom)
        if (auto* card = cardRandom->GetChild(1))
            if (auto* a = card->gameObject->GetComponent<platform::Animator>()) a->SetTrigger("Close");
    if (anim) anim->SetTrigger("Close");
}


// ---- paylines over the reels -----------------------------------------------------------------


void SlotMachine::DisplayHighlight(int baseX, int baseY, bool isSingle) {
    hightlinesMade = true;
    if (!isHighlight || bingoList.empty()) return;
    const int n = static_cast<int>(bingoList.size());
    const int i = highlightCounter % n;
    const int k = bingoList[static_cast<std::size_t>(i)];
    const int s = typeList[static_cast<std::size_t>(i)];
    const int count = countList[static_cast<std::size_t>(i)];
    std::array<platform::Vec3, 5> path;
    for (int p = 0; p < 5; ++p) path[static_cast<std::size_t>(p)] = Cell(baseX, baseY, p, PayData::line[k][p])->tf->position();
    // The line in its own colour, its win on a tag beside the last reel. With every line shown
    // at once, the tags of the lines that end on the same row stand one above the other.
    auto draw = [&](HighlightLine& h) {
        h.path.assign(path.begin(), path.end());
        h.SetColour(PaylineColour(k));
        h.DrawLines();
        const int row = PayData::line[k][4];
        int place = 0, sharing = 1;
        if (!isSingle) {
            sharing = 0;
            for (int j = 0; j < n; ++j) {
                if (PayData::line[bingoList[static_cast<std::size_t>(j)]][4] != row) continue;
                if (j < i) ++place;
                ++sharing;
            }
        }
        constexpr float kBesideReel = 0.8f + 0.12f + 0.9f;  // half a reel, a gap, half a tag
        constexpr float kTagPitch = 0.42f;
        const float dy = (0.5f * static_cast<float>(sharing - 1) - static_cast<float>(place)) * kTagPitch;
        const double win = i < static_cast<int>(winList.size()) ? winList[static_cast<std::size_t>(i)] : 0;
        h.ShowTag(path[4] + platform::Vec3{kBesideReel, dy, 0}, platform::FormatMoney(win));
    };
    auto& sound = platform::Engine::Current().sound;
    if (isSingle) {
        if (highlightLine) {
            highlightLine->SetVisible(true);
            draw(*highlightLine);
        }
        const platform::ClipRef& cash = payTable->settingPays[static_cast<std::size_t>(s)].soundCash;
        if (cash) {
            // Long clips play only with the first line of the cycle.
            if (i == 0 || cash->length <= 2.0f) sound.PlayClipAtPoint(cash, {}, 1.0f);
        } else if (cashSound) {
            cashSound->Play();
        }
    } else {
        if (highlightLine) {
            platform::GameObject* copy = scene()->Instantiate(highlightLine->gameObject(),
                                                              highlightLine->transform()->parent(), true);
            copy->SetActive(true);
            hightlines.emplace_back(copy);
            if (auto* h = copy->GetComponent<HighlightLine>()) draw(*h);
        }
        for (int p = 0; p < count; ++p) {
            SymbolCell* cell = Cell(baseX, baseY, p, PayData::line[k][p]);
            if (!wasHearWild && cell->GetSymbol() == wildIndex) {
                if (auto clip = SoundBonus(SymbolKind::Wild)) sound.PlayClipAtPoint(clip, {}, 1.0f);
                wasHearWild = true;
            }
            cell->ShowChoice(PayData::timeShowChoice);
        }
    }
    highlightCounter += 1;
}

void SlotMachine::ClearHighlight(bool) {
    isHighlight = false;
    highlightCounter = 0;
    if (highlightLine) highlightLine->SetVisible(false);
    for (auto& copy : hightlines)
        if (copy) scene()->Destroy(copy.get());
    hightlines.clear();
}

void SlotMachine::AllLinesDisplay() {
    const std::size_t n = bingoList.size();
    for (std::size_t i = 0; i < n; ++i) DisplayHighlight(0, 2, false);
    if (cashSound) cashSound->Play();
    DelayAction(PayData::timeShowChoice, [this] { ClearHighlight(false); });
}

void SlotMachine::LineByLineDisplay() {
    const int n = static_cast<int>(bingoList.size());
    platform::StartRoutine(this, RepeatAction(
                                     0.5f, n + 1, [this] { DisplayHighlight(0, 2, true); }, [] {},
                                     [this] { ClearHighlight(false); }, -1));
}

void SlotMachine::BigWinDisplay(int totalBonus) {
    bigWinValue = 0;
    bigWinJumped = false;
    // The panel's "Open" shows it for the count-up and closes it by itself at the hand-back.
    if (bigWinAnim) bigWinAnim->SetTrigger("Open");
    // For a free-spin total the panel counts to the series' wins, the last spin included.
    const double target = bigWinValue + lastWin + totalFeeWin;
    bigWinTarget = target;
    if (bigWinLabel) bigWinLabel->text = platform::FormatMoney(0);
    // The count runs to its end even after a press jumped it, so that the hand-back keeps its time.
    scene()
        ->tweens()
        .To([this] { return bigWinValue; },
            [this](double v) {
                if (!bigWinJumped) bigWinValue = v;
            },
            target, 4.0)
        .SetDelay(1.0)
        .SetTarget(this)
        .OnUpdate([this] {
            if (bigWinLabel) bigWinLabel->text = platform::FormatMoney(bigWinValue);
        })
        .OnComplete([this, totalBonus] {
            showWin = true;
            totalFeeWin = 0;
            showTotalWin = false;
            ScheduleHandBack(1.0, totalBonus);
        });
}

void SlotMachine::SkipBigWin() {
    if (showWin || bigWinJumped) return;  // no count-up runs, or it was jumped already
    bigWinJumped = true;
    bigWinValue = bigWinTarget;
    if (bigWinLabel) bigWinLabel->text = platform::FormatMoney(bigWinValue);
    if (bigWinAnim) bigWinAnim->SetTrigger("Close");
}

}  // namespace slots
