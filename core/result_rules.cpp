// The result rules: six permission flags drawn per spin, and the rewrite of each stopping
// reel's three symbols under them.
#include <algorithm>

#include "core/reel.h"
#include "core/slot_machine.h"
#include "platform/engine.h"

namespace slots {

void SlotMachine::RandomStateResult() {
    allowWild = allowScatter = allowBonus = allowOther = allow2Scatter = allowWin = false;
    const float v = platform::Random().Value();
    // The thresholds are single-precision constants, compared in single precision.
    if (totalSpin == -1) {
        if (v <= 0.10f) allowScatter = true;
        else if (v <= 0.25f) allowWild = true;
        else if (v <= 0.40f) allowBonus = true;
        else if (v <= 0.55f) allow2Scatter = true;
        else if (v <= 0.70f) allowOther = true;
        allowWin = v >= 0.70f;
    } else if (totalSpin <= 100) {
        // The first 101 spins of a device are generous: every test on its own.
        if (v <= 0.60f) allowScatter = allowBonus = true;
        if (v >= 0.87f) allowWild = true;
        if (v >= 0.40f) allow2Scatter = true;
        if (v <= 0.95f) allowOther = true;
        allowWin = v >= 0.60f;
    } else {
        if (v <= 0.03f) allowScatter = true;
        else if (v <= 0.08f) allowWild = true;
        else if (v <= 0.13f) allowBonus = true;
        else if (v <= 0.18f) allow2Scatter = true;
        else if (v <= 0.23f) allowOther = true;
        allowWin = v >= 0.90f;
    }
    if (timeCounter > 0) allowOther = false;
    if (totalFreeSpins >= 5) allowScatter = false;
    else if (allowScatter) allow2Scatter = false;
    sOther = 0;
    sScatter = 0;
}

int SlotMachine::RandomType() {
    if (normalSymbols_.empty() && payTable) normalSymbols_ = NormalSymbols(payTable->settingPays);
    if (normalSymbols_.empty()) return -1;  // no normal symbol: nothing to draw (content refuses this)
    return normalSymbols_[static_cast<std::size_t>(platform::Random().Range(0, static_cast<int>(normalSymbols_.size())))];
}

int SlotMachine::GetColumn(int index) const {
    if (!payTable || index < 0 || index >= static_cast<int>(payTable->settingPays.size())) return 3;
    const auto& pays = payTable->settingPays[static_cast<std::size_t>(index)].tylePay;
    for (std::size_t i = 0; i < pays.size(); ++i)
        if (pays[i] > 0) return static_cast<int>(i) + 1;
    return 3;
}

bool SlotMachine::ReplaceFirst(const std::vector<Tile*>& tiles, int symbol) {
    for (Tile* t : tiles)
        if (t->GetTileType() == symbol) {
            t->SetTileType(RandomType());
            return true;
        }
    return false;
}

void SlotMachine::ChangeResult(int column, const std::vector<Tile*>& tiles) {
    // At most one scatter on a reel; the other symbol only with permission, once a spin.
    bool scatterSeen = false;
    for (Tile* t : tiles) {
        if (t->GetTileType() == scatterIndex) {
            if (scatterSeen) t->SetTileType(RandomType());
            scatterSeen = true;
        }
        if (t->GetTileType() == otherIndex) {
            sOther += 1;
            if (!allowOther || sOther > 1) t->SetTileType(RandomType());
        }
    }
    // The first reel starts a new result.
    if (column == 0) result.clear();
    // No line win allowed: no wild on reels 1 to 3 ...
    if (!allowWin && column <= 2)
        for (Tile* t : tiles)
            if (t->GetTileType() == wildIndex) t->SetTileType(RandomType());
    // ... and reel 2 shares no symbol with reel 1, so no payline can pay.
    if (!allowWin && column == 1 && indexRandom == -1 && result.size() >= 3) {
        if (normalSymbols_.empty() && payTable) normalSymbols_ = NormalSymbols(payTable->settingPays);
        std::vector<int> choices;
        for (int s : normalSymbols_) {
            const bool onReel1 = std::any_of(result.begin(), result.begin() + 3, [s](Tile* c) { return c->GetTileType() == s; });
            if (!onReel1) choices.push_back(s);
        }
        // With fewer than four normal symbols there may be nothing to choose from: leave the reel.
        const int n = static_cast<int>(choices.size());
        if (n > 0)
            for (Tile* t : tiles) t->SetTileType(choices[static_cast<std::size_t>(platform::Random().Range(0, n))]);
    }
    // A wild only ever stops in the middle row.
    if (tiles.size() == 3 && wildIndex >= 0) {
        const int top = tiles[0]->GetTileType(), bottom = tiles[2]->GetTileType();
        if (top == wildIndex) {
            tiles[0]->SetTileType(RandomType());
            tiles[1]->SetTileType(wildIndex);
        }
        if (bottom == wildIndex) {
            tiles[2]->SetTileType(RandomType());
            tiles[1]->SetTileType(wildIndex);
        }
    }
    // This reel's cells join the result.
    result.insert(result.end(), tiles.begin(), tiles.end());
    // Limits over the whole result so far; only this reel's cells are ever replaced.
    int wilds = 0, scatters = 0, bonuses = 0;
    for (Tile* cell : result) {
        const int k = cell->GetTileType();
        if (k == wildIndex) {
            wilds += 1;
            if (wilds > 2 && !allowWild) ReplaceFirst(tiles, wildIndex);
        }
        if (k == scatterIndex) {
            int n = scatters + 1;
            if (!allow2Scatter && !allowScatter && n > 1) {
                if (ReplaceFirst(tiles, scatterIndex)) n = scatters;
            }
            if (allow2Scatter && n > 2) {
                if (ReplaceFirst(tiles, scatterIndex)) n = n - 1;
            }
            scatters = n;
            if (sScatter < scatters) {
                if (!soundScatter.empty()) {
                    const int i = std::clamp(sScatter, 0, static_cast<int>(soundScatter.size()) - 1);
                    if (soundScatter[static_cast<std::size_t>(i)]) PlayOnce(soundScatter[static_cast<std::size_t>(i)]);
                }
                sScatter += 1;
            }
        }
        if (sScatter > 1 && column < 5 && !wassc[column]) {
            // Two scatters are in: the reels still rolling roll longer.
            wassc[column] = true;
            if (column < static_cast<int>(objsc.size())) objsc[static_cast<std::size_t>(column)]->SetActive(false);
            for (int j = column + 1; j < 5; ++j) {
                wassc[j] = true;
                if (j < static_cast<int>(objsc.size())) objsc[static_cast<std::size_t>(j)]->SetActive(true);
            }
            if (anticipationSound && !anticipationSound->isPlaying() && column != totalLine - 1) anticipationSound->Play();
        }
        if (k == bonusIndex) {
            bonuses += 1;
            if (bonuses >= 3 && !allowBonus) ReplaceFirst(tiles, bonusIndex);
        }
    }
    // The last reel: the post-spin step takes the whole result.
    if (column == totalLine - 1) {
        if (spinSound) spinSound->Stop();
        if (anticipationSound) anticipationSound->Stop();
        platform::StartRoutine(this, ChangeColumn(result));
    }
}

}  // namespace slots
