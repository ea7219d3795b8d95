#include "rules/chest_game.h"

namespace slots::rules {

int DrawChestPrize(double lineBet, int paylines, RandomSource& random) {
    if (random.Value() < kEmptyChestChance) return 0;
    const auto low = static_cast<float>(lineBet);
    const auto high = static_cast<float>(lineBet * paylines);
    return static_cast<int>(random.Range(low, high));
}

ChestGame::Opened ChestGame::Open(int prize) {
    Opened o;
    if (ended()) return o;
    o.counted = true;
    if (prize < 1 || picksLeft_ < 1) {
        // An empty chest (or a pick with none left) ends the game with what was won so far.
        picksLeft_ = -1;
        o.ended = true;
        return o;
    }
    o.credit = prize;
    picksLeft_ -= 1;
    total_ += prize;
    o.ended = picksLeft_ == 0;
    return o;
}

}  // namespace slots::rules
