#pragma once
// Reel symbols: the shared rounded tile, each symbol's glyph on it, and the frames of the win
// animation. Also the themes' colours, which every themed picture uses.
#include <string>

#include "draw.h"

namespace assetgen {

struct Theme {
    Rgba tileTop, tileBottom;  // the tile of ordinary symbols
    Rgba rim;                  // metal of the tile rims and frames
    Rgba accent;               // glows and highlights
    Rgba skyTop, skyBottom;    // backgrounds
    Rgba panel;                // panels and cards in the theme
};

// "Orchard", "Treasure", "Cosmos"; any other name gets a neutral theme.
const Theme& ThemeNamed(const std::string& name);

struct SymbolInfo {
    std::string theme;
    std::string name;
    std::string kind;  // "Normal", "Scatter", "Wild", "Bonus", "Other"
};

// Draws the symbol's glyph into the square (x, y, size). A symbol with no drawing of its own
// gets a lettered badge; returns false then.
bool DrawGlyph(cairo_t* cr, const std::string& theme, const std::string& name, double x, double y, double size);
bool HasGlyph(const std::string& theme, const std::string& name);

// The whole reel picture: tile, glyph and, for special kinds, a caption ribbon.
void DrawSymbol(cairo_t* cr, double size, const SymbolInfo& s);
// One frame of the win animation on a canvas of `canvas` pixels: the symbol of `symbolSize`
// pixels in the centre, pulsing, with a glow and rays that reach past the tile.
void DrawSymbolFrame(cairo_t* cr, double canvas, double symbolSize, const SymbolInfo& s, int frame, int frames);

}  // namespace assetgen
