// The ranking screen of a machine scene.
#include "content/scene_parts.h"

namespace slots::content {

void BuildRankingScreen(Kit&, platform::Transform*, SlotMachine&) {}

}  // namespace slots::content
