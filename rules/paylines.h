#pragma once
// The fixed geometry every machine plays on: five reels of three visible rows, nine paylines.
#include <array>

namespace slots::rules {

inline constexpr int kReels = 5;
inline constexpr int kRows = 3;  // row 0 top, 1 middle, 2 bottom
inline constexpr int kPaylines = 9;

// kPaylineRows[k][r]: the row that payline k crosses on reel r.
inline constexpr std::array<std::array<int, kReels>, kPaylines> kPaylineRows = {{
    {1, 1, 1, 1, 1},  // middle straight
    {0, 0, 0, 0, 0},  // top straight
    {2, 2, 2, 2, 2},  // bottom straight
    {0, 1, 2, 1, 0},  // V from the top
    {2, 1, 0, 1, 2},  // inverted V from the bottom
    {0, 0, 1, 2, 2},  // step down
    {2, 2, 1, 0, 0},  // step up
    {1, 0, 0, 0, 1},  // raised middle
    {1, 2, 2, 2, 1},  // lowered middle
}};

// The visible symbols of a spin: grid[reel][row], reels left to right.
using Grid = std::array<std::array<int, kRows>, kReels>;

// One cell of the grid.
struct Cell {
    int reel = -1;
    int row = -1;
    bool operator==(const Cell&) const = default;
};

}  // namespace slots::rules
