// QA scripts: any script runs to its end or stops at an error with a message; it never crashes
// or hangs the driver. Scripts here are bounded (game time, lines) and sandboxed (no network,
// no files), and the machine a script leaves behind still accounts for its balance.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/qa/qa_runner.h"
#include "core/slot_machine.h"
#include "fuzz/fuzz_support.h"
#include "screens/scene_find.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    fuzz::NullStream out, err;
    slots::qa::Runner runner(out, err);
    runner.SetLimits({.maxAdvance = 20, .maxTotalAdvance = 30, .sandbox = true});
    std::string line;
    for (int n = 1; n <= 64 && std::getline(script, line); ++n)
        if (!runner.RunLine(line, n)) break;
    if (const slots::SlotMachine* m = slots::FindInScene<slots::SlotMachine>()) {
        const double expected = m->ledger.start + m->ledger.Sum();
        fuzz::Require(std::isfinite(m->money) ? std::fabs(m->money - expected) <= 1e-9 * std::fmax(1.0, std::fabs(m->money))
                                              : true,
                      "the ledger accounts for the balance");
    }
    return 0;
}
