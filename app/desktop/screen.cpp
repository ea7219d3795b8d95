/*
 * Puts a draw list, laid out in logical coordinates, into an SDL window, either by rasterising it
 * on the CPU or by handing it to an SDL renderer. Both ways fit the logical screen into the window
 * through Viewport, which also converts points between window and logical coordinates. The
 * software screen redraws just the areas that differ from the list shown before, so its target has
 * to keep its pixels between frames. The renderer screen clears and redraws everything, and
 * instead keeps a texture per picture, refreshed when the picture's version changes. EndFrame
 * belongs between two calls of Show, as it drops textures that a frame in progress may still use.
 */
#include "app/desktop/screen.h"


#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "draw/raster.h"
#include "draw/view.h"

namespace slots::desktop {

using draw::kLogicalHeight;
using draw::kLogicalWidth;

namespace {

// Draw commands carry angles in degrees. SDL_RenderCopyExF takes them as they are, while corners
// turned by hand need radians.
constexpr float kDegToRad = 0.0174532925f;

// Multiplies two values in 0..255 as fractions of 255, rounded to nearest. 255 leaves the other
// value unchanged, and 128 by 128 gives (16384 + 127) / 255 = 64.
std::uint8_t Mul8(std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>((x * y + 127) / 255); }

// The window's pixels as RGBA, opaque.
platform::Picture ReadSurface(SDL_Surface* s) {
    // The picture's rows are tightly packed, hence the target pitch of w * 4, whatever pitch the
    // surface has.
    platform::Picture p(s->w, s->h);
    SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32, p.rgba.data(), s->w * 4);
    // RGBA32 names the byte order, so every fourth byte is alpha. It is overwritten because a
    // window format may have no meaningful alpha.
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

}  // namespace

// The largest centred rectangle with the logical aspect ratio. The smaller of the two ratios wins,
// so nothing is cut off: a window twice the logical width at the logical height gets scale 1 and a
// bar of half the logical width on either side.
SDL_Rect Screen::Viewport() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    // A window without an area would give an empty rectangle, and WindowToSurface divides by its
    // width and height.
    if (w <= 0 || h <= 0) return {0, 0, kLogicalWidth, kLogicalHeight};
    const double scale = std::min(static_cast<double>(w) / kLogicalWidth, static_cast<double>(h) / kLogicalHeight);
    const int vw = static_cast<int>(std::lround(kLogicalWidth * scale)), vh = static_cast<int>(std::lround(kLogicalHeight * scale));
    return {(w - vw) / 2, (h - vh) / 2, vw, vh};
}

// Takes window pixels and does not clamp: a point in the left or top bar comes out negative, one
// in the right or bottom bar beyond the logical size.
platform::Vec2 Screen::WindowToSurface(int x, int y) const {
    const SDL_Rect v = Viewport();
    return {static_cast<float>(x - v.x) * kLogicalWidth / static_cast<float>(v.w),
            static_cast<float>(y - v.y) * kLogicalHeight / static_cast<float>(v.h)};
}

// The inverse of WindowToSurface, up to rounding to whole pixels.
SDL_Point Screen::SurfaceToWindow(platform::Vec2 p) const {
    const SDL_Rect v = Viewport();
    return {v.x + static_cast<int>(std::lround(p.x * static_cast<float>(v.w) / kLogicalWidth)),
            v.y + static_cast<int>(std::lround(p.y * static_cast<float>(v.h) / kLogicalHeight))};
}

// ---- software ----------------------------------------------------------------------------------

namespace {

// Draws with the CPU into the window's own surface when its size and format allow it, otherwise
// into a buffer of the logical size that is then stretched. Either way the target still holds the
// previous frame, which is what makes redrawing only the damaged rectangles possible.
class SoftwareScreen final : public Screen {
public:
    // store_ must stay declared before raster_, which is constructed from it.
    SoftwareScreen(SDL_Window* window, const draw::PictureTable& pictures, draw::PictureStore::AssetLoader load)
        : Screen(window), table_(pictures), store_(pictures, std::move(load)), raster_(store_) {}
    // Only the buffer is freed here; the window's surface belongs to SDL.
    ~SoftwareScreen() override {
        if (buffer_) SDL_FreeSurface(buffer_);
    }

    void Show(const draw::DrawList& list) override {
        // Asked for on every frame, because SDL replaces the surface when the window is resized
        // and the old pointer is then no longer valid.
        SDL_Surface* window = SDL_GetWindowSurface(window_);
        if (!window) return;
        const Uint32 format = window->format->format;
        // A window of the logical size in 32-bit pixels is drawn into directly.
        const bool direct = window->w == kLogicalWidth && window->h == kLogicalHeight &&
                            (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888);
        // A changed surface or a switch of target means the pixels there are not the last frame's,
        // so the damage must start afresh. The size is compared as well as the pointer, since a
        // new surface can be allocated at the old one's address.
        if (window != surface_ || window->w != width_ || window->h != height_ || direct != direct_) {
            surface_ = window;
            width_ = window->w;
            height_ = window->h;
            direct_ = direct;
            damage_.Invalidate();
        }
        draw::Surface target;
        if (direct) {
            // The pitch is in bytes and the target's row step in 32-bit pixels, hence the division
            // by 4.
            target = {static_cast<std::uint32_t*>(window->pixels), kLogicalWidth, kLogicalHeight, window->pitch / 4};
        } else {
            // Created on first need and kept through later resizes, since its size does not depend
            // on the window's. Its contents must survive between frames for partial redrawing.
            if (!buffer_) buffer_ = SDL_CreateRGBSurfaceWithFormat(0, kLogicalWidth, kLogicalHeight, 32, SDL_PIXELFORMAT_RGB888);
            if (!buffer_) return;
            target = {static_cast<std::uint32_t*>(buffer_->pixels), kLogicalWidth, kLogicalHeight, buffer_->pitch / 4};
        }
        // The rectangles are in logical pixels. In the direct case these are also window pixels,
        // so the same list serves for updating the window below.
        const auto& rects = damage_.Compare(list, table_, {0, 0, kLogicalWidth, kLogicalHeight});
        raster_.Draw(list, target, rects.data(), rects.size());
        if (direct) {
            // Nothing changed, so the window already shows this frame. The stretched path has no
            // such shortcut and fills the window each time.
            if (rects.empty()) return;
            updates_.clear();
            for (const draw::PixelRect& r : rects) updates_.push_back({r.x, r.y, r.w, r.h});
            SDL_UpdateWindowSurfaceRects(window_, updates_.data(), static_cast<int>(updates_.size()));
            return;
        }
        // Another size: the frame is stretched into the window, bars around it.
        SDL_Rect v = Viewport();
        // The whole window is blackened before the frame goes over it, so no old pixels remain in
        // the bars.
        SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
        // SDL_SoftStretchLinear needs both surfaces in the same format, and the buffer is RGB888.
        // For other window formats SDL_BlitScaled converts while it scales.
        if (format == SDL_PIXELFORMAT_RGB888) SDL_SoftStretchLinear(buffer_, nullptr, window, &v);
        else SDL_BlitScaled(buffer_, nullptr, window, &v);
        SDL_UpdateWindowSurface(window_);
    }

    // The result has the window's size, bars included, not the logical size. It is an empty
    // picture when there is no window surface.
    platform::Picture Capture() override {
        SDL_Surface* window = SDL_GetWindowSurface(window_);
        return window ? ReadSurface(window) : platform::Picture{};
    }
    void Invalidate() override { damage_.Invalidate(); }
    std::string name() const override { return "software"; }
    void EndFrame() override { store_.EndFrame(); }
    std::uint64_t picturesDecoded() const override { return store_.decoded(); }

private:
    // Held by reference, so the table has to outlive the screen.
    const draw::PictureTable& table_;
    draw::PictureStore store_;
    draw::Rasterizer raster_;
    draw::DamageTracker damage_;
    // The window surface of the last Show, kept for comparison and not owned. Together with the
    // size and direct_ it tells when the damage must be reset.
    SDL_Surface* surface_ = nullptr;
    SDL_Surface* buffer_ = nullptr;
    int width_ = 0, height_ = 0;
    bool direct_ = false;
    std::vector<SDL_Rect> updates_;
};

// ---- an SDL renderer ---------------------------------------------------------------------------

class RendererScreen final : public Screen {
public:
    // Takes over the renderer, which the destructor destroys. The blend mode is tried on a
    // one-pixel texture, as support shows only when SDL_SetTextureBlendMode is called. The answer
    // must be known before the first real texture is made, since it decides both its blend mode
    // and the form of its pixels.
    RendererScreen(SDL_Window* window, SDL_Renderer* renderer, const draw::PictureTable& pictures,
                   draw::PictureStore::AssetLoader load)
        : Screen(window), renderer_(renderer), table_(pictures), store_(pictures, std::move(load)) {
        // Our pixels carry premultiplied alpha; a renderer that cannot blend them so (SDL's own
        // software one) is given straight alpha instead.
        premultiplied_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                                    SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        if (SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
            straight_ = SDL_SetTextureBlendMode(probe, premultiplied_) != 0;
            SDL_DestroyTexture(probe);
        }
    }
    // The textures go first: they belong to the renderer and cannot be used once it is destroyed.
    ~RendererScreen() override {
        for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
        SDL_DestroyRenderer(renderer_);
    }

    void Show(const draw::DrawList& list) override {
        // Viewport, scale and clip persist in the renderer from one frame to the next. A clip left
        // by the last frame would otherwise crop this one until its first Clip command.
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetScale(renderer_, 1, 1);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const SDL_Rect v = Viewport();
        // The viewport is set while the scale is still 1, because SDL multiplies the rectangle by
        // the current scale. From here on the commands' logical coordinates can be used unchanged.
        SDL_RenderSetViewport(renderer_, &v);
        SDL_RenderSetScale(renderer_, static_cast<float>(v.w) / kLogicalWidth, static_cast<float>(v.h) / kLogicalHeight);
        // Later commands paint over earlier ones, so waiting quads must be issued before anything
        // drawn directly, and before a clip change that would otherwise apply to them. With
        // straight alpha, pictures are drawn directly too and end a batch of glyphs.
        for (const draw::Command& c : list.commands) {
            // Neighbouring pictures and glyphs of one texture go to the GPU as one batch of
            // triangles; anything else ends the batch.
            if (c.type != draw::CommandType::Text && !(c.type == draw::CommandType::Picture && !straight_)) Flush();
            switch (c.type) {
                case draw::CommandType::Clip:
                    if (c.flags & draw::kUnclipped) {
                        SDL_RenderSetClipRect(renderer_, nullptr);
                    } else {
                        // Rounded outwards, so that partly covered pixels stay visible: x = 10.4
                        // with w = 5.2 ends at 15.6 and gives the range 10 to 16, a width of 6.
                        const int x0 = static_cast<int>(std::floor(c.dst.x)), y0 = static_cast<int>(std::floor(c.dst.y));
                        const SDL_Rect r{x0, y0, static_cast<int>(std::ceil(c.dst.x + c.dst.w)) - x0,
                                         static_cast<int>(std::ceil(c.dst.y + c.dst.h)) - y0};
                        SDL_RenderSetClipRect(renderer_, &r);
                    }
                    break;
                case draw::CommandType::Picture: DrawPicture(c); break;
                case draw::CommandType::Fill:
                case draw::CommandType::Outline: {
                    // Fills and outlines carry straight alpha in their colour, so the ordinary
                    // blend mode suits them whichever form the textures use.
                    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                    SDL_SetRenderDrawColor(renderer_, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
                    const SDL_FRect r{c.dst.x, c.dst.y, c.dst.w, c.dst.h};
                    if (c.type == draw::CommandType::Fill) SDL_RenderFillRectF(renderer_, &r);
                    else SDL_RenderDrawRectF(renderer_, &r);
                    break;
                }
                case draw::CommandType::Triangles: DrawTriangles(list, c); break;
                case draw::CommandType::Text: DrawText(list, c); break;
            }
        }
        // The last batch has no following command to end it. This also leaves batch_ null, so no
        // pointer into textures_ outlives the frame.
        Flush();
        SDL_RenderPresent(renderer_);
    }

    platform::Picture Capture() override {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        platform::Picture p(w, h);
        // Without a rectangle SDL_RenderReadPixels reads the current viewport, which Show leaves
        // without the bars. The state need not be restored, because Show sets its own each time.
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetScale(renderer_, 1, 1);
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, p.rgba.data(), w * 4);
        for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
        return p;
    }
    void SetVSync(bool on) override { SDL_RenderSetVSync(renderer_, on ? 1 : 0); }
    std::string name() const override {
        SDL_RendererInfo info{};
        return SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "renderer";
    }
    std::uint64_t picturesDecoded() const override { return store_.decoded(); }
    void EndFrame() override {
        // Textures follow the table's list of released pictures. An id that was never drawn has no
        // texture here and is passed over.
        for (draw::PictureId id : table_.released())
            if (auto it = textures_.find(id); it != textures_.end()) {
                SDL_DestroyTexture(it->second.texture);
                textures_.erase(it);
            }
        store_.EndFrame();
    }

private:
    // A picture's copy in the renderer: version is that of the pixels last uploaded, and the size
    // is the one the texture was created with.
    struct Texture {
        SDL_Texture* texture = nullptr;
        std::uint32_t version = 0;
        int width = 0, height = 0;
    };

    // Returns the picture's texture, brought up to date, or null when the store has no pixels for
    // it or SDL cannot create the texture. The pointer stays valid while other pictures are added,
    // since an unordered_map does not move its elements; batch_ and DrawText rely on that.
    Texture* TextureOf(draw::PictureId id) {
        const draw::Pixels* pixels = store_.Get(id);
        if (!pixels) return nullptr;
        auto [it, fresh] = textures_.try_emplace(id);
        Texture& t = it->second;
        if (!fresh && t.texture && t.version == pixels->version) return &t;
        // An SDL texture cannot be resized, so a change of size means creating a new one below.
        if (t.texture && (t.width != pixels->width || t.height != pixels->height)) {
            SDL_DestroyTexture(t.texture);
            t.texture = nullptr;
        }
        // The entry describes a single changed rectangle, which is enough only for a texture
        // exactly one version behind. At version 4 with pixels at 5, the rectangle is uploaded;
        // with pixels at 6, the whole picture is.
        const draw::PictureEntry* entry = table_.Find(id);
        if (t.texture && entry && t.version + 1 == pixels->version && entry->changedW > 0 && entry->changedH > 0) {
            // One change behind (a glyph page that gained glyphs): only what changed goes up.
            const SDL_Rect r{entry->changedX, entry->changedY, entry->changedW, entry->changedH};
            Upload(t.texture, *pixels, &r);
            t.version = pixels->version;
            return &t;
        }
        if (!t.texture) {
            // On failure the map entry stays with a null texture, so the next use tries again.
            t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, pixels->width, pixels->height);
            if (!t.texture) return nullptr;
            SDL_SetTextureBlendMode(t.texture, straight_ ? SDL_BLENDMODE_BLEND : premultiplied_);
            SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
            t.width = pixels->width;
            t.height = pixels->height;
        }
        const SDL_Rect all{0, 0, pixels->width, pixels->height};
        Upload(t.texture, *pixels, &all);
        t.version = pixels->version;
        return &t;
    }

    // The rectangle r of the pixels into the texture, in the alpha the renderer blends.
    void Upload(SDL_Texture* texture, const draw::Pixels& pixels, const SDL_Rect* r) {
        // Points at the rectangle's top left pixel. Rows are then stepped by the full picture
        // width, not by the rectangle's.
        const std::uint32_t* first =
            &pixels.argb[static_cast<std::size_t>(r->y) * static_cast<std::size_t>(pixels.width) + static_cast<std::size_t>(r->x)];
        if (!straight_) {
            SDL_UpdateTexture(texture, r, first, pixels.width * 4);
            return;
        }
        // The converted pixels are packed to the rectangle's width, so their pitch differs from
        // that of the source.
        straightPixels_.resize(static_cast<std::size_t>(r->w) * static_cast<std::size_t>(r->h));
        for (int y = 0; y < r->h; ++y)
            for (int x = 0; x < r->w; ++x) {
                const std::uint32_t p = first[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width) + static_cast<std::size_t>(x)];
                const std::uint32_t a = p >> 24;
                // Divides the alpha back out, rounded: 64 at alpha 128 becomes (64 * 255 + 64) /
                // 128 = 128. Alpha 0 gives 0 and avoids a division by zero, and the cap keeps a
                // channel from spilling into its neighbour.
                auto straight = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
                straightPixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(r->w) + static_cast<std::size_t>(x)] =
                    a << 24 | straight((p >> 16) & 0xff) << 16 | straight((p >> 8) & 0xff) << 8 | straight(p & 0xff);
            }
        SDL_UpdateTexture(texture, r, straightPixels_.data(), r->w * 4);
    }

    // The batch so far goes to the renderer.
    void Flush() {
        // Without an index array, each three vertices form a triangle, and AddQuad adds six at a
        // time. Calling this with nothing waiting has no effect.
        if (batch_ && !batchVertices_.empty())
            SDL_RenderGeometry(renderer_, batch_->texture, batchVertices_.data(), static_cast<int>(batchVertices_.size()), nullptr, 0);
        batchVertices_.clear();
        batch_ = nullptr;
    }
    // A textured quad for the batch: the part src of the texture over the corners (top left, top
    // right, bottom left, bottom right), in one colour.
    void AddQuad(Texture* t, const SDL_FPoint (&corners)[4], const draw::Rect& src, SDL_Color colour) {
        // One SDL_RenderGeometry call takes a single texture, so another texture starts a new
        // batch.
        if (t != batch_) {
            Flush();
            batch_ = t;
        }
        const float pw = static_cast<float>(t->width), ph = static_cast<float>(t->height);
        SDL_Vertex quad[4];
        // Bit 0 of k selects the right side and bit 1 the bottom. Texture coordinates are
        // fractions of the texture's size, hence the divisions.
        for (int k = 0; k < 4; ++k) {
            quad[k].position = corners[k];
            quad[k].color = colour;
            quad[k].tex_coord = {(src.x + (k & 1 ? src.w : 0)) / pw, (src.y + (k & 2 ? src.h : 0)) / ph};
        }
        // Two triangles sharing the diagonal from top right to bottom left: 0, 1, 2 and 1, 3, 2.
        for (int k : {0, 1, 2, 1, 3, 2}) batchVertices_.push_back(quad[k]);
    }

    void DrawPicture(const draw::Command& c) {
        Texture* t = TextureOf(c.picture);
        if (!t || c.colour.a == 0) return;
        if (!straight_) {
            // Corners are turned about the pivot. With y pointing down, a positive angle turns
            // clockwise, as in SDL_RenderCopyExF: at 90 degrees a point 10 to the right of the
            // pivot lands 10 below it.
            const float cosA = std::cos(c.angle * kDegToRad), sinA = std::sin(c.angle * kDegToRad);
            const bool flip = (c.flags & draw::kFlipVertical) != 0;
            SDL_FPoint corners[4];
            for (int k = 0; k < 4; ++k) {
                const float x = (k & 1 ? c.dst.x + c.dst.w : c.dst.x) - c.pivot.x;
                const float y = ((k & 2) != flip ? c.dst.y + c.dst.h : c.dst.y) - c.pivot.y;
                corners[k] = {c.pivot.x + x * cosA - y * sinA, c.pivot.y + x * sinA + y * cosA};
            }
            // The vertex colour multiplies premultiplied texels, so it must be premultiplied as
            // well: white at alpha 128 is passed as 128, 128, 128, 128.
            AddQuad(t, corners, c.src,
                    {Mul8(c.colour.r, c.colour.a), Mul8(c.colour.g, c.colour.a), Mul8(c.colour.b, c.colour.a), c.colour.a});
            return;
        }
        if (straight_) SDL_SetTextureColorMod(t->texture, c.colour.r, c.colour.g, c.colour.b);
        else SDL_SetTextureColorMod(t->texture, Mul8(c.colour.r, c.colour.a), Mul8(c.colour.g, c.colour.a), Mul8(c.colour.b, c.colour.a));
        SDL_SetTextureAlphaMod(t->texture, c.colour.a);
        // SDL's copy calls take whole source pixels: the position is truncated and the size
        // rounded, so x = 3.7 becomes 3 and w = 10.6 becomes 11.
        const SDL_Rect src{static_cast<int>(c.src.x), static_cast<int>(c.src.y), static_cast<int>(std::lround(c.src.w)),
                           static_cast<int>(std::lround(c.src.h))};
        const SDL_FRect dst{c.dst.x, c.dst.y, c.dst.w, c.dst.h};
        if (c.angle == 0 && !(c.flags & draw::kFlipVertical)) {
            SDL_RenderCopyF(renderer_, t->texture, &src, &dst);
        } else {
            // SDL wants the centre relative to the destination's top left corner, while the pivot
            // is in logical coordinates: a pivot at 110 with dst.x at 100 gives 10.
            const SDL_FPoint centre{c.pivot.x - c.dst.x, c.pivot.y - c.dst.y};
            SDL_RenderCopyExF(renderer_, t->texture, &src, &dst, c.angle, &centre,
                              (c.flags & draw::kFlipVertical) ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        }
    }

    // Draws a run of the list's indices as untextured triangles. Show has already flushed, so they
    // land above the quads that came before them.
    void DrawTriangles(const draw::DrawList& list, const draw::Command& c) {
        vertices_.clear();
        for (std::uint32_t k = c.first; k < c.first + c.count && k < list.indices.size(); ++k) {
            if (list.indices[k] >= list.vertices.size()) continue;
            const draw::Vertex& v = list.vertices[list.indices[k]];
            // Every triangle in the colour of its first vertex.
            const draw::Vertex& lead = list.vertices[list.indices[k - (k - c.first) % 3]];
            vertices_.push_back({{v.x, v.y}, {lead.colour.r, lead.colour.g, lead.colour.b, lead.colour.a}, {0, 0}});
        }
        // Geometry without a texture uses the renderer's draw blend mode, which is why it is set
        // here. The vertex colours are in straight alpha.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
    }

    // Glyph positions are relative to the command's pivot: each corner is scaled, turned about
    // that point and then moved to it. Quads join the batch in both alpha forms, so a run of
    // glyphs on one page costs one draw call.
    void DrawText(const draw::DrawList& list, const draw::Command& c) {
        const float cosA = std::cos(c.angle * kDegToRad), sinA = std::sin(c.angle * kDegToRad);
        Texture* page = nullptr;
        draw::PictureId pageId = 0;
        for (std::uint32_t k = c.first; k < c.first + c.count && k < list.glyphs.size(); ++k) {
            const draw::Glyph& g = list.glyphs[k];
            // The texture is looked up only when the page changes. Page id 0 matches the starting
            // value, so such glyphs find no texture and are skipped.
            if (g.page != pageId) {
                pageId = g.page;
                page = TextureOf(g.page);
            }
            if (!page) continue;
            // Glyph and command colours are multiplied, then premultiplied unless the textures are
            // straight. With a glyph alpha of 255 and a command alpha of 128, a is 128; a channel
            // of 200 becomes 100 premultiplied and stays 200 when straight.
            const std::uint32_t a = Mul8(g.colour.a, c.colour.a), times = straight_ ? 255u : a;
            const SDL_Color colour{Mul8(Mul8(g.colour.r, c.colour.r), times), Mul8(Mul8(g.colour.g, c.colour.g), times),
                                   Mul8(Mul8(g.colour.b, c.colour.b), times), static_cast<Uint8>(a)};
            SDL_FPoint corners[4];
            for (int corner = 0; corner < 4; ++corner) {
                // The glyph's size on its page is also its unscaled size in the text: g.x = 10 and
                // a width of 8 at scale 0.5 span 5 to 9.
                const float lx = (g.x + (corner & 1 ? g.src.w : 0)) * c.scale.x, ly = (g.y + (corner & 2 ? g.src.h : 0)) * c.scale.y;
                corners[corner] = {c.pivot.x + lx * cosA - ly * sinA, c.pivot.y + lx * sinA + ly * cosA};
            }
            AddQuad(page, corners, g.src, colour);
        }
    }

    SDL_Renderer* renderer_;
    const draw::PictureTable& table_;
    draw::PictureStore store_;
    SDL_BlendMode premultiplied_;
    // Settled in the constructor and not to change afterwards, since existing textures hold pixels
    // in the form it chose.
    bool straight_ = false;
    std::vector<std::uint32_t> straightPixels_;
    std::unordered_map<draw::PictureId, Texture> textures_;
    std::vector<SDL_Vertex> vertices_;
    // The texture of the waiting quads, pointing into textures_; null when none wait. Its entry
    // must not be erased before Flush.
    Texture* batch_ = nullptr;
    std::vector<SDL_Vertex> batchVertices_;
};

}  // namespace

// The picture table must outlive the screen. Nothing is tried on the window here: if it can give
// no surface, Show returns without drawing.
std::unique_ptr<Screen> MakeSoftwareScreen(SDL_Window* window, const draw::PictureTable& pictures,
                                           draw::PictureStore::AssetLoader load) {
    return std::make_unique<SoftwareScreen>(window, pictures, std::move(load));
}

// Returns null on failure with SDL's message in *error, so error must point to a string. The
// picture table must outlive the screen. SDL does not allow a window's surface and a renderer to
// be used on the same window, so a window gets one kind of screen or the other.
std::unique_ptr<Screen> MakeRendererScreen(SDL_Window* window, const draw::PictureTable& pictures,
                                           draw::PictureStore::AssetLoader load, std::string* error) {
    // The index -1 takes the first driver that fits, and no flags are requested; vertical sync is
    // switched through SetVSync.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        *error = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<RendererScreen>(window, renderer, pictures, std::move(load));
}

}  // namespace slots::desktop
