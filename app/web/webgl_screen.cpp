// The webgl back-end (web_screen.h): every command of the draw list as textured triangles, in
// batches split only where the texture or the clip changes; blending in premultiplied alpha
// (the draw list's contract), so a picture is multiplied by its command's colour with that
// colour's channels times its alpha.
//
// Pictures: a generated asset is uploaded from the page's decoded copy (assets.js, an
// ImageBitmap with premultiplied alpha) the first time it is drawn once its bundle has loaded;
// until then it is skipped (the page shows the loading bar meanwhile). Pixels in memory (glyph
// atlas pages, avatars) are premultiplied here and uploaded when first drawn, again whenever
// their version changes (only the rectangle that changed, when one version behind);
// released ids free their textures.
#include <GLES3/gl3.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

#include "app/web/gl_canvas.h"
#include "app/web/web_screen.h"
#include "draw/view.h"

// Uploads the page's decoded copy of an asset into the bound texture; 0 when the page does not
// have it yet. The page's copy has premultiplied alpha already.
EM_JS(int, slots_gl_upload_asset, (const char* path, int* size), {
    const bitmap = window.Slots && Slots.assets ? Slots.assets.picture(UTF8ToString(path)) : null;
    if (!bitmap) return 0;
    GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, GLctx.RGBA, GLctx.UNSIGNED_BYTE, bitmap);
    HEAP32[size >> 2] = bitmap.width;
    HEAP32[(size >> 2) + 1] = bitmap.height;
    return 1;
});

namespace slots::web {

namespace {

using draw::Command;
using draw::CommandType;
using draw::Rgba;

constexpr float kWidth = draw::kLogicalWidth, kHeight = draw::kLogicalHeight;
constexpr double kPi = 3.14159265358979323846;

const char* kVertexShader = R"(#version 300 es
uniform vec2 viewport;  // the logical surface's size
in vec2 position;       // logical pixels, y down
in vec2 uv;
in vec4 colour;         // premultiplied
out vec2 vUv;
out vec4 vColour;
void main() {
    vUv = uv;
    vColour = colour;
    gl_Position = vec4(position.x / viewport.x * 2.0 - 1.0, 1.0 - position.y / viewport.y * 2.0, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D picture;
in vec2 vUv;
in vec4 vColour;
out vec4 outColour;
void main() { outColour = texture(picture, vUv) * vColour; }
)";

std::uint8_t Mul8(std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>((x * y + 127) / 255); }

// A straight-alpha colour times another, channel by channel.
Rgba Times(Rgba a, Rgba b) { return {Mul8(a.r, b.r), Mul8(a.g, b.g), Mul8(a.b, b.b), Mul8(a.a, b.a)}; }
// The premultiplied form of a straight-alpha colour.
Rgba Premultiplied(Rgba c) { return {Mul8(c.r, c.a), Mul8(c.g, c.a), Mul8(c.b, c.a), c.a}; }

class WebGlScreen final : public WebScreen {
public:
    explicit WebGlScreen(const draw::PictureTable& table) : table_(table) {}
    ~WebGlScreen() override {
        if (!canvas_.open()) return;
        canvas_.Begin();
        for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
        glDeleteTextures(1, &white_);
        glDeleteBuffers(1, &buffer_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteProgram(program_);
    }

    bool Open(const std::string& canvas) override {
        if (!canvas_.Open(canvas, false)) return false;
        program_ = GlCanvas::Program(kVertexShader, kFragmentShader, {"position", "uv", "colour"});
        if (!program_) return false;
        glUseProgram(program_);
        glUniform2f(glGetUniformLocation(program_, "viewport"), kWidth, kHeight);
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        for (unsigned i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
        // Untextured commands sample one white texel.
        white_ = GlCanvas::NewTexture();
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // Source-over in premultiplied alpha; the canvas's own alpha stays opaque.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        return true;
    }

    void Show(const draw::DrawList& list) override {
        if (!canvas_.open()) return;
        canvas_.Begin();
        drawCalls_ = 0;
        glViewport(0, 0, canvas_.width(), canvas_.height());
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);  // a frame starts black
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        bound_ = 0;
        for (const Command& c : list.commands) {
            switch (c.type) {
                case CommandType::Clip: Clip(c); break;
                case CommandType::Picture: PictureCommand(c); break;
                case CommandType::Fill: FillRect(c.dst, Premultiplied(c.colour)); break;
                case CommandType::Outline: {
                    const draw::Rect r = c.dst;
                    const Rgba colour = Premultiplied(c.colour);
                    if (r.w <= 2 || r.h <= 2) {
                        FillRect(r, colour);
                        break;
                    }
                    FillRect({r.x, r.y, r.w, 1}, colour);
                    FillRect({r.x, r.y + r.h - 1, r.w, 1}, colour);
                    FillRect({r.x, r.y + 1, 1, r.h - 2}, colour);
                    FillRect({r.x + r.w - 1, r.y + 1, 1, r.h - 2}, colour);
                    break;
                }
                case CommandType::Triangles: TrianglesCommand(list, c); break;
                case CommandType::Text: TextCommand(list, c); break;
            }
        }
        Flush();
        glDisable(GL_SCISSOR_TEST);  // every frame ends unclipped
    }

    void EndFrame() override {
        if (!canvas_.open()) return;
        canvas_.Begin();
        for (draw::PictureId id : table_.released()) {
            auto it = textures_.find(id);
            if (it == textures_.end()) continue;
            glDeleteTextures(1, &it->second.name);
            textures_.erase(it);
        }
    }

    void Preload(draw::PictureId id) override {
        if (!canvas_.open()) return;
        canvas_.Begin();
        TextureOf(id);
    }

    bool Ready(draw::PictureId id) const override { return textures_.count(id) > 0; }

    std::string name() const override { return "webgl"; }
    void Finish() override { canvas_.Finish(); }
    std::array<std::uint8_t, 4> PixelAt(float x, float y) const override { return canvas_.PixelAt(x, y); }
    const std::vector<std::string>& missingAssets() const override { return missingAssets_; }
    int drawCalls() const override { return drawCalls_; }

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
    const Texture* TextureOf(draw::PictureId id) {
        const draw::PictureEntry* e = id ? table_.Find(id) : nullptr;
        if (!e || e->missing) return nullptr;
        auto it = textures_.find(id);
        if (e->inMemory) {
            auto pixels = e->pixels.lock();
            if (!pixels || pixels->empty()) return nullptr;
            if (it != textures_.end() && it->second.version == e->version) return &it->second;
            // What is batched was meant for the texture bound now: drawn before another is bound.
            Flush();
            const bool fresh = it == textures_.end();
            if (fresh) it = textures_.emplace(id, Texture{GlCanvas::NewTexture()}).first;
            Texture& t = it->second;
            glBindTexture(GL_TEXTURE_2D, t.name);
            bound_ = t.name;
            const bool resized = t.width != pixels->width || t.height != pixels->height;
            if (!fresh && !resized && t.version + 1 == e->version && e->changedW > 0 && e->changedH > 0) {
                // One change behind (a glyph page that gained glyphs): only what changed goes up.
                Upload(*pixels, e->changedX, e->changedY, e->changedW, e->changedH, false);
            } else {
                Upload(*pixels, 0, 0, pixels->width, pixels->height, true);
                t.width = pixels->width;
                t.height = pixels->height;
            }
            t.version = e->version;
            return &t;
        }
        if (it != textures_.end()) return &it->second;
        // An asset: uploaded once, when the page has decoded it.
        Flush();
        Texture t{GlCanvas::NewTexture()};
        int size[2] = {0, 0};
        if (!slots_gl_upload_asset(e->path.c_str(), size)) {
            if (std::find(missingAssets_.begin(), missingAssets_.end(), e->path) == missingAssets_.end())
                missingAssets_.push_back(e->path);
            glDeleteTextures(1, &t.name);
            bound_ = 0;
            return nullptr;
        }
        bound_ = t.name;
        t.width = size[0];
        t.height = size[1];
        return &textures_.emplace(id, t).first->second;
    }

    // A rectangle of straight-alpha pixels into the bound texture, premultiplied on the way;
    // `whole` (re)allocates the texture at the picture's size.
    void Upload(const platform::Picture& p, int x, int y, int w, int h, bool whole) {
        scratch_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        std::uint8_t* out = scratch_.data();
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* in = &p.rgba[(static_cast<std::size_t>(y + row) * static_cast<std::size_t>(p.width) +
                                              static_cast<std::size_t>(x)) * 4];
            for (int k = 0; k < w; ++k, in += 4, out += 4) {
                const std::uint32_t a = in[3];
                out[0] = Mul8(in[0], a);
                out[1] = Mul8(in[1], a);
                out[2] = Mul8(in[2], a);
                out[3] = static_cast<std::uint8_t>(a);
            }
        }
        if (whole)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
    }

    void Use(unsigned texture) {
        if (texture == bound_) return;
        Flush();
        glBindTexture(GL_TEXTURE_2D, texture);
        bound_ = texture;
    }

    void Flush() {
        if (vertices_.empty()) return;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
        ++drawCalls_;
        vertices_.clear();
    }

    // Corners in order top-left, top-right, bottom-right, bottom-left; `c` premultiplied.
    void Quad(const float (&x)[4], const float (&y)[4], float u0, float v0, float u1, float v1, Rgba c) {
        const Vertex tl{x[0], y[0], u0, v0, c.r, c.g, c.b, c.a};
        const Vertex tr{x[1], y[1], u1, v0, c.r, c.g, c.b, c.a};
        const Vertex br{x[2], y[2], u1, v1, c.r, c.g, c.b, c.a};
        const Vertex bl{x[3], y[3], u0, v1, c.r, c.g, c.b, c.a};
        vertices_.insert(vertices_.end(), {tl, tr, br, tl, br, bl});
    }

    void FillRect(draw::Rect r, Rgba premultiplied) {
        Use(white_);
        const float x[4] = {r.x, r.x + r.w, r.x + r.w, r.x}, y[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
        Quad(x, y, 0.5f, 0.5f, 0.5f, 0.5f, premultiplied);
    }

    void Clip(const Command& c) {
        Flush();
        if (c.flags & draw::kUnclipped) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        // Whole logical pixels, rounded outwards, then onto the canvas (its rows from the bottom).
        const float sx = static_cast<float>(canvas_.width()) / kWidth, sy = static_cast<float>(canvas_.height()) / kHeight;
        const float x0 = std::floor(c.dst.x), y0 = std::floor(c.dst.y);
        const float x1 = std::ceil(c.dst.x + c.dst.w), y1 = std::ceil(c.dst.y + c.dst.h);
        const int left = static_cast<int>(std::lround(x0 * sx)), right = static_cast<int>(std::lround(x1 * sx));
        const int top = static_cast<int>(std::lround(y0 * sy)), bottom = static_cast<int>(std::lround(y1 * sy));
        glEnable(GL_SCISSOR_TEST);
        glScissor(left, canvas_.height() - bottom, std::max(0, right - left), std::max(0, bottom - top));
    }

    void PictureCommand(const Command& c) {
        if (c.colour.a == 0) return;
        const Texture* t = TextureOf(c.picture);
        if (!t) return;
        Use(t->name);
        float x[4] = {c.dst.x, c.dst.x + c.dst.w, c.dst.x + c.dst.w, c.dst.x};
        float y[4] = {c.dst.y, c.dst.y, c.dst.y + c.dst.h, c.dst.y + c.dst.h};
        if (c.angle != 0) {
            const double a = c.angle * kPi / 180.0;  // clockwise on a surface whose y points down
            const float cs = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
            for (int i = 0; i < 4; ++i) {
                const float dx = x[i] - c.pivot.x, dy = y[i] - c.pivot.y;
                x[i] = c.pivot.x + dx * cs - dy * sn;
                y[i] = c.pivot.y + dx * sn + dy * cs;
            }
        }
        const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
        float v0 = c.src.y / h, v1 = (c.src.y + c.src.h) / h;
        if (c.flags & draw::kFlipVertical) std::swap(v0, v1);
        Quad(x, y, c.src.x / w, v0, (c.src.x + c.src.w) / w, v1, Premultiplied(c.colour));
    }

    void TextCommand(const draw::DrawList& list, const Command& c) {
        const double a = c.angle * kPi / 180.0;
        const float cs = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
        const auto place = [&](float rx, float ry, float* sx, float* sy) {
            const float dx = rx * c.scale.x, dy = ry * c.scale.y;
            *sx = c.pivot.x + dx * cs - dy * sn;
            *sy = c.pivot.y + dx * sn + dy * cs;
        };
        const std::size_t end = std::min<std::size_t>(list.glyphs.size(), std::size_t{c.first} + c.count);
        for (std::size_t i = c.first; i < end; ++i) {
            const draw::Glyph& g = list.glyphs[i];
            const Texture* t = TextureOf(g.page);
            if (!t) continue;
            Use(t->name);
            float x[4], y[4];
            place(g.x, g.y, &x[0], &y[0]);
            place(g.x + g.src.w, g.y, &x[1], &y[1]);
            place(g.x + g.src.w, g.y + g.src.h, &x[2], &y[2]);
            place(g.x, g.y + g.src.h, &x[3], &y[3]);
            const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
            Quad(x, y, g.src.x / w, g.src.y / h, (g.src.x + g.src.w) / w, (g.src.y + g.src.h) / h,
                 Premultiplied(Times(g.colour, c.colour)));
        }
    }

    void TrianglesCommand(const draw::DrawList& list, const Command& c) {
        // Plain colour, a triangle in the colour of its first vertex (lines come this way).
        Use(white_);
        const std::size_t end = std::min<std::size_t>(list.indices.size(), std::size_t{c.first} + c.count);
        for (std::size_t i = c.first; i + 2 < end; i += 3) {
            const std::uint32_t k[3] = {list.indices[i], list.indices[i + 1], list.indices[i + 2]};
            if (k[0] >= list.vertices.size() || k[1] >= list.vertices.size() || k[2] >= list.vertices.size()) continue;
            const Rgba colour = Premultiplied(list.vertices[k[0]].colour);
            for (std::uint32_t n : k) {
                const draw::Vertex& v = list.vertices[n];
                vertices_.push_back({v.x, v.y, 0.5f, 0.5f, colour.r, colour.g, colour.b, colour.a});
            }
        }
    }

    const draw::PictureTable& table_;
    GlCanvas canvas_;
    unsigned program_ = 0, buffer_ = 0, vao_ = 0, white_ = 0;
    unsigned bound_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<std::uint8_t> scratch_;
    std::unordered_map<draw::PictureId, Texture> textures_;
    int drawCalls_ = 0;
    std::vector<std::string> missingAssets_;
};

}  // namespace

std::unique_ptr<WebScreen> MakeWebGlScreen(const draw::PictureTable& pictures) {
    return std::make_unique<WebGlScreen>(pictures);
}

}  // namespace slots::web
