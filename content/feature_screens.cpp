// The feature games' screens in a machine scene.
#include "content/scene_parts.h"

namespace slots::content {

ScreenMap BuildFeatureGames(Kit&, platform::Transform*, SlotMachine&, const MachineDef&) { return {}; }

}  // namespace slots::content
