#pragma once
// The chest pick game: chests are opened one by one; a prize is credited as it is found, an
// empty chest ends the game, and so does the last chest.
#include "rules/random_source.h"

namespace slots::rules {

// A pick below this chance finds an empty chest.
inline constexpr float kEmptyChestChance = 0.25f;

// What the next chest holds: one Value() (below kEmptyChestChance: empty, 0), then a prize
// drawn from one line bet to the total bet, in whole credits.
int DrawChestPrize(double lineBet, int paylines, RandomSource& random);

class ChestGame {
public:
    // A new game with `chests` closed chests.
    explicit ChestGame(int chests = 0) : picksLeft_(chests) {}

    struct Opened {
        bool counted = false;  // false: the game had ended, the pick changes nothing
        int credit = 0;        // credited at once (0 for an empty chest)
        bool ended = false;    // this pick ended the game: an empty chest, or the last one
    };
    // Opens a chest holding `prize` (0: empty). A pick after the last chest ends the game as an
    // empty one does.
    Opened Open(int prize);

    // An empty chest ended the game (after the last chest the game waits for its close).
    bool ended() const { return picksLeft_ < 0; }
    int picksLeft() const { return picksLeft_; }
    // The prizes of this game added up: the win shown when it ends.
    double total() const { return total_; }

private:
    int picksLeft_;
    double total_ = 0;
};

}  // namespace slots::rules
