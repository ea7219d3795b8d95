// What every scene carries on top.
#include "content/scene_parts.h"

namespace slots::content {

void BuildCommonOverlay(Kit&, platform::Scene&) {}

}  // namespace slots::content
