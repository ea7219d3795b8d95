/*
 * Turns label text into white SDL textures, then tints and places them in the label's box. Draw
 * takes a layout from GetLayout, which on a miss parses the text, wraps it and renders each piece
 * with a font that Font opens once per size. Draw stamps the layout with the frame counter and
 * EndFrame drops layouts whose stamp has grown old, so EndFrame must be called once per frame.
 */
#include "app/desktop/text_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/desktop/font_file.h"
#include "app/desktop/rich_text.h"

namespace slots::desktop {

using platform::Color;
using platform::Vec2;

namespace {

// Adding 0.5 rounds to the nearest step: 0.55 gives 140.75, stored as 140. The clamp comes first
// because converting an out-of-range float to Uint8 is undefined.
Uint8 Channel(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer, std::string fontFile) : renderer_(renderer), fontFile_(std::move(fontFile)) {
    // Opening size 28, the default label size, tests the font file, and the opened font stays in
    // the cache for later labels.
    ok_ = (TTF_WasInit() || TTF_Init() == 0) && Font(28) != nullptr;
}

// The renderer must still exist here, because SDL destroys a renderer's textures together with it.
TextRenderer::~TextRenderer() {
    for (auto& [key, l] : layouts_) Free(l);
    for (auto& [size, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

void TextRenderer::Free(Layout& l) {
    for (Piece& p : l.pieces)
        if (p.texture) SDL_DestroyTexture(p.texture);
    l.pieces.clear();
}

TTF_Font* TextRenderer::Font(int size) {
    // The clamped size is also the cache key, so sizes 300 and 256 share one font.
    size = std::clamp(size, 4, 256);
    auto it = fonts_.find(size);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = fontFile_.empty() ? nullptr : TTF_OpenFont(fontFile_.c_str(), size);
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // A failed open is stored as null too, so the file is not tried again at that size. Callers
    // have to check for null.
    fonts_[size] = f;
    return f;
}

Vec2 TextRenderer::Measure(const std::string& text, int fontSize) {
    TTF_Font* f = Font(fontSize);
    int w = 0, h = 0;
    if (f) TTF_SizeUTF8(f, text.c_str(), &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

TextRenderer::Layout& TextRenderer::GetLayout(const std::string& text, int size, bool rich, float wrapWidth) {
    // Size 28, width 200 and rich text give "28|200|r|" and then the text. The text comes last so
    // that a '|' inside it cannot be mistaken for a separator. Widths are rounded, so 200.2 and
    // 200.4 share the layout that was wrapped first.
    std::string key = std::to_string(size) + '|' + std::to_string(std::lround(wrapWidth)) + (rich ? "|r|" : "|p|") + text;
    auto it = layouts_.find(key);
    if (it != layouts_.end()) return it->second;
    Layout& l = layouts_[std::move(key)];
    TTF_Font* font = Font(size);
    // The empty layout stays cached and draws nothing.
    if (!font) return l;
    l.lineSkip = TTF_FontLineSkip(font);
    const TextLayout laid = LayoutText(ParseRichText(text, rich), wrapWidth, [font](std::string_view s) {
        int w = 0, h = 0;
        TTF_SizeUTF8(font, std::string(s).c_str(), &w, &h);
        return static_cast<float>(w);
    });
    l.lineWidths = laid.lineWidths;
    for (const LaidPiece& p : laid.pieces) {
        Piece piece;
        piece.x = p.x;
        piece.line = p.line;
        piece.color = p.color;
        // A piece of spaces alone gets no texture, and Draw skips it.
        if (p.text.find_first_not_of(' ') != std::string::npos) {
            // Tinting multiplies the texture's colour, so white can take on any colour and one
            // texture serves both the text and its shadow.
            if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, p.text.c_str(), SDL_Color{255, 255, 255, 255})) {
                piece.texture = SDL_CreateTextureFromSurface(renderer_, s);
                piece.w = s->w;
                piece.h = s->h;
                SDL_FreeSurface(s);
                if (piece.texture) SDL_SetTextureBlendMode(piece.texture, SDL_BLENDMODE_BLEND);
            }
        }
        l.pieces.push_back(piece);
    }
    return l;
}

void TextRenderer::Draw(const Label& label) {
    // An alpha of 0.004 is about one step of 255, too faint to see.
    if (!ok_ || !label.text || label.text->empty() || label.alpha <= 0.004f) return;
    const Vec2 scale{std::fabs(label.scale.x), std::fabs(label.scale.y)};
    if (scale.x < 1e-3f || scale.y < 1e-3f) return;
    Layout& l = GetLayout(*label.text, label.fontSize, label.rich, label.boxSize.x);
    l.lastUsed = frame_;
    const float blockHeight = static_cast<float>(l.lineSkip) * static_cast<float>(l.lineWidths.size());
    auto draw = [&](Vec2 offset, bool shadow) {
        for (const Piece& p : l.pieces) {
            if (!p.texture) continue;
            const float lineWidth = l.lineWidths[static_cast<std::size_t>(p.line)];
            // With a 200 wide box and a 120 wide line, the line starts at -100 when aligned left
            // and at -60 when centred.
            const float left = label.alignLeft ? -label.boxSize.x / 2 : -lineWidth / 2;
            // Offsets from the box's centre, unscaled.
            const float ox = left + p.x + offset.x;
            // Two lines with a skip of 30 make a block of 60, so their tops are at -30 and 0.
            const float oy = -blockHeight / 2 + static_cast<float>(p.line * l.lineSkip) + offset.y;
            const SDL_FRect dst{label.centre.x + ox * scale.x, label.centre.y + oy * scale.y,
                                static_cast<float>(p.w) * scale.x, static_cast<float>(p.h) * scale.y};
            Color c = shadow ? Color{0, 0, 0, 0.55f} : p.color.value_or(label.color);
            // A piece's own colour replaces the label's but still fades with the label's alpha.
            if (!shadow && p.color) c.a *= label.color.a;
            SDL_SetTextureColorMod(p.texture, Channel(c.r), Channel(c.g), Channel(c.b));
            SDL_SetTextureAlphaMod(p.texture, Channel(c.a * label.alpha));
            if (label.angle == 0) {
                SDL_RenderCopyF(renderer_, p.texture, nullptr, &dst);
            } else {
                // SDL takes the pivot relative to the top left of dst. Each piece turns about the
                // box's centre, so the pieces keep their places in the rotated label.
                const SDL_FPoint pivot{label.centre.x - dst.x, label.centre.y - dst.y};
                SDL_RenderCopyExF(renderer_, p.texture, nullptr, &dst, label.angle, &pivot, SDL_FLIP_NONE);
            }
        }
    };
    if (label.shadow) {
        // The offset grows with the font, 2 at size 36, and is at least 1. It is scaled along with
        // the label.
        const float d = std::max(1.0f, static_cast<float>(label.fontSize) / 18.0f);
        draw({d, d}, true);
    }
    draw({0, 0}, false);
}

void TextRenderer::EndFrame() {
    // Counting labels make a new text every frame: forget what has not been drawn for 2 s.
    if (frame_ % 60 == 0) {
        for (auto it = layouts_.begin(); it != layouts_.end();) {
            // This runs on every 60th frame, so a layout goes 121 to 180 frames after it was last
            // drawn.
            if (it->second.lastUsed + 120 < frame_) {
                Free(it->second);
                it = layouts_.erase(it);
            } else {
                ++it;
            }
        }
    }
    ++frame_;
}

}  // namespace slots::desktop
