// The result rules as the reels stop: each stopping reel's three symbols rewritten by the rules
// (rules/result_rules.h) under the spin's permission flags, and the sounds and the anticipation
// its stop owes.
#include <algorithm>

#include "core/engine_random.h"
#include "core/reel.h"
#include "core/slot_machine.h"
#include "platform/engine.h"

namespace slots {

void SlotMachine::ReadSymbols() {
    symbols = SymbolTableOf(payTable ? payTable->settingPays : std::vector<SettingPay>{});
}

void SlotMachine::ApplyResultRules(int column, const std::vector<SymbolCell*>& tiles) {
    // The rules work on the grid the reels show: the reels stopped before as they are now,
    // this one as it stopped from its roll.
    rules::Grid& grid = outcome.ruled;
    const auto reel = static_cast<std::size_t>(column);
    for (std::size_t row = 0; row < 3 && row < tiles.size(); ++row)
        outcome.rolled[reel][row] = grid[reel][row] = tiles[row]->GetSymbol();
    if (column == 0 || !resultRules_) resultRules_.emplace(symbols, permissions);
    EngineRandom random(platform::Random());
    resultRules_->StopReel(column, grid, indexRandom, random, outcome.stopCues[reel]);
    for (std::size_t row = 0; row < 3 && row < tiles.size(); ++row) tiles[row]->SetSymbol(grid[reel][row]);
    PlayStopCues(column);
}

void SlotMachine::PlayStop(int column, const std::vector<SymbolCell*>& tiles) {
    // The reel shows what the session decided for it (forced stops included).
    const auto reel = static_cast<std::size_t>(column);
    for (std::size_t row = 0; row < 3 && row < tiles.size(); ++row) tiles[row]->SetSymbol(outcome.ruled[reel][row]);
    PlayStopCues(column);
}

void SlotMachine::PlayStopCues(int column) {
    const auto reel = static_cast<std::size_t>(column);
    for (const rules::StopCue& cue : outcome.stopCues[reel]) {
        if (cue.kind == rules::StopCue::Kind::ScatterLanded) {
            // The n-th landed scatter plays the n-th sound; the last one repeats beyond the list.
            if (soundScatter.empty()) continue;
            const int i = std::clamp(cue.scatter, 0, static_cast<int>(soundScatter.size()) - 1);
            if (soundScatter[static_cast<std::size_t>(i)]) PlayOnce(soundScatter[static_cast<std::size_t>(i)]);
        } else if (column < 5 && !rollsLonger[column]) {
            // Two scatters are in: the reels still rolling roll longer.
            rollsLonger[column] = true;
            if (column < static_cast<int>(anticipationEffects.size())) anticipationEffects[reel]->SetActive(false);
            for (int j = column + 1; j < 5; ++j) {
                rollsLonger[j] = true;
                if (j < static_cast<int>(anticipationEffects.size())) anticipationEffects[static_cast<std::size_t>(j)]->SetActive(true);
            }
            if (anticipationSound && !anticipationSound->isPlaying() && column != reelCount - 1) anticipationSound->Play();
        }
    }
    // The last reel: the post-spin step takes the whole grid.
    if (column == reelCount - 1) {
        if (spinSound) spinSound->Stop();
        if (anticipationSound) anticipationSound->Stop();
        // (Into a list kept for the next spin: the post-spin step reads it until it settles,
        // before another spin can stop.)
        shownCells_.clear();
        for (Reel* line : reels)
            for (int slot = 2; slot < 5; ++slot) shownCells_.push_back(line->items[static_cast<std::size_t>(slot)]);
        platform::StartRoutine(this, ChangeColumn(shownCells_));
    }
}

}  // namespace slots
