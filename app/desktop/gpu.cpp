// Whether the window's display renders on a GPU. Apart from the rest, because the X headers
// define names (None, Status, Bool) that the engine's headers use.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <filesystem>

#include "app/desktop/screen.h"

namespace slots::desktop {

bool GpuAvailable(SDL_Window* window) {
    // Asked without making a GL context (which would cost Mesa's software rasteriser some 70 MB
    // where there is no GPU): an X server that renders on a GPU offers direct rendering (DRI3
    // or DRI2), a virtual one such as Xvfb does not; elsewhere a GPU shows as a DRM device.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        int opcode = 0, event = 0, error = 0;
        return XQueryExtension(info.info.x11.display, "DRI3", &opcode, &event, &error) ||
               XQueryExtension(info.info.x11.display, "DRI2", &opcode, &event, &error);
    }
    std::error_code ec;
    return std::filesystem::exists("/dev/dri", ec);
}

}  // namespace slots::desktop
