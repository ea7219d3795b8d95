// The pay table's page of fair information: the machine's return to player and hit frequency
// as the simulator measured them (from its content file), and the largest win one spin can
// pay, computed from the pay table.
#include <cmath>
#include <cstdio>
#include <string>

#include "content/scene_parts.h"
#include "core/pay_table.h"
#include "rules/max_win.h"
#include "platform/format.h"

namespace slots::content {

using namespace platform;

namespace {

std::string Percent(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f %%", v);
    return buf;
}

std::string TotalBets(double v) {
    // Whole total bets as they are; a fraction to two places ("182.22").
    char buf[48];
    if (v == std::floor(v)) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

std::string FairFigureText(const std::string& figure, double value) {
    if (figure == "MAXIMUM WIN") return TotalBets(value) + " x TOTAL BET";
    return Percent(value);
}

void BuildFairInformationPage(Kit& kit, SlotMachine& machine, const MachineDef& def) {
    GameObject* screen = kit.scene.FindObject("PayTableScreen");
    Transform* pages = screen ? screen->transform.Find("PayPages/Pages") : nullptr;
    Transform* icons = screen ? screen->transform.Find("PayPageIcons") : nullptr;
    if (!pages || !machine.payTable) return;
    const rules::MaxWin best = rules::FindMaxWin(SymbolTableOf(machine.payTable->settingPays));
    GameObject* page = kit.Node("FairPage", pages);
    Transform* t = &page->transform;
    kit.Label("Title", t, {0, 220}, "FAIR PLAY", 34, {600, 44});
    struct Row {
        const char* name;
        const char* caption;
        double value;
        const char* note;
    };
    const Row rows[] = {
        {"ReturnToPlayer", "RETURN TO PLAYER", def.fair.returnToPlayer, "of all bets paid back over many spins"},
        {"HitFrequency", "HIT FREQUENCY", def.fair.hitFrequency, "of paid spins win something"},
        {"MaximumWin", "MAXIMUM WIN", best.totalBets, "the most one spin can pay (jackpot and risk game aside)"},
    };
    float y = 120;
    for (const Row& row : rows) {
        GameObject* line = kit.Node(row.name, t, {0, y});
        kit.Label("Caption", &line->transform, {-250, 12}, row.caption, 30, {420, 40});
        kit.Label("Value", &line->transform, {250, 12}, FairFigureText(row.caption, row.value), 30, {420, 40});
        kit.Label("Note", &line->transform, {0, -26}, row.note, 20, {900, 28});
        y -= 110;
    }
    kit.Label("Measured", t, {0, -210},
              "Measured by our simulator over " + FormatMoney(static_cast<double>(def.fair.measuredSpins)) +
                  " paid spins at the lowest bet on 9 lines, without the risk game.",
              18, {960, 26});
    // Its dot beside the other pages' dots.
    if (icons) {
        const int n = icons->childCount();
        kit.Picture("Icon" + std::to_string(n), icons, {}, "UI/PageDot", {18, 18});
        for (int i = 0; i <= n; ++i) icons->GetChild(i)->localPosition = {(static_cast<float>(i) - n / 2.0f) * 30.0f, 0, 0};
    }
}

}  // namespace slots::content
