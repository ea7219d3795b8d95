#pragma once
// The jackpot's rules as the server uses them: the pool arithmetic and the identifier check are
// the game's own (rules/jackpot.h), so the server and the simulator settle contributions and
// wins the same way.
#include "rules/jackpot.h"

namespace server {

using slots::rules::IsSafeIdentifier;
using slots::rules::JackpotPool;

}  // namespace server
