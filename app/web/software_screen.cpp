// The software back-end (web_screen.h): our rasteriser draws the frame into 1280 x 720 pixels
// in the module's memory, only where the draw list differs from the last frame's; those
// rectangles go up into one texture (read straight from the module's memory), and a frame with
// any change draws that texture over the whole canvas, which is 1280 x 720 itself (the browser
// scales it to the page). A frame without change draws nothing: the canvas keeps showing the
// last one.
//
// The rasteriser draws on this thread only (the page has no threads). Its pictures come from
// the page's decoded copies (PagePicture), converted once into premultiplied pixels and kept by
// the picture store.
#include <GLES3/gl3.h>
#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "app/web/gl_canvas.h"
#include "app/web/web_screen.h"
#include "draw/picture_store.h"
#include "draw/raster.h"
#include "draw/view.h"

// The size of the page's decoded copy of an asset (assets.js); 0 when the page does not have
// it yet.
EM_JS(int, slots_page_picture_size, (const char* path, int* size), {
    const bitmap = window.Slots && Slots.assets ? Slots.assets.picture(UTF8ToString(path)) : null;
    if (!bitmap) return 0;
    HEAP32[size >> 2] = bitmap.width;
    HEAP32[(size >> 2) + 1] = bitmap.height;
    return 1;
});
// Its pixels, straight-alpha RGBA rows from the top, into `out` (width x height x 4 bytes).
EM_JS(int, slots_page_picture_pixels, (const char* path, unsigned char* out), {
    const bitmap = Slots.assets.picture(UTF8ToString(path));
    if (!bitmap) return 0;
    const canvas = Slots.assets.scratchCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext("2d", { willReadFrequently: true });
    g.clearRect(0, 0, bitmap.width, bitmap.height);
    g.drawImage(bitmap, 0, 0);
    HEAPU8.set(g.getImageData(0, 0, bitmap.width, bitmap.height).data, out);
    return 1;
});

namespace slots::web {

std::optional<platform::Picture> PagePicture(const std::string& path) {
    int size[2] = {0, 0};
    if (!slots_page_picture_size(path.c_str(), size) || size[0] <= 0 || size[1] <= 0) return std::nullopt;
    platform::Picture p(size[0], size[1]);
    if (!slots_page_picture_pixels(path.c_str(), p.rgba.data())) return std::nullopt;
    return p;
}

namespace {

using draw::kLogicalHeight;
using draw::kLogicalWidth;

// A quad over the whole canvas; the texture holds 0xXXRRGGBB words, which are the bytes
// B, G, R, X in memory: the shader puts them back in order.
const char* kVertexShader = R"(#version 300 es
in vec2 corner;  // 0 or 1 each
out vec2 vUv;
void main() {
    vUv = corner;
    gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D frame;
in vec2 vUv;
out vec4 outColour;
void main() { outColour = vec4(texture(frame, vUv).bgr, 1.0); }
)";

class SoftwareScreen final : public WebScreen {
public:
    explicit SoftwareScreen(const draw::PictureTable& table)
        : table_(table),
          store_(table, [this](const std::string& path) { return Load(path); }),
          raster_(store_, 1),
          pixels_(static_cast<std::size_t>(kLogicalWidth) * kLogicalHeight) {}
    ~SoftwareScreen() override {
        if (!canvas_.open()) return;
        canvas_.Begin();
        glDeleteTextures(1, &texture_);
        glDeleteBuffers(1, &buffer_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteProgram(program_);
    }

    bool Open(const std::string& canvas) override {
        if (!canvas_.Open(canvas, false)) return false;
        program_ = GlCanvas::Program(kVertexShader, kFragmentShader, {"corner"});
        if (!program_) return false;
        glUseProgram(program_);
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        texture_ = GlCanvas::NewTexture();
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kLogicalWidth, kLogicalHeight);
        glDisable(GL_BLEND);
        return true;
    }

    void Show(const draw::DrawList& list) override {
        if (!canvas_.open()) return;
        drawCalls_ = 0;
        const auto& rects = damage_.Compare(list, table_, {0, 0, kLogicalWidth, kLogicalHeight});
        if (rects.empty()) return;
        const draw::Surface target{pixels_.data(), kLogicalWidth, kLogicalHeight, kLogicalWidth};
        raster_.Draw(list, target, rects.data(), rects.size());

        canvas_.Begin();
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, kLogicalWidth);
        for (const draw::PixelRect& r : rects) {
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.x);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, r.y);
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.w, r.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glViewport(0, 0, canvas_.width(), canvas_.height());
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        drawCalls_ = 1;
    }

    void EndFrame() override { store_.EndFrame(); }
    void Preload(draw::PictureId id) override { store_.Get(id); }
    bool Ready(draw::PictureId id) const override { return store_.Holds(id); }
    void Invalidate() override { damage_.Invalidate(); }
    std::string name() const override { return "software"; }
    void Finish() override { canvas_.Finish(); }
    std::array<std::uint8_t, 4> PixelAt(float x, float y) const override { return canvas_.PixelAt(x, y); }
    std::array<std::uint8_t, 4> FramePixel(float x, float y) const override {
        const int px = std::clamp(static_cast<int>(x), 0, kLogicalWidth - 1), py = std::clamp(static_cast<int>(y), 0, kLogicalHeight - 1);
        const std::uint32_t p = pixels_[static_cast<std::size_t>(py) * kLogicalWidth + static_cast<std::size_t>(px)];
        return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p), 255};
    }
    const std::vector<std::string>& missingAssets() const override { return missingAssets_; }
    int drawCalls() const override { return drawCalls_; }

private:
    std::optional<platform::Picture> Load(const std::string& path) {
        auto p = PagePicture(path);
        if (!p && std::find(missingAssets_.begin(), missingAssets_.end(), path) == missingAssets_.end())
            missingAssets_.push_back(path);
        return p;
    }

    const draw::PictureTable& table_;
    draw::PictureStore store_;
    draw::Rasterizer raster_;
    draw::DamageTracker damage_;
    std::vector<std::uint32_t> pixels_;
    GlCanvas canvas_;
    unsigned program_ = 0, buffer_ = 0, vao_ = 0, texture_ = 0;
    std::vector<std::string> missingAssets_;
    int drawCalls_ = 0;
};

}  // namespace

std::unique_ptr<WebScreen> MakeSoftwareScreen(const draw::PictureTable& pictures) {
    return std::make_unique<SoftwareScreen>(pictures);
}

}  // namespace slots::web
