#pragma once
// What shows a frame's draw list on the page's canvas. Two back-ends keep the draw list's
// contract (draw/draw_list.h), both through a WebGL2 context on the canvas:
//  - software: our own rasteriser (draw/raster.h) draws the 1280 x 720 frame in WebAssembly,
//    redrawing only where it differs from the last one, and only those rectangles go up to a
//    texture that covers the canvas (the canvas is 1280 x 720; the browser scales it);
//  - webgl: every command of every frame as textured triangles on the GPU (or the browser's
//    software GL), the canvas at the screen's own pixel density.
// The page chooses one before the game starts (page.js: ?renderer=software|webgl).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/draw_list.h"
#include "draw/pictures.h"
#include "platform/picture.h"

namespace slots::web {

class WebScreen {
public:
    virtual ~WebScreen() = default;

    // Makes the WebGL2 context on the canvas (a CSS selector, "#screen"). False, with the
    // browser's reason in the log, when there is none.
    virtual bool Open(const std::string& canvas) = 0;
    // Shows one frame's list; the pictures it names are those of the table the screen was made
    // with (glyph pages published).
    virtual void Show(const draw::DrawList& list) = 0;
    // Ends a frame, after the table's sweep: what was made of released pictures goes.
    virtual void EndFrame() = 0;
    // Makes ready what drawing the picture `id` (an asset the page has loaded) takes, so that
    // the frame that first shows it does not: the software back-end decodes its pixels, webgl
    // uploads its texture.
    virtual void Preload(draw::PictureId id) = 0;
    // Whether the picture `id` is ready for drawing (for tests).
    virtual bool Ready(draw::PictureId id) const = 0;
    // The next frame is drawn whole (the canvas was resized or its context restored).
    virtual void Invalidate() {}
    virtual std::string name() const = 0;
    // Waits until the browser has done what the last frame asked of its GL (for benchmarks: a
    // frame's cost then includes the drawing the browser does apart from the page).
    virtual void Finish() = 0;

    // The canvas's pixel under a logical point, as the last frame left it (read back before
    // the browser shows the frame: for tests), RGBA.
    virtual std::array<std::uint8_t, 4> PixelAt(float x, float y) const = 0;
    // The last frame's pixel at a logical point as the back-end drew it, RGBA: for software its
    // own copy of the frame (valid between frames too), for webgl the canvas (PixelAt).
    virtual std::array<std::uint8_t, 4> FramePixel(float x, float y) const { return PixelAt(x, y); }
    // The assets that could not be drawn so far because their pixels were not there (not
    // loaded yet), and the draw calls the last frame made.
    virtual const std::vector<std::string>& missingAssets() const = 0;
    virtual int drawCalls() const = 0;
};

// Decodes an asset's picture from the page's loaded copy (assets.js), as straight-alpha RGBA;
// nullopt when the page does not have it (yet).
std::optional<platform::Picture> PagePicture(const std::string& path);

std::unique_ptr<WebScreen> MakeSoftwareScreen(const draw::PictureTable& pictures);
std::unique_ptr<WebScreen> MakeWebGlScreen(const draw::PictureTable& pictures);

}  // namespace slots::web
