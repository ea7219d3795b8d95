#pragma once
// The window's back-ends: what shows a frame's draw list in the SDL window.
//  - software: our own rasteriser (draw/raster.h) draws into the window's pixels, redrawing
//    only where the frame differs from the last, and hands SDL just those rectangles;
//  - accelerated: an SDL renderer on the GPU (OpenGL) draws every command, every frame.
// Both keep the 1280 x 720 logical screen's proportions in any window size (bars fill the
// rest) and map window pixels to surface pixels for the pointer.
#include <SDL.h>

#include <memory>
#include <string>

#include "draw/draw_list.h"
#include "draw/picture_store.h"
#include "draw/pictures.h"
#include "platform/math.h"
#include "platform/picture.h"

namespace slots::desktop {

class Screen {
public:
    virtual ~Screen() = default;

    // Shows a frame's list.
    virtual void Show(const draw::DrawList& list) = 0;
    // The window's pixels as last shown (bars included), RGBA.
    virtual platform::Picture Capture() = 0;
    // The next frame is drawn whole (the window was uncovered or resized).
    virtual void Invalidate() {}
    virtual void SetVSync(bool on) { (void)on; }
    // The renderer's name, as the benchmark reports it.
    virtual std::string name() const = 0;
    // Ends a frame: the picture memory is trimmed.
    virtual void EndFrame() = 0;
    // Pictures decoded so far (a frame that decodes one is loading, not steady).
    virtual std::uint64_t picturesDecoded() const = 0;

    // Window pixels to surface pixels and back.
    platform::Vec2 WindowToSurface(int x, int y) const;
    SDL_Point SurfaceToWindow(platform::Vec2 p) const;

protected:
    explicit Screen(SDL_Window* window) : window_(window) {}
    // The surface's rectangle in the window: the largest of its proportions, centred.
    SDL_Rect Viewport() const;
    SDL_Window* window_;
};

// Our rasteriser in the window's pixels. `pictures` names what the lists draw; `load` decodes
// the picture file of an asset.
std::unique_ptr<Screen> MakeSoftwareScreen(SDL_Window* window, const draw::PictureTable& pictures,
                                           draw::PictureStore::AssetLoader load);
// An SDL renderer (the driver SDL picks, or the one SDL_RENDER_DRIVER names); nullptr, with
// SDL's reason in *error, when none can be made.
std::unique_ptr<Screen> MakeRendererScreen(SDL_Window* window, const draw::PictureTable& pictures,
                                           draw::PictureStore::AssetLoader load, std::string* error);

// Whether the display renders on a GPU (not on a software rasteriser such as Mesa's llvmpipe,
// as under Xvfb): the default choice between the two back-ends.
bool GpuAvailable(SDL_Window* window);

}  // namespace slots::desktop
