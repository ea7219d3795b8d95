#pragma once
// The parts of a machine scene that each area of the game builds for itself. The machine scene
// calls them in this order, after its own main screen and panels exist.
#include <map>
#include <string>

#include "content/machine_content.h"
#include "content/scene_kit.h"
#include "core/slot_machine.h"

namespace slots {
class SettingsPanel;
}

namespace slots::content {

using ScreenMap = std::map<std::string, platform::GameObject*>;

// Feature games (bonus wheel or chests, risk game, booster display, wild show, coin effects):
// returns the screens it built by name ("BonusScreen", "RiskScreen", "BoosterScreen").
ScreenMap BuildFeatureGames(Kit& kit, platform::Transform* canvas, SlotMachine& machine, const MachineDef& def);

// The ranking screen with its list, the player's panel and avatars.
void BuildRankingScreen(Kit& kit, platform::Transform* canvas, SlotMachine& machine);

// The pay-table screen with its pages, opened from the main screen.
void BuildPayTableScreen(Kit& kit, platform::Transform* canvas, SlotMachine& machine);

// The pay table's fair-information page (after the pay-table screen): return to player, hit
// frequency and the largest win. FairFigureText is how a figure reads on it.
void BuildFairInformationPage(Kit& kit, SlotMachine& machine, const MachineDef& def);
std::string FairFigureText(const std::string& figure, double value);

// The history screen with its button on the main screen.
void BuildHistoryScreen(Kit& kit, platform::Transform* canvas, SlotMachine& machine);

// The autoplay dialog with its button beside SPIN.
void BuildAutoPlayDialog(Kit& kit, platform::Transform* canvas, SlotMachine& machine);

// The reality check's panel, above every other screen of the machine.
void BuildRealityCheckPanel(Kit& kit, platform::Transform* canvas, SlotMachine& machine);

// The settings panel (above everything else on the canvas) and its gear button "butSettings"
// under `gearParent` at `gearAt`.
SettingsPanel* BuildSettingsScreen(Kit& kit, platform::Transform* canvas, platform::Transform* gearParent,
                                   platform::Vec3 gearAt);

// What every scene carries: the debug console, the advertising layer.
void BuildCommonOverlay(Kit& kit, platform::Scene& scene);

}  // namespace slots::content
