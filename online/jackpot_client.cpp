// The machine's side of the shared jackpot: report a contribution or a win, show the pool,
// credit a win.
#include "online/jackpot_client.h"

#include "core/slot_machine.h"
#include "online/server_address.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/http.h"

namespace slots {

namespace {

platform::Routine JackpotPost(SlotMachine* m, int addjp, bool isjp) {
    const platform::HttpRequestRef req =
        platform::Engine::Current().http.PostForm(ServerURL() + "/SLOTs/PHP/jackpot.php", {{"name", m->gameID},
                                                                                           {"add", std::to_string(addjp)},
                                                                                           {"isJackpot", isjp ? "True" : "False"}});
    while (!req->isDone()) co_await platform::Wait(0.1);
    // A failed request reads as an empty reply; so does a negative amount, which would take
    // credits from the player on a win.
    m->jackpot = 0;
    double amount = 0;
    if (req->error().empty() && platform::ParseDouble(req->text(), amount) && amount >= 0) m->jackpot = amount;
    if (isjp) {
        // The win shown is the risk game's stake: a reply that lands during a gamble credits the
        // jackpot without putting it at stake.
        if (!m->inRisk) m->RaiseWin(m->lastWin + m->jackpot);
        m->SetMoney(m->money + m->jackpot, MoneyCause::Jackpot);
        m->jackpot = 0;
    }
    // No answer at all: the player is told the game is offline rather than shown an empty pool.
    const bool offline = req->status() == 0 && !req->error().empty();
    if (m->labelJackpot)
        m->labelJackpot->text = std::string("<color=yellow>JACKPOT:</color> ") + (offline ? "offline" : platform::FormatMoney(m->jackpot));
}

}  // namespace

void StartJackpotReport(SlotMachine& machine, int add, bool win) {
    // The report belongs to the machine: it ends with the machine's scene.
    platform::StartRoutine(&machine, JackpotPost(&machine, add, win));
}

}  // namespace slots
