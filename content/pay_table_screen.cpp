// The pay-table screen of a machine scene.
#include "content/scene_parts.h"

namespace slots::content {

void BuildPayTableScreen(Kit&, platform::Transform*, SlotMachine&) {}

}  // namespace slots::content
