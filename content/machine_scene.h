#pragma once
// Builders of the machine scenes.
#include "content/machine_content.h"
#include "platform/scene.h"

namespace slots::content {

// The level curve of every machine (levels carry across them): level L takes
// floor(factor^L x base) experience. A spin earns a tenth of its total bet, so at bet step 0
// and 9 lines (45,000 a spin) the tenth spin reaches level 2, and level 50 takes about 62,500
// spins, weeks of daily play (the README gives the figures).
inline constexpr int kLevelCurveBase = 390'000;
inline constexpr float kLevelCurveFactor = 1.15f;

// Fills `scene` with the machine that `def` describes.
void BuildMachineScene(platform::Scene& scene, const MachineDef& def);

// Registers "Game", "Game2" and "Game3" from the content folder (loaded when started; bad
// content throws ContentError from the start).
void RegisterMachineScenes();

}  // namespace slots::content
