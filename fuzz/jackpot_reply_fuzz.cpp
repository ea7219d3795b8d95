// The jackpot reply: whatever the server answers (any body, any status, or a failed transfer),
// the machine reads it without a crash, never loses credits by it, credits only a win, shows a
// finite pool and keeps its balance finite.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/machine_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MachineHarness* h = new fuzz::MachineHarness("Game");
    slots::SlotMachine* m = h->machine;
    if (size == 0) return 0;
    // The first byte picks the outcome, the rest is the body.
    const bool win = (data[0] & 1) != 0;
    static const long kStatus[] = {200, 200, 500, 404, 200, 0};
    const long status = kStatus[(data[0] >> 1) % 6];
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string error = status == 0 ? "connection refused" : "";

    if (!(m->money < 1e15)) m->SetMoney(6e6, slots::MoneyCause::Scene);  // earlier wins add up
    const double before = m->money;
    h->http->table["/SLOTs/PHP/jackpot.php"] = {body, status, error};
    m->SendJackpot(0, win);
    h->engine.AdvanceByEvents(0.3);
    h->http->table.clear();
    h->Settle();

    fuzz::Require(std::isfinite(m->money), "the balance stays finite");
    fuzz::Require(std::isfinite(m->jackpot) && m->jackpot >= 0, "the pool shown is a finite amount");
    fuzz::Require(m->money >= before, "a jackpot reply never takes credits");
    if (!win) fuzz::Require(m->money == before, "only a win credits the jackpot");
    fuzz::Require(m->labelJackpot && m->labelJackpot->text.rfind("<color=yellow>JACKPOT:</color> ", 0) == 0,
                  "the jackpot label shows the pool");
    return 0;
}
