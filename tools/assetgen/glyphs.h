#pragma once
// The symbols' own drawings ("glyphs"), one function per symbol, each drawing into a 100 x 100
// box (origin top left). The tile behind them and their animation live in symbols.h.
#include <string>
#include <vector>

#include "draw.h"

namespace assetgen {

using GlyphFn = void (*)(cairo_t*);
struct GlyphEntry {
    const char* name;
    GlyphFn draw;
};

// Glyphs by theme; the names are the symbols' names in the machines' content.
const std::vector<GlyphEntry>& OrchardGlyphs();
const std::vector<GlyphEntry>& TreasureGlyphs();
const std::vector<GlyphEntry>& CosmosGlyphs();

// Shared painting: fills the current path with a top-light gradient of `base` and strokes it
// with a darker outline of the same hue, then clears the path.
void Shade(cairo_t* cr, Rgba base, double outline = 3.0);
// Like Shade but with a radial light from the top left, for round things.
void ShadeRound(cairo_t* cr, Rgba base, double cx, double cy, double r, double outline = 3.0);
// A white gloss spot (an ellipse rotated by `angle` radians).
void Gloss(cairo_t* cr, double cx, double cy, double rx, double ry, double angle, double alpha = 0.7);
// A small four-point twinkle.
void Twinkle(cairo_t* cr, double cx, double cy, double r, Rgba colour);
// A leaf from (x0, y0) to (x1, y1), `width` across at its widest.
void Leaf(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Rgba colour);

}  // namespace assetgen
