#pragma once
// The parts of a machine scene that each area of the game builds for itself. The machine scene
// calls them in this order, after its own main screen and panels exist.
#include <map>
#include <string>

#include "content/machine_content.h"
#include "content/scene_kit.h"
#include "core/slot_machine.h"

namespace slots::content {

using ScreenMap = std::map<std::string, platform::GameObject*>;

// Feature games (bonus wheel or chests, risk game, booster display, wild show, coin effects):
// returns the screens it built by name ("BonusScreen", "RiskScreen", "BoosterScreen").
ScreenMap BuildFeatureGames(Kit& kit, platform::Transform* canvas, SlotMachine& machine, const MachineDef& def);

// The ranking screen with its list, the player's panel and avatars.
void BuildRankingScreen(Kit& kit, platform::Transform* canvas, SlotMachine& machine);

// The pay-table screen with its pages, opened from the main screen.
void BuildPayTableScreen(Kit& kit, platform::Transform* canvas, SlotMachine& machine);

// What every scene carries: the debug console, the advertising layer.
void BuildCommonOverlay(Kit& kit, platform::Scene& scene);

}  // namespace slots::content
