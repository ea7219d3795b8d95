/*
 * Turns a draw list into WebGL2 draw calls on one canvas. Open builds the context, the shader
 * program, the vertex buffer and a white texel; Execute then walks the commands in order, and the
 * command methods append triangles to one shared vertex batch. TextureOf finds or uploads a
 * picture's texture, Use makes it current, and Flush sends the batch to the GPU. The batch carries
 * no texture or scissor of its own, so it has to be flushed before either changes, and bound_ has
 * to follow the texture binding for Use to notice a change. Without a successful Open, Execute and
 * PixelAt do no GL work.
 */
#include "app/web/webgl_executor.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Uploads the page's decoded copy of an asset (assets.js) into a texture; 0 when the page does
// not have it yet. Straight alpha, rows from the top, as the draw list means them.
EM_JS(int, slots_gl_upload_asset, (unsigned texture, const char* path, int* size), {
    const bitmap = window.Slots && Slots.assets ? Slots.assets.picture(UTF8ToString(path)) : null;
    if (!bitmap) return 0;
    GLctx.bindTexture(GLctx.TEXTURE_2D, GL.textures[texture]);
    GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, GLctx.RGBA, GLctx.UNSIGNED_BYTE, bitmap);
    HEAP32[size >> 2] = bitmap.width;
    HEAP32[(size >> 2) + 1] = bitmap.height;
    return 1;
});

namespace slots::web {

using draw::Command;
using draw::CommandType;
using draw::Rgba;

namespace {

constexpr float kLogicalWidth = 1280, kLogicalHeight = 720;
constexpr double kPi = 3.14159265358979323846;

// Maps logical pixels to clip space whatever the canvas size: x 0, 640 and 1280 become -1, 0 and
// 1, while y 0 becomes 1 and 720 becomes -1, since GL's y axis points up.
const char* kVertexShader = R"(#version 300 es
uniform vec2 viewport;  // the logical surface's size
in vec2 position;       // logical pixels, y down
in vec2 uv;
in vec4 colour;
out vec2 vUv;
out vec4 vColour;
void main() {
    vUv = uv;
    vColour = colour;
    gl_Position = vec4(position.x / viewport.x * 2.0 - 1.0, 1.0 - position.y / viewport.y * 2.0, 0.0, 1.0);
}
)";

// The colour leaves with straight alpha, which the blend function set in Open relies on. With the
// white texel bound the product is just the vertex colour, so one program serves pictures and
// plain fills alike.
const char* kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D picture;
in vec2 vUv;
in vec4 vColour;
out vec4 outColour;
void main() { outColour = texture(picture, vUv) * vColour; }
)";

// GL raises no error for a bad shader source, so the status is asked for and the driver's message
// goes to the log. The caller owns the returned shader.
unsigned Compile(unsigned kind, const char* source) {
    const unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "slots: a shader does not compile: %s\n", log);
    }
    return s;
}

// Leaves the texture bound, so that callers can upload into it at once, but does not touch bound_.
// The minifying filter must be one without mipmaps: only level 0 is ever uploaded, and GL's
// default filter would make such a texture incomplete. Clamping keeps the filter from blending in
// texels of the opposite edge.
void SetUpTexture(unsigned name) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Colour of a glyph or vertex times the command's colour, channel by channel.
Rgba Times(Rgba a, Rgba b) {
    // Adding 127 rounds to the nearest value: 200 * 100 gives 20127 / 255 = 78. A factor of 255
    // leaves the other channel unchanged, and 255 * 255 gives 255, so the result fits a byte.
    auto m = [](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>((x * y + 127) / 255); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

}  // namespace

// GL names belong to a context, so this one is made current before anything is deleted and
// destroyed last. With no context nothing was created.
WebGlExecutor::~WebGlExecutor() {
    if (!context_) return;
    emscripten_webgl_make_context_current(context_);
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
    emscripten_webgl_destroy_context(context_);
}

bool WebGlExecutor::Open(const std::string& canvas) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;  // the page behind never shows through
    attrs.depth = false;
    attrs.stencil = false;
    attrs.antialias = false;
    attrs.premultipliedAlpha = false;
    attrs.preserveDrawingBuffer = false;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_LOW_POWER;
    const auto ctx = emscripten_webgl_create_context(canvas.c_str(), &attrs);
    // Failure comes back as zero or a negative result code, so context_ stays 0 and the other
    // methods keep treating the executor as closed.
    if (ctx <= 0) {
        std::fprintf(stderr, "slots: no WebGL2 on %s (%d)\n", canvas.c_str(), static_cast<int>(ctx));
        return false;
    }
    context_ = static_cast<int>(ctx);
    emscripten_webgl_make_context_current(ctx);

    program_ = glCreateProgram();
    const unsigned vs = Compile(GL_VERTEX_SHADER, kVertexShader), fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Locations take effect only when the program is linked, so they are bound before that. They
    // must match the indices of the vertex attribute pointers set below.
    glBindAttribLocation(program_, 0, "position");
    glBindAttribLocation(program_, 1, "uv");
    glBindAttribLocation(program_, 2, "colour");
    glLinkProgram(program_);
    // An attached shader is only marked for deletion; it lives until the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    glUseProgram(program_);
    viewportUniform_ = glGetUniformLocation(program_, "viewport");
    // A uniform is set on the program in use, hence glUseProgram first. The program keeps the
    // value, so Execute need not set it again.
    glUniform2f(viewportUniform_, kLogicalWidth, kLogicalHeight);

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // Each pointer call records the buffer bound at that moment in the vertex array, so buffer_
    // has to be bound first. Execute then only binds the vertex array to restore the layout.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    // Normalised: bytes 0 to 255 reach the shader as 0.0 to 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));

    // Untextured commands sample one white texel.
    glGenTextures(1, &white_);
    SetUpTexture(white_);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

    // Source-over with straight alpha; the canvas's own alpha stays opaque.
    glEnable(GL_BLEND);
    // Colour 200 at alpha 128 over 100 gives about 150. The separate alpha factors, zero and one,
    // keep the 1 that the clear wrote.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
}

// Id 0 and unknown ids give nullptr. Pictures in memory are checked against their version on each
// call, while an asset's texture is reused for as long as it is in the map. An upload changes the
// GL binding, so both upload paths flush first and then set bound_ themselves.
const WebGlExecutor::Texture* WebGlExecutor::TextureOf(draw::PictureId id, const FindPicture& find) {
    const draw::PictureEntry* e = id ? find(id) : nullptr;
    if (!e) return nullptr;
    auto it = textures_.find(id);
    if (e->inMemory) {
        // Holds the pixels alive during the upload. Once their owner has dropped them the picture
        // counts as missing, even if a texture of it is still in the map.
        auto pixels = e->pixels.lock();
        if (!pixels || pixels->empty()) return nullptr;
        if (it != textures_.end() && it->second.version == e->version) return &it->second;
        // What is batched was meant for the texture bound now: drawn before another is bound.
        Flush();
        if (it == textures_.end()) {
            Texture t;
            glGenTextures(1, &t.name);
            SetUpTexture(t.name);
            it = textures_.emplace(id, t).first;
        }
        glBindTexture(GL_TEXTURE_2D, it->second.name);
        bound_ = it->second.name;
        // Specifies the whole image anew, so the picture may have changed size since its last
        // version.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels->width, pixels->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels->rgba.data());
        it->second.width = pixels->width;
        it->second.height = pixels->height;
        it->second.version = e->version;
        return &it->second;
    }
    if (it != textures_.end()) return &it->second;
    // An asset: uploaded once, when the page has decoded it.
    Flush();
    Texture t;
    glGenTextures(1, &t.name);
    SetUpTexture(t.name);
    int size[2] = {0, 0};
    if (!slots_gl_upload_asset(t.name, e->path.c_str(), size)) {
        // An asset drawn several times in a frame is listed once.
        if (std::find(missingAssets_.begin(), missingAssets_.end(), e->path) == missingAssets_.end())
            missingAssets_.push_back(e->path);
        // Deleting a bound texture resets GL's binding to 0, and bound_ follows, so the next Use
        // binds again. Nothing enters the map, so the next draw of this asset tries again.
        glDeleteTextures(1, &t.name);
        bound_ = 0;
        return nullptr;
    }
    bound_ = t.name;
    t.width = size[0];
    t.height = size[1];
    // Later insertions do not move the map's elements, so the pointer holds until the entry is
    // erased, which Execute does only before it runs the commands.
    return &textures_.emplace(id, t).first->second;
}

void WebGlExecutor::Use(unsigned texture) {
    if (texture == bound_) return;
    // The batched vertices belong to the old texture and must be drawn while it is still bound.
    Flush();
    glBindTexture(GL_TEXTURE_2D, texture);
    bound_ = texture;
}

// Draws with the texture and scissor current at the moment of the call. An empty batch costs
// nothing and does not count as a draw call.
void WebGlExecutor::Flush() {
    if (vertices_.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    ++drawCalls_;
    vertices_.clear();
}

// Corners in order top-left, top-right, bottom-right, bottom-left.
void WebGlExecutor::Quad(const float (&x)[4], const float (&y)[4], float u0, float v0, float u1, float v1, Rgba c) {
    const Vertex tl{x[0], y[0], u0, v0, c.r, c.g, c.b, c.a};
    const Vertex tr{x[1], y[1], u1, v0, c.r, c.g, c.b, c.a};
    const Vertex br{x[2], y[2], u1, v1, c.r, c.g, c.b, c.a};
    const Vertex bl{x[3], y[3], u0, v1, c.r, c.g, c.b, c.a};
    // Two triangles sharing the diagonal from top-left to bottom-right. Culling is never enabled,
    // so mirrored corners still draw.
    vertices_.insert(vertices_.end(), {tl, tr, br, tl, br, bl});
}

void WebGlExecutor::FillRect(draw::Rect r, Rgba c) {
    Use(white_);
    const float x[4] = {r.x, r.x + r.w, r.x + r.w, r.x}, y[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
    // All corners sample the centre of the white texel, so only the colour shows.
    Quad(x, y, 0.5f, 0.5f, 0.5f, 0.5f, c);
}

void WebGlExecutor::Clip(const Command& c) {
    // The scissor applies when triangles are drawn, not when they are batched, so earlier commands
    // go out under the old clip.
    Flush();
    if (c.flags & draw::kUnclipped) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // Whole logical pixels, rounded outwards, then onto the canvas (its rows from the bottom).
    const float sx = static_cast<float>(width_) / kLogicalWidth, sy = static_cast<float>(height_) / kLogicalHeight;
    // On a 1920 x 1080 canvas, y 10.4 with height 20.2 spans logical rows 10 to 31, which become
    // canvas rows 15 to 47. Edges are rounded rather than sizes, so clips that share a logical
    // edge also share a canvas edge.
    const float x0 = std::floor(c.dst.x), y0 = std::floor(c.dst.y);
    const float x1 = std::ceil(c.dst.x + c.dst.w), y1 = std::ceil(c.dst.y + c.dst.h);
    const int left = static_cast<int>(std::lround(x0 * sx)), right = static_cast<int>(std::lround(x1 * sx));
    const int top = static_cast<int>(std::lround(y0 * sy)), bottom = static_cast<int>(std::lround(y1 * sy));
    glEnable(GL_SCISSOR_TEST);
    // In the same example the scissor starts at 1080 - 47 = 1033 and is 32 high. A negative size
    // would be a GL error that leaves the old scissor in place, hence the floor of zero.
    glScissor(left, height_ - bottom, std::max(0, right - left), std::max(0, bottom - top));
}

void WebGlExecutor::PictureCommand(const Command& c, const FindPicture& find) {
    const Texture* t = TextureOf(c.picture, find);
    if (!t) {
        ++missing_;
        return;
    }
    Use(t->name);
    float x[4] = {c.dst.x, c.dst.x + c.dst.w, c.dst.x + c.dst.w, c.dst.x};
    float y[4] = {c.dst.y, c.dst.y, c.dst.y + c.dst.h, c.dst.y + c.dst.h};
    if (c.angle != 0) {
        const double a = c.angle * kPi / 180.0;  // clockwise on a surface whose y points down
        const float cs = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
        for (int i = 0; i < 4; ++i) {
            // At 90 degrees a corner 10 to the right of the pivot lands 10 below it.
            const float dx = x[i] - c.pivot.x, dy = y[i] - c.pivot.y;
            x[i] = c.pivot.x + dx * cs - dy * sn;
            y[i] = c.pivot.y + dx * sn + dy * cs;
        }
    }
    // Source rectangles are in the picture's pixels: in a texture 256 wide, x 64 with width 128
    // becomes u 0.25 to 0.75.
    const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    float v0 = c.src.y / h, v1 = (c.src.y + c.src.h) / h;
    if (c.flags & draw::kFlipVertical) std::swap(v0, v1);
    Quad(x, y, c.src.x / w, v0, (c.src.x + c.src.w) / w, v1, c.colour);
}

void WebGlExecutor::TextCommand(const draw::DrawList& list, const Command& c, const FindPicture& find) {
    const double a = c.angle * kPi / 180.0;
    const float cs = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
    const auto place = [&](float rx, float ry, float* sx, float* sy) {
        // Glyph positions are relative to the pivot: scaled first, then turned, then moved to it.
        const float dx = rx * c.scale.x, dy = ry * c.scale.y;
        *sx = c.pivot.x + dx * cs - dy * sn;
        *sy = c.pivot.y + dx * sn + dy * cs;
    };
    // A run reaching past the list's glyphs is cut short, and one starting past them draws
    // nothing.
    const std::size_t end = std::min<std::size_t>(list.glyphs.size(), std::size_t{c.first} + c.count);
    for (std::size_t i = c.first; i < end; ++i) {
        const draw::Glyph& g = list.glyphs[i];
        const Texture* t = TextureOf(g.page, find);
        if (!t) {
            ++missing_;
            // Only this glyph is skipped; others in the run may lie on a page that is ready.
            continue;
        }
        Use(t->name);
        float x[4], y[4];
        place(g.x, g.y, &x[0], &y[0]);
        place(g.x + g.src.w, g.y, &x[1], &y[1]);
        place(g.x + g.src.w, g.y + g.src.h, &x[2], &y[2]);
        place(g.x, g.y + g.src.h, &x[3], &y[3]);
        const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
        Quad(x, y, g.src.x / w, g.src.y / h, (g.src.x + g.src.w) / w, (g.src.y + g.src.h) / h, Times(g.colour, c.colour));
    }
}

void WebGlExecutor::TrianglesCommand(const draw::DrawList& list, const Command& c) {
    // Plain colour, a triangle in the colour of its first vertex (lines come this way).
    Use(white_);
    const std::size_t end = std::min<std::size_t>(list.indices.size(), std::size_t{c.first} + c.count);
    // Leftover indices that do not make a whole triangle are ignored: with 7 indices from 0, those
    // at 0 to 5 are drawn and the last is dropped.
    for (std::size_t i = c.first; i + 2 < end; i += 3) {
        const std::uint32_t k[3] = {list.indices[i], list.indices[i + 1], list.indices[i + 2]};
        if (k[0] >= list.vertices.size() || k[1] >= list.vertices.size() || k[2] >= list.vertices.size()) continue;
        const Rgba colour = list.vertices[k[0]].colour;
        for (std::uint32_t n : k) {
            const draw::Vertex& v = list.vertices[n];
            vertices_.push_back({v.x, v.y, 0.5f, 0.5f, colour.r, colour.g, colour.b, colour.a});
        }
    }
}

void WebGlExecutor::Execute(const draw::DrawList& list, const FindPicture& find,
                            const std::vector<draw::PictureId>& released) {
    if (!context_) return;
    emscripten_webgl_make_context_current(context_);
    drawCalls_ = 0;
    missing_ = 0;
    missingAssets_.clear();
    for (draw::PictureId id : released) {
        auto it = textures_.find(id);
        if (it == textures_.end()) continue;
        // GL may hand a deleted name out again, and a stale bound_ would then make Use skip a bind
        // it needs.
        if (bound_ == it->second.name) bound_ = 0;
        glDeleteTextures(1, &it->second.name);
        textures_.erase(it);
    }
    // Read again each frame, so a resized canvas is picked up; Clip and PixelAt work from these
    // sizes.
    emscripten_webgl_get_drawing_buffer_size(context_, &width_, &height_);
    glViewport(0, 0, width_, height_);
    // A scissor would also limit the clear.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // No texture has the name 0, so the first Use of the frame binds whatever GL had bound before.
    bound_ = 0;
    for (const Command& c : list.commands) {
        switch (c.type) {
            case CommandType::Clip: Clip(c); break;
            case CommandType::Picture: PictureCommand(c, find); break;
            case CommandType::Fill: FillRect(c.dst, c.colour); break;
            case CommandType::Outline: {
                const draw::Rect r = c.dst;
                // Too thin for an inside: the edges would meet or overlap, so the rectangle is
                // filled once.
                if (r.w <= 2 || r.h <= 2) {
                    FillRect(r, c.colour);
                    break;
                }
                FillRect({r.x, r.y, r.w, 1}, c.colour);
                FillRect({r.x, r.y + r.h - 1, r.w, 1}, c.colour);
                // The sides leave out the corner rows that the top and bottom edges cover, so a
                // translucent colour is not blended twice there. In an outline 6 high they are 4
                // high.
                FillRect({r.x, r.y + 1, 1, r.h - 2}, c.colour);
                FillRect({r.x + r.w - 1, r.y + 1, 1, r.h - 2}, c.colour);
                break;
            }
            case CommandType::Triangles: TrianglesCommand(list, c); break;
            case CommandType::Text: TextCommand(list, c, find); break;
        }
    }
    Flush();
    glDisable(GL_SCISSOR_TEST);  // every frame ends unclipped
}

// Gives zeros when there is no context or no frame has set the size yet. Points outside the
// surface read the nearest edge pixel.
std::array<std::uint8_t, 4> WebGlExecutor::PixelAt(float x, float y) const {
    std::array<std::uint8_t, 4> p{};
    if (!context_ || width_ <= 0 || height_ <= 0) return p;
    emscripten_webgl_make_context_current(context_);
    const int px = std::clamp(static_cast<int>(x * static_cast<float>(width_) / kLogicalWidth), 0, width_ - 1);
    const int py = std::clamp(static_cast<int>(y * static_cast<float>(height_) / kLogicalHeight), 0, height_ - 1);
    // GL counts rows from the bottom: on a canvas 1080 high, logical y 0 reads row 1079.
    glReadPixels(px, height_ - 1 - py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

}  // namespace slots::web
