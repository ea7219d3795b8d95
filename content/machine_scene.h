#pragma once
// Builders of the machine scenes.
#include "content/machine_content.h"
#include "platform/scene.h"

namespace slots::content {

// Fills `scene` with the machine that `def` describes.
void BuildMachineScene(platform::Scene& scene, const MachineDef& def);

// Registers "Game", "Game2" and "Game3" from the content folder (loaded when started; bad
// content throws ContentError from the start).
void RegisterMachineScenes();

}  // namespace slots::content
