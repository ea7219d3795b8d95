/*
 * Grants free credits on a timer kept in the settings. SecondsToNext derives the wait from the
 * stored claim time; Claim refuses while it runs, and Refresh, called on enabling, on every update
 * and after a claim, turns the same wait into the button's state and the countdown.
 */
#include "features/credit_offer.h"

#include <algorithm>
#include <cstdio>

#include "core/pay_data.h"
#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/format.h"

namespace slots {

using platform::Engine;

void CreditOffer::Awake() {
    if (amountLabel) amountLabel->text = platform::FormatMoney(kCredits) + " FREE CREDITS";
}

std::int64_t CreditOffer::SecondsToNext() const {
    const auto& settings = Engine::Current().settings();
    if (!settings.HasKey(kClaimedKey)) return 0;
    const std::int64_t now = Engine::Current().WallClock();
    // With a stored time of 5000 and a clock now at 1000, the cap gives 1000 + 3600 - 1000 = 3600
    // s instead of 7600.
    const std::int64_t last = std::min(settings.GetInt(kClaimedKey, 0), now);
    return std::max<std::int64_t>(0, last + kInterval - now);
}

bool CreditOffer::Claim() {
    SlotMachine* m = machine;
    if (!m || SecondsToNext() > 0) return false;
    // The claim's time goes out with the balance: SetMoney flushes both together.
    Engine::Current().settings().SetInt(kClaimedKey, Engine::Current().WallClock());
    m->SetMoney(m->money + kCredits, MoneyCause::Offer);
    // A balance below one line bet had taken every line: the credits come with them back.
    if (m->activePaylines == 0 && m->totalFreeSpins <= 0) {
        m->activePaylines = PayData::LineCount();
        m->SetLine();
    }
    Refresh();
    if (panel) panel->SetTrigger("Close");
    return true;
}

void CreditOffer::OnEnable() {
    // No real wait is negative, so the next Refresh can't return early and rewrites the button and
    // label.
    shownWait_ = -1;
    Refresh();
}

void CreditOffer::Update() { Refresh(); }

void CreditOffer::Refresh() {
    const std::int64_t wait = SecondsToNext();
    if (wait == shownWait_) return;
    shownWait_ = wait;
    if (claimButton) claimButton->interactable = wait == 0;
    if (!waitLabel) return;
    if (wait == 0) {
        waitLabel->text = "";
        return;
    }
    char text[64];
    // 3599 s reads 59:59 and 65 s reads 1:05.
    std::snprintf(text, sizeof text, "NEXT FREE CREDITS IN %lld:%02lld", static_cast<long long>(wait / 60),
                  static_cast<long long>(wait % 60));
    waitLabel->text = text;
}

}  // namespace slots
