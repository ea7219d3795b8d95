#pragma once
// The simulator's benchmark: full-logic spins per second on one thread and on all cores.
#include <iosfwd>

#include "app/sim/options.h"

namespace slots::sim {

// Plays o.spins paid spins on one thread, then o.spins a thread on every core, and prints the
// rates. Returns the process exit status.
int RunBench(Options o, std::ostream& out);

}  // namespace slots::sim
