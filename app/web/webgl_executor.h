#pragma once
// The browser's drawing back-end: executes a draw list (draw/draw_list.h) on the page's canvas
// with WebGL2, keeping its contract: the 1280 x 720 logical surface stretched over the whole
// canvas (the page letterboxes the canvas itself), commands in order, straight-alpha
// source-over blending, pictures multiplied by their colour and sampled bilinearly, clip
// rectangles rounded outwards to whole logical pixels, text runs as textured glyph quads.
// Everything is drawn as textured triangles in batches, split only where the texture or the
// clip changes.
//
// Pictures: a generated asset is uploaded from the page's decoded copy (assets.js) the first
// time it is drawn once its bundle has loaded; until then it is skipped (the page shows the
// loading bar meanwhile). Pixels in memory (glyph atlas pages, avatars) are uploaded when
// first drawn and again whenever their version changes; released ids free their textures.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "draw/draw_list.h"
#include "draw/pictures.h"

namespace slots::web {

class WebGlExecutor {
public:
    WebGlExecutor() = default;
    ~WebGlExecutor();
    WebGlExecutor(const WebGlExecutor&) = delete;
    WebGlExecutor& operator=(const WebGlExecutor&) = delete;

    // Makes a WebGL2 context on the canvas (a CSS selector, "#screen"). False, with the
    // browser's reason in the log, when there is none.
    bool Open(const std::string& canvas);
    bool open() const { return context_ != 0; }

    using FindPicture = std::function<const draw::PictureEntry*(draw::PictureId)>;
    // Draws one frame: clears the canvas to black, executes `list`, and frees the textures of
    // the pictures in `released`.
    void Execute(const draw::DrawList& list, const FindPicture& find, const std::vector<draw::PictureId>& released);

    // The canvas's pixel under a logical point, as the last frame left it (read back before
    // the browser shows the frame: for tests and screenshots).
    std::array<std::uint8_t, 4> PixelAt(float x, float y) const;

    // Per frame: draw calls made, and pictures skipped because their pixels were not there.
    int drawCalls() const { return drawCalls_; }
    int missingPictures() const { return missing_; }
    // The assets skipped on the last frame for want of their pixels (not loaded yet).
    const std::vector<std::string>& missingAssets() const { return missingAssets_; }

private:
    struct Vertex {
        float x, y, u, v;
        std::uint8_t r, g, b, a;
    };
    struct Texture {
        unsigned name = 0;
        int width = 0, height = 0;
        std::uint32_t version = 0;
    };
    // The texture of a picture, uploaded if needed; nullptr when its pixels are not there.
    const Texture* TextureOf(draw::PictureId id, const FindPicture& find);
    void Use(unsigned texture);
    void Flush();
    void Quad(const float (&x)[4], const float (&y)[4], float u0, float v0, float u1, float v1, draw::Rgba c);
    void Clip(const draw::Command& c);
    void PictureCommand(const draw::Command& c, const FindPicture& find);
    void TextCommand(const draw::DrawList& list, const draw::Command& c, const FindPicture& find);
    void TrianglesCommand(const draw::DrawList& list, const draw::Command& c);
    void FillRect(draw::Rect r, draw::Rgba c);

    int context_ = 0;
    unsigned program_ = 0, buffer_ = 0, vao_ = 0, white_ = 0;
    int viewportUniform_ = -1;
    int width_ = 0, height_ = 0;  // the canvas's drawing buffer
    unsigned bound_ = 0;
    std::vector<Vertex> vertices_;
    std::unordered_map<draw::PictureId, Texture> textures_;
    int drawCalls_ = 0;
    int missing_ = 0;
    std::vector<std::string> missingAssets_;
};

}  // namespace slots::web
