#pragma once
// The drawing module's screen names, as the desktop game uses them.
#include "draw/view.h"

namespace slots::desktop {
using draw::FindReelWindow;
using draw::kLogicalHeight;
using draw::kLogicalWidth;
using draw::kOrthographicSize;
using draw::kSpritePixelsPerUnit;
using draw::ReelWindow;
using draw::SurfaceRect;
using draw::SurfaceToUi;
using draw::UiRect;
using draw::UiToSurface;
using draw::ViewForScene;
using draw::WorldView;
}  // namespace slots::desktop
