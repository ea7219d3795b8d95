#include "rules/result_rules.h"

#include <algorithm>

namespace slots::rules {

ResultRules::ResultRules(const SymbolTable& table, Permissions permissions) : table_(table), permissions_(permissions) {}

void ResultRules::Replace(int& cell, RandomSource& random) const {
    // Without a normal symbol there is nothing to draw, and the cell keeps its symbol.
    const int symbol = table_.DrawNormal(random);
    if (symbol >= 0) cell = symbol;
}

bool ResultRules::ReplaceFirst(std::array<int, kRows>& reel, int symbol, RandomSource& random) const {
    for (int& cell : reel)
        if (cell == symbol) {
            Replace(cell, random);
            return true;
        }
    return false;
}

std::vector<StopCue> ResultRules::StopReel(int column, Grid& grid, int boostSymbol, RandomSource& random) {
    std::vector<StopCue> cues;
    StopReel(column, grid, boostSymbol, random, cues);
    return cues;
}

void ResultRules::StopReel(int column, Grid& grid, int boostSymbol, RandomSource& random, std::vector<StopCue>& cues) {
    cues.clear();
    auto& reel = grid[static_cast<std::size_t>(column)];
    const int scatter = table_.scatter(), wild = table_.wild(), bonus = table_.bonus(), other = table_.other();
    const Permissions& p = permissions_;

    // The reel's own pass: at most one scatter on a reel; the other symbol only with
    // permission, and once a spin.
    bool scatterSeen = false;
    for (int& cell : reel) {
        if (cell == scatter) {
            if (scatterSeen) Replace(cell, random);
            scatterSeen = true;
        }
        if (cell == other) {
            othersSeen_ += 1;
            if (!p.otherSymbol || othersSeen_ > 1) Replace(cell, random);
        }
    }
    if (column == 0) stoppedCount_ = 0;
    // No line win allowed: no wild on reels 1 to 3 ...
    if (!p.lineWins && column <= 2)
        for (int& cell : reel)
            if (cell == wild) Replace(cell, random);
    // ... and reel 2 shares no symbol with reel 1, so no payline can pay (a boosted spin
    // pays anywhere on the line and is left alone).
    if (!p.lineWins && column == 1 && boostSymbol == -1 && stoppedCount_ >= 1) {
        const auto& first = grid[static_cast<std::size_t>(stopped_[0])];
        // The choices are the normal symbols reel 1 does not show, in their order: counted,
        // then each cell's draw picked by its place among them (a reel stop allocates nothing).
        const auto& normals = table_.normals();
        auto allowed = [&](int s) { return std::find(first.begin(), first.end(), s) == first.end(); };
        const int n = static_cast<int>(std::count_if(normals.begin(), normals.end(), allowed));
        // With fewer than four normal symbols there may be nothing to choose from: the reel stays.
        if (n > 0)
            for (int& cell : reel) {
                int place = random.Range(0, n);
                for (int s : normals)
                    if (allowed(s) && place-- == 0) {
                        cell = s;
                        break;
                    }
            }
    }
    // A wild only ever stops in the middle row.
    if (wild >= 0) {
        const int top = reel[0], bottom = reel[2];
        if (top == wild) {
            Replace(reel[0], random);
            reel[1] = wild;
        }
        if (bottom == wild) {
            Replace(reel[2], random);
            reel[1] = wild;
        }
    }
    if (stoppedCount_ < kReels) stopped_[static_cast<std::size_t>(stoppedCount_++)] = column;

    // Limits over the whole result so far, read cell by cell as it stands; only this reel's
    // cells are ever replaced.
    int wilds = 0, scatters = 0, bonuses = 0;
    bool twoScattersCued = false;
    for (int i = 0; i < stoppedCount_; ++i) {
        const auto& cells = grid[static_cast<std::size_t>(stopped_[static_cast<std::size_t>(i)])];
        for (int row = 0; row < kRows; ++row) {
            const int k = cells[static_cast<std::size_t>(row)];
            if (k == wild) {
                wilds += 1;
                if (wilds > 2 && !p.manyWilds) ReplaceFirst(reel, wild, random);
            }
            if (k == scatter) {
                int n = scatters + 1;
                if (!p.twoScatters && !p.manyScatters && n > 1) {
                    if (ReplaceFirst(reel, scatter, random)) n = scatters;
                }
                if (p.twoScatters && n > 2) {
                    if (ReplaceFirst(reel, scatter, random)) n = n - 1;
                }
                scatters = n;
                if (scattersLanded_ < scatters) {
                    cues.push_back({StopCue::Kind::ScatterLanded, scattersLanded_});
                    scattersLanded_ += 1;
                }
            }
            if (scattersLanded_ > 1 && !twoScattersCued) {
                twoScattersCued = true;
                cues.push_back({StopCue::Kind::TwoScattersIn, 0});
            }
            if (k == bonus) {
                bonuses += 1;
                if (bonuses >= 3 && !p.manyBonuses) ReplaceFirst(reel, bonus, random);
            }
        }
    }
}

}  // namespace slots::rules
