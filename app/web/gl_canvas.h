#pragma once
// The WebGL2 context of the page's canvas, as both drawing back-ends use it: made once, opaque
// (the page behind never shows through), with no depth, stencil or antialiasing; shaders
// compiled and linked with their failures in the log; a pixel read back for tests.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace slots::web {

class GlCanvas {
public:
    GlCanvas() = default;
    ~GlCanvas();
    GlCanvas(const GlCanvas&) = delete;
    GlCanvas& operator=(const GlCanvas&) = delete;

    // Makes the context on the canvas (a CSS selector) and makes it current. With
    // `keepPixels` the canvas keeps its pixels from frame to frame (a frame may redraw only
    // part of it). False, with the reason in the log, when the browser has no WebGL2.
    bool Open(const std::string& canvas, bool keepPixels);
    bool open() const { return context_ != 0; }
    // Makes the context current and reads the canvas's drawing-buffer size.
    void Begin();
    int width() const { return width_; }
    int height() const { return height_; }

    // A program of the two shaders, with the attributes bound to locations 0, 1, ... in the
    // order given; 0 when it does not compile or link (the log says why).
    static unsigned Program(const char* vertexShader, const char* fragmentShader, std::initializer_list<const char*> attributes);
    // A new texture, bound, with bilinear filtering and clamped edges.
    static unsigned NewTexture();

    // Waits for the GL commands given so far to be done.
    void Finish() const;
    // The canvas's pixel under a logical point of the 1280 x 720 surface, RGBA.
    std::array<std::uint8_t, 4> PixelAt(float x, float y) const;

private:
    int context_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace slots::web
