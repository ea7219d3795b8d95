#include "rules/max_win.h"

#include <algorithm>
#include <utility>

#include "rules/line_pricing.h"

namespace slots::rules {

namespace {

// The grid's win in line bets: its lines, and the award of two total bets for exactly two
// scatters.
double Price(const Grid& g, const SymbolTable& table, int lines) {
    double total = 0;
    for (int k = 0; k < lines; ++k) total += PriceLine(g, k, table).pay;
    int scatters = 0;
    for (const auto& reel : g)
        for (int c : reel) scatters += c == table.scatter() && c >= 0;
    if (scatters == 2) total += 2.0 * lines;
    return total;
}

}  // namespace

MaxWin FindMaxWin(const SymbolTable& table, int lines) {
    MaxWin best;
    lines = std::clamp(lines, 1, kPaylines);
    const std::vector<int>& normals = table.normals();
    if (normals.empty()) return best;
    const int wild = table.wild(), scatter = table.scatter();

    // The bound: each line at its best on its own. A line pays at most five of the best line
    // symbol, or five wilds where its every cell is in the middle row (the only row a wild
    // stops in); a line crossed by a scatter on reel r pays at most r of a symbol. (Every
    // symbol but the wild and the scatter counts here, should a table make others pay.)
    std::vector<int> lineSymbols;
    for (int s = 0; s < table.size(); ++s)
        if (s != wild && s != scatter) lineSymbols.push_back(s);
    int best5 = 0;
    for (int s : lineSymbols) best5 = std::max(best5, table.Pay(s, 5));
    auto lineBound = [&](int k, int scatterReel) {
        if (scatterReel >= 0) {
            int b = 0;
            for (int s : lineSymbols) b = std::max(b, scatterReel >= 1 ? table.Pay(s, scatterReel) : 0);
            return b;
        }
        bool allMiddle = true;
        for (int r = 0; r < kReels; ++r) allMiddle &= kPaylineRows[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)] == 1;
        return allMiddle && wild >= 0 ? std::max(best5, table.Pay(wild, 5)) : best5;
    };
    auto boundWith = [&](int cellA, int cellB) {  // cells reel * 3 + row; -1: no scatters
        double b = cellA >= 0 ? 2.0 * lines : 0;
        for (int k = 0; k < lines; ++k) {
            int crossed = -1;
            for (int r = 0; r < kReels && crossed < 0; ++r) {
                const int cell = r * kRows + kPaylineRows[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)];
                if (cell == cellA || cell == cellB) crossed = r;
            }
            b += lineBound(k, crossed);
        }
        return b;
    };

    // The search: grids of one normal symbol, any middle cells turned wild, and none or two
    // scatters on different reels.
    std::vector<std::pair<int, int>> placements = {{-1, -1}};
    if (scatter >= 0)
        for (int a = 0; a < kReels * kRows; ++a)
            for (int b = a + 1; b < kReels * kRows; ++b)
                if (a / kRows != b / kRows) placements.emplace_back(a, b);
    for (auto [a, b] : placements) {
        best.bound = std::max(best.bound, boundWith(a, b));
        for (int s : normals)
            for (int mask = 0; mask < (wild >= 0 ? 1 << kReels : 1); ++mask) {
                Grid g;
                for (int r = 0; r < kReels; ++r)
                    for (int row = 0; row < kRows; ++row) {
                        const int cell = r * kRows + row;
                        int v = s;
                        if (row == 1 && (mask >> r & 1)) v = wild;
                        if (cell == a || cell == b) v = scatter;
                        g[static_cast<std::size_t>(r)][static_cast<std::size_t>(row)] = v;
                    }
                const double v = Price(g, table, lines);
                if (v > best.lineBets) {
                    best.lineBets = v;
                    best.grid = g;
                }
            }
    }
    best.totalBets = best.lineBets / lines;
    return best;
}

}  // namespace slots::rules
