/*
 * Paints a reel symbol in layers and builds its win animation on top of that. DrawSymbol lays the
 * tile, then the glyph, then a ribbon if the kind has a caption; DrawSymbolFrame calls it between
 * the rays and glow behind and the light effects in front. Theme and glyph are looked up by name,
 * and an unknown name gives neutral colours or a lettered badge instead of an error. Glyphs are
 * drawn in a 100-unit square that DrawGlyph scales to the wanted size.
 */
#include "symbols.h"

#include <cctype>
#include <cmath>
#include <map>

#include "glyphs.h"

namespace assetgen {

// The colours are matched to Theme's fields by position, so a new or moved field means changing
// every row here. The reference points into static storage and stays valid after the call.
const Theme& ThemeNamed(const std::string& name) {
    static const std::map<std::string, Theme> themes = {
        {"Orchard",
         {Hex("#fffaf0"), Hex("#f3cf96"), Hex("#d9a21b"), Hex("#ffd54a"), Hex("#ff9e5e"), Hex("#7a2e5c"),
          Hex("#7a1f3d")}},
        {"Treasure",
         {Hex("#e9fbf6"), Hex("#79c4bf"), Hex("#c0822e"), Hex("#ffd27a"), Hex("#2bb3c9"), Hex("#0b2a4a"),
          Hex("#0f4d5c")}},
        {"Cosmos",
         {Hex("#3a3f8f"), Hex("#0d0e2e"), Hex("#9fb8ff"), Hex("#7df9ff"), Hex("#241a5e"), Hex("#03030f"),
          Hex("#2a1f6b")}},
    };
    static const Theme neutral{Hex("#ffffff"), Hex("#c8ccd8"), Hex("#b0b4c0"), Hex("#ffe066"),
                               Hex("#4b5a7a"), Hex("#141a2a"), Hex("#334060")};
    auto it = themes.find(name);
    return it == themes.end() ? neutral : it->second;
}

namespace {

const std::vector<GlyphEntry>* GlyphsOf(const std::string& theme) {
    if (theme == "Orchard") return &OrchardGlyphs();
    if (theme == "Treasure") return &TreasureGlyphs();
    if (theme == "Cosmos") return &CosmosGlyphs();
    return nullptr;
}

// The first entry with the name wins. Null covers both an unknown theme and an unknown name, and
// DrawGlyph then draws the badge.
GlyphFn FindGlyph(const std::string& theme, const std::string& name) {
    if (auto* list = GlyphsOf(theme))
        for (auto& g : *list)
            if (name == g.name) return g.draw;
    return nullptr;
}

// Colour that marks a symbol kind: rims, spotlights and caption ribbons.
Rgba KindColour(const std::string& kind) {
    if (kind == "Scatter") return Hex("#e040fb");
    if (kind == "Wild") return Hex("#ffc400");
    if (kind == "Bonus") return Hex("#29b6f6");
    if (kind == "Other") return Hex("#43d15a");
    // Zero alpha stands for "no colour of its own"; Tile and DrawSymbolFrame test `kind.a > 0` for
    // it.
    return {0, 0, 0, 0};
}

// A kind given a caption here also needs a colour in KindColour, since DrawSymbol uses that for
// the ribbon.
std::string Caption(const SymbolInfo& s) {
    if (s.kind == "Scatter") return "SCATTER";
    if (s.kind == "Bonus") return "BONUS";
    if (s.kind == "Other") return "BOOST";
    if (s.kind == "Wild" && s.name != "Wild") return "WILD";  // a glyph that is the word needs none
    return {};
}

void FallbackGlyph(cairo_t* cr, const std::string& name) {
    Circle(cr, 50, 50, 40);
    ShadeRound(cr, Hex("#5c7cfa"), 50, 50, 40);
    TextStyle t;
    t.size = 52;
    CentredText(cr, name.empty() ? "?" : std::string(1, static_cast<char>(std::toupper(name[0]))), 50, 50, t);
}

void Tile(cairo_t* cr, double size, const SymbolInfo& s) {
    const Theme& th = ThemeNamed(s.theme);
    const Rgba kind = KindColour(s.kind);
    // At size 100 the margin is 2.5, the corner radius 16 and the rim 3.5. The face's corner
    // radius is r - rim, so its corners share their centres with the outer ones and the rim keeps
    // an even width. As the tile is square, x serves as y too.
    const double inset = size * 0.025, r = size * 0.16, rim = size * 0.035;
    const double x = inset, w = size - 2 * inset;
    // Drop shadow, then the rim, then the face.
    RoundedRect(cr, x + size * 0.01, x + size * 0.02, w, w, r);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    const Rgba metal = kind.a > 0 ? Mix(th.rim, kind, 0.65) : th.rim;
    RoundedRect(cr, x, x, w, w, r);
    LinearSource(cr, 0, x, 0, x + w,
                 {{0, Lighter(metal, 0.6)}, {0.35, metal}, {0.65, Darker(metal, 0.3)}, {1, Lighter(metal, 0.2)}});
    cairo_fill(cr);
    RoundedRect(cr, x + rim, x + rim, w - 2 * rim, w - 2 * rim, r - rim);
    RadialSource(cr, size * 0.5, size * 0.35, size * 0.05, size * 0.5, size * 0.5, size * 0.62,
                 {{0, th.tileTop}, {1, th.tileBottom}});
    // The face's path is kept for the kind's tint and the edge line; the final stroke uses it up.
    cairo_fill_preserve(cr);
    if (kind.a > 0) {
        RadialSource(cr, size / 2, size * 0.45, 0, size * 0.55, {{0, WithAlpha(kind, 0.55)}, {1, WithAlpha(kind, 0)}});
        cairo_fill_preserve(cr);
    }
    // A thin inner shade line along the face's edge.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_set_line_width(cr, size * 0.012);
    cairo_stroke(cr);
    Sheen(cr, x + rim, x + rim, w - 2 * rim, w - 2 * rim, 0.28);
}

void CaptionRibbon(cairo_t* cr, double size, const std::string& text, Rgba colour) {
    // The ribbon spans 0.76 to 0.93 of the size. DrawSymbol ends a captioned glyph at 0.73, so the
    // two squares don't overlap.
    const double h = size * 0.17, w = size * 0.78, x = (size - w) / 2, y = size * 0.76;
    RoundedRect(cr, x, y, w, h, h / 2);
    LinearSource(cr, 0, y, 0, y + h, {{0, Lighter(colour, 0.35)}, {0.5, colour}, {1, Darker(colour, 0.35)}});
    FillStroke(cr, Darker(colour, 0.6), size * 0.012);
    TextStyle t;
    t.size = size * 0.12;
    t.size = FitTextSize(cr, text, w * 0.86, t);
    t.outlineWidth = size * 0.012;
    t.outline = Darker(colour, 0.65);
    t.shadow = 0;
    CentredText(cr, text, size / 2, y + h / 2, t);
}

}  // namespace

bool HasGlyph(const std::string& theme, const std::string& name) { return FindGlyph(theme, name) != nullptr; }

bool DrawGlyph(cairo_t* cr, const std::string& theme, const std::string& name, double x, double y, double size) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, size / 100, size / 100);
    GlyphFn g = FindGlyph(theme, name);
    if (g)
        g(cr);
    else
        FallbackGlyph(cr, name);
    cairo_restore(cr);
    return g != nullptr;
}

void DrawSymbol(cairo_t* cr, double size, const SymbolInfo& s) {
    Tile(cr, size, s);
    const std::string caption = Caption(s);
    if (caption.empty()) {
        DrawGlyph(cr, s.theme, s.name, size * 0.14, size * 0.14, size * 0.72);
    } else {
        // Smaller and higher than without a caption, to make room for the ribbon, but still
        // centred sideways (0.19 on both sides).
        DrawGlyph(cr, s.theme, s.name, size * 0.19, size * 0.09, size * 0.64);
        CaptionRibbon(cr, size, caption, KindColour(s.kind));
    }
}

void DrawSymbolFrame(cairo_t* cr, double canvas, double symbolSize, const SymbolInfo& s, int frame, int frames) {
    const Theme& th = ThemeNamed(s.theme);
    const Rgba kind = KindColour(s.kind);
    const Rgba glow = kind.a > 0 ? kind : th.accent;
    // t stays below 1 for frames 0 to frames - 1, so the loop doesn't show its first picture
    // twice: 8 frames give 0 to 0.875. Zero frames gives a still at t = 0.
    const double t = frames > 0 ? static_cast<double>(frame) / frames : 0;
    const double wave = std::sin(2 * M_PI * t);  // one full pulse per loop
    const double c = canvas / 2;

    // Rays turning behind the tile: one ray spacing per loop, so the loop has no seam.
    const int rays = 12;
    cairo_save(cr);
    cairo_translate(cr, c, c);
    cairo_rotate(cr, t * 2 * M_PI / rays);
    for (int i = 0; i < rays; ++i) {
        const double a = i * 2 * M_PI / rays;
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0);
        cairo_arc(cr, 0, 0, c, a - 0.1, a + 0.1);
        cairo_close_path(cr);
        RadialSource(cr, 0, 0, symbolSize * 0.3, c, {{0, WithAlpha(Lighter(glow, 0.5), 0.95)}, {1, WithAlpha(glow, 0)}});
        cairo_fill(cr);
    }
    cairo_restore(cr);

    // A breathing glow hugging the tile.
    const double half = symbolSize / 2;
    // The strength runs between 0.15 and 0.65, so the glow never goes out completely.
    const double strength = 0.4 + 0.25 * wave;
    Glow(cr, [&] { RoundedRect(cr, c - half, c - half, symbolSize, symbolSize, symbolSize * 0.16); },
         WithAlpha(Lighter(glow, 0.3), strength), (c - half) * 0.8, 6);

    // The symbol, pulsing.
    const double scale = 1.0 + 0.08 * (0.5 - 0.5 * std::cos(2 * M_PI * t));
    // The scale goes from 1 to 1.08 at mid-loop and back. Moving to the canvas centre, scaling and
    // then stepping back by half a symbol makes it grow around its middle.
    cairo_save(cr);
    cairo_translate(cr, c, c);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -half, -half);
    DrawSymbol(cr, symbolSize, s);
    // A light sweep across the face.
    const double sweep = -symbolSize * 0.6 + t * symbolSize * 2.2;
    // The slanted band is wholly left of the face at t = 0 and past its right edge as t nears 1,
    // so its jump back to the start isn't seen. The clip keeps it off the rim.
    cairo_save(cr);
    RoundedRect(cr, symbolSize * 0.06, symbolSize * 0.06, symbolSize * 0.88, symbolSize * 0.88, symbolSize * 0.13);
    cairo_clip(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, sweep, 0);
    cairo_line_to(cr, sweep + symbolSize * 0.18, 0);
    cairo_line_to(cr, sweep - symbolSize * 0.22, symbolSize);
    cairo_line_to(cr, sweep - symbolSize * 0.4, symbolSize);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_restore(cr);

    // Twinkles around the tile, each at its own moment of the loop.
    const double spots[][2] = {{0.12, 0.15}, {0.9, 0.22}, {0.85, 0.88}, {0.1, 0.8}, {0.5, 0.04}};
    for (int i = 0; i < 5; ++i) {
        // Each twinkle runs a fifth of a loop ahead of the one before. Its opacity is zero at both
        // ends of its phase, which hides the wrap: at t = 0.5, spot 3 has p = 0.1 and a = 0.31.
        const double p = std::fmod(t + i / 5.0, 1.0);
        const double a = std::sin(M_PI * p);
        Twinkle(cr, spots[i][0] * canvas, spots[i][1] * canvas, canvas * 0.07 * (0.4 + 0.6 * a),
                WithAlpha(Lighter(glow, 0.6), a));
    }
}

}  // namespace assetgen
