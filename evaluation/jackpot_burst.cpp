/*
 * Both functions have empty bodies, so calling them changes nothing.
 */
#include "evaluation/jackpot_burst.h"

namespace slots {

void StartJackpotBurst(platform::GameObject*, float) {}
void SetFloating(platform::GameObject*, bool) {}

}  // namespace slots
