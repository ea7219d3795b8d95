// Backdrops: the machines' backgrounds by theme, the rule pages' pictures, and the lobby.
#include <cctype>
#include <cmath>

#include "glyphs.h"
#include "recipes.h"
#include "symbols.h"

namespace assetgen {
namespace {

// Darkens whatever is already painted, so it must come after the scenery. On 1280 x 720 the clear
// centre has radius 252 and full strength lies at 960; a corner is 734 from the centre, so it gets
// about 68% of `strength`.
void Vignette(cairo_t* cr, double w, double h, double strength) {
    cairo_rectangle(cr, 0, 0, w, h);
    RadialSource(cr, w / 2, h / 2, h * 0.35, w / 2, h / 2, w * 0.75, {{0, {0, 0, 0, 0}}, {1, {0, 0, 0, strength}}});
    cairo_fill(cr);
}

// Scatters soft spots that fade to nothing at their rim. Radii are 1 to 5% of the `h` passed in,
// so a caller that narrows the band also shrinks the spots. Each spot takes four draws from the
// shared dice, so a new `count` changes whatever is drawn from them afterwards.
void Bokeh(cairo_t* cr, double w, double h, Dice& dice, int count, Rgba colour) {
    for (int i = 0; i < count; ++i) {
        const double x = dice.Range(0, w), y = dice.Range(0, h), r = dice.Range(h * 0.01, h * 0.05);
        Circle(cr, x, y, r);
        RadialSource(cr, x, y, 0, r, {{0, WithAlpha(colour, dice.Range(0.1, 0.35))}, {1, WithAlpha(colour, 0)}});
        cairo_fill(cr);
    }
}

// Paints from far to near: sky, sun, three ridges with their trees, then light spots. Each step
// covers part of the one before, so the order is the depth of the scene. The sky repeats after
// three variants, while the sun's place and the ridges' phase use the variant itself.
void Orchard(cairo_t* cr, double w, double h, int variant, Dice& dice) {
    static const char* skies[][2] = {{"#8fd3ff", "#fff1c1"}, {"#ff9e5e", "#7a2e5c"}, {"#3a2a6b", "#ff8fa3"}};
    const auto& sky = skies[variant % 3];
    cairo_rectangle(cr, 0, 0, w, h);
    LinearSource(cr, 0, 0, 0, h * 0.75, {{0, Hex(sky[0])}, {1, Hex(sky[1])}});
    cairo_fill(cr);
    // The sun low over the hills.
    const double sx = w * (0.25 + 0.25 * variant), sy = h * (0.35 + 0.08 * variant);
    // The sun moves right and down as the variant rises: variant 0 puts it at 0.25w, 0.35h and
    // variant 2 at 0.75w, 0.51h. The ridges are painted later and hide the lower part of its halo.
    Circle(cr, sx, sy, h * 0.5);
    RadialSource(cr, sx, sy, h * 0.06, h * 0.5, {{0, {1, 0.97, 0.8, 0.9}}, {1, {1, 0.9, 0.6, 0}}});
    cairo_fill(cr);
    static const char* hills[] = {"#7cc26b", "#4fa35a", "#2f7d45"};
    // The ridges' base lines are at 0.58h, 0.70h and 0.82h. Each hill is filled down to the bottom
    // edge, so a nearer one must be drawn after a farther one or it would be buried.
    for (int layer = 0; layer < 3; ++layer) {
        const double base = h * (0.58 + layer * 0.12);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, h);
        // Nine points make the ridge, each within 0.05h of the base line. Adding layer * 2 to the
        // phase keeps the three outlines from running parallel.
        for (int i = 0; i <= 8; ++i) {
            const double x = w * i / 8.0;
            cairo_line_to(cr, x, base - h * 0.05 * std::sin(i * 1.3 + layer * 2 + variant));
        }
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        // Variant 2 has the purple evening sky, so its hills are darkened to suit it; the tree
        // trunks below make the same test.
        const Rgba c = variant == 2 ? Darker(Hex(hills[layer]), 0.45) : Hex(hills[layer]);
        LinearSource(cr, 0, base - h * 0.08, 0, h, {{0, Lighter(c, 0.15)}, {1, Darker(c, 0.3)}});
        cairo_fill(cr);
        // Fruit trees along the ridge.
        for (int t = 0; t < 4 + layer; ++t) {
            // Trees stand at a fixed height near the base line and don't follow the wave. Their
            // size grows from 0.05h to 0.11h over the three layers, which gives the depth. The
            // trunk runs 0.3s below y, and the crown, reaching down to y - 0.25s, covers its top.
            const double x = dice.Range(0, w), y = base - h * 0.02, s = h * (0.05 + 0.03 * layer);
            cairo_rectangle(cr, x - s * 0.12, y - s * 0.6, s * 0.24, s * 0.9);
            SetColour(cr, Darker(Hex("#6b4a2b"), variant == 2 ? 0.4 : 0));
            cairo_fill(cr);
            Circle(cr, x, y - s, s * 0.75);
            SetColour(cr, Darker(c, 0.15));
            cairo_fill(cr);
            for (int f = 0; f < 4; ++f) {
                Circle(cr, x + dice.Range(-s * 0.5, s * 0.5), y - s + dice.Range(-s * 0.5, s * 0.4), s * 0.1);
                SetColour(cr, Hex(f % 2 ? "#e53935" : "#ffb300"));
                cairo_fill(cr);
            }
        }
    }
    // The reduced height keeps the spots' centres in the top 60% of the picture, mainly over the
    // sky and the farthest ridge.
    Bokeh(cr, w, h * 0.6, dice, 30, {1, 1, 0.9, 1});
}

// Layers go from back to front: water, light rays, the wreck (variant 1 only), sand, seaweed,
// bubbles. Stroke widths and bubble radii are plain units and not shares of w or h, so their
// weight relative to the scene depends on the size it is drawn at.
void Treasure(cairo_t* cr, double w, double h, int variant, Dice& dice) {
    static const char* seas[][2] = {{"#4dd0e1", "#0b3a5a"}, {"#1e88e5", "#06183a"}, {"#26a69a", "#08303a"}};
    const auto& sea = seas[variant % 3];
    cairo_rectangle(cr, 0, 0, w, h);
    LinearSource(cr, 0, 0, 0, h, {{0, Hex(sea[0])}, {1, Hex(sea[1])}});
    cairo_fill(cr);
    // Light rays from the surface.
    for (int i = 0; i < 9; ++i) {
        // Rays lean right by 0.15w and widen threefold, so some start left of the picture to light
        // that side too. With w = 1280, x = 0 and spread = 64, a ray covers 0 to 64 at the top and
        // 192 to 384 at the bottom.
        const double x = dice.Range(-w * 0.1, w), spread = dice.Range(w * 0.03, w * 0.08);
        cairo_new_path(cr);
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + spread, 0);
        cairo_line_to(cr, x + spread * 3 + w * 0.15, h);
        cairo_line_to(cr, x + w * 0.15, h);
        cairo_close_path(cr);
        LinearSource(cr, 0, 0, 0, h, {{0, {1, 1, 1, 0.16}}, {1, {1, 1, 1, 0}}});
        cairo_fill(cr);
    }
    // Sand, seaweed, a sunken ship's mast in the distance.
    if (variant == 1) {
        // Hull and mast are two shapes in one path, filled once, so the translucent colour has the
        // same density in both. The mast ends at 0.8h, where the hull's upper edge passes. The
        // sand comes later and partly buries the hull.
        cairo_new_path(cr);
        cairo_move_to(cr, w * 0.72, h * 0.82);
        cairo_line_to(cr, w * 0.95, h * 0.78);
        cairo_line_to(cr, w * 0.92, h * 0.86);
        cairo_line_to(cr, w * 0.74, h * 0.88);
        cairo_close_path(cr);
        cairo_rectangle(cr, w * 0.83, h * 0.5, w * 0.008, h * 0.3);
        SetColour(cr, {0.02, 0.08, 0.15, 0.55});
        cairo_fill(cr);
    }
    // The sand line swings between 0.83h and 0.89h, and the path is closed through both bottom
    // corners. The gradient starts at 0.82h, just above the highest possible crest.
    cairo_new_path(cr);
    cairo_move_to(cr, 0, h);
    for (int i = 0; i <= 10; ++i)
        cairo_line_to(cr, w * i / 10.0, h * (0.86 + 0.03 * std::sin(i * 1.7 + variant)));
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    LinearSource(cr, 0, h * 0.82, 0, h, {{0, Hex("#e8c98a")}, {1, Hex("#a07a42")}});
    cairo_fill(cr);
    for (int i = 0; i < 12; ++i) {
        const double x = dice.Range(0, w), tall = dice.Range(h * 0.12, h * 0.3);
        cairo_new_path(cr);
        // Stalks are rooted at 0.9h, below the lowest point of the sand line, so none floats above
        // the ground. The control points lie on opposite sides of the stalk, which bends it into
        // an S.
        cairo_move_to(cr, x, h * 0.9);
        cairo_curve_to(cr, x - tall * 0.2, h * 0.9 - tall * 0.4, x + tall * 0.2, h * 0.9 - tall * 0.7, x,
                       h * 0.9 - tall);
        SetColour(cr, Hex(i % 2 ? "#2e7d32" : "#558b2f"));
        cairo_set_line_width(cr, dice.Range(4, 9));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
    for (int i = 0; i < 40; ++i) {
        const double x = dice.Range(0, w), y = dice.Range(0, h * 0.85), r = dice.Range(2, 9);
        Circle(cr, x, y, r);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // The highlight sits up and to the left. Its farthest point is about 0.67r from the
        // bubble's centre, so it stays inside the outline.
        Circle(cr, x - r * 0.3, y - r * 0.3, r * 0.25);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
        cairo_fill(cr);
    }
}

// The theme name is fixed because DrawBackground also sends unknown themes here: they get this
// sky, although ThemeNamed gives their tiles and panels the neutral colours.
void Cosmos(cairo_t* cr, double w, double h, int variant, Dice& dice) {
    const Theme& th = ThemeNamed("Cosmos");
    cairo_rectangle(cr, 0, 0, w, h);
    LinearSource(cr, 0, 0, w * 0.3, h, {{0, th.skyTop}, {1, th.skyBottom}});
    cairo_fill(cr);
    static const char* nebulae[][2] = {{"#d500f9", "#00e5ff"}, {"#ff4081", "#7c4dff"}, {"#00e676", "#2979ff"}};
    // The clouds alternate between the variant's two colours. They are faint, at most 0.22 opaque,
    // so that overlapping ones blend and the sky still shows through.
    for (int i = 0; i < 7; ++i) {
        const double x = dice.Range(0, w), y = dice.Range(0, h), r = dice.Range(h * 0.2, h * 0.5);
        Circle(cr, x, y, r);
        const Rgba c = Hex(nebulae[variant % 3][i % 2]);
        RadialSource(cr, x, y, 0, r, {{0, WithAlpha(c, 0.22)}, {1, WithAlpha(c, 0)}});
        cairo_fill(cr);
    }
    for (int i = 0; i < 260; ++i) {
        const double x = dice.Range(0, w), y = dice.Range(0, h), r = dice.Range(0.5, 1.8);
        Circle(cr, x, y, r);
        cairo_set_source_rgba(cr, 1, 1, 1, dice.Range(0.3, 1));
        cairo_fill(cr);
    }
    for (int i = 0; i < 8; ++i) Twinkle(cr, dice.Range(0, w), dice.Range(0, h), dice.Range(6, 14), {1, 1, 1, 0.9});
    // A big planet rising from a corner.
    const double px = variant == 1 ? w * 0.1 : w * 0.92, py = h * (variant == 2 ? 0.1 : 0.95), pr = h * 0.32;
    static const char* planets[] = {"#ff7043", "#26c6da", "#ab47bc"};
    const Rgba pc = Hex(planets[variant % 3]);
    // The planet sits at the lower right, at the lower left for variant 1 and at the upper right
    // for variant 2, partly outside the picture. The halo comes first so that the disc is painted
    // over its middle.
    Glow(cr, [&] { Circle(cr, px, py, pr); }, WithAlpha(pc, 0.4), h * 0.05, 6);
    Circle(cr, px, py, pr);
    // The light centre is moved up and left for a lit side. Its small circle stays within the
    // planet's outline (0.57pr + 0.1pr), which a radial gradient needs to cover the whole disc.
    RadialSource(cr, px - pr * 0.4, py - pr * 0.4, pr * 0.1, px, py, pr,
                 {{0, Lighter(pc, 0.4)}, {0.6, pc}, {1, Darker(pc, 0.7)}});
    cairo_fill(cr);
}

// Shared by the machine backgrounds and the lobby tiles. A fresh Dice for each call keeps one
// picture's scatter independent of those drawn before it. Any theme other than the two tested, the
// empty name included, falls through to Cosmos.
void DrawBackground(cairo_t* cr, double w, double h, const std::string& theme, int variant, unsigned seed) {
    Dice dice(seed);
    if (theme == "Orchard")
        Orchard(cr, w, h, variant, dice);
    else if (theme == "Treasure")
        Treasure(cr, w, h, variant, dice);
    else
        Cosmos(cr, w, h, variant, dice);
    Vignette(cr, w, h, 0.55);
}

// The cast cuts off fractions, so a variant of 1.9 acts as 1. The scatter is seeded from the path,
// not from the theme or variant.
void Background(cairo_t* cr, const PictureSpec& s) {
    DrawBackground(cr, s.width, s.height, Param(s.params, "theme", ""), static_cast<int>(Param(s.params, "variant", 0.0)),
                   SeedOf(s.path));
}

// Symbols of a kind from the content's list (name order as the machine has them).
std::vector<std::string> SymbolsOfKind(const nlohmann::json& symbols, const std::string& kind) {
    // Keeps the list's order, which matters because callers take the first or last name. An entry
    // without a name yields an empty string, which ends up as a "?" badge; an entry that isn't an
    // object makes value() throw.
    std::vector<std::string> out;
    for (auto& s : symbols)
        if (s.value("kind", "") == kind) out.push_back(s.value("name", ""));
    return out;
}

// DrawSymbol paints from the origin, so the origin is moved and then restored for the caller. The
// braces fill SymbolInfo by position, and as all three fields are strings, a swapped pair would
// still compile.
void MiniSymbol(cairo_t* cr, const std::string& theme, const std::string& name, const std::string& kind, double x,
                double y, double size) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    DrawSymbol(cr, size, {theme, name, kind});
    cairo_restore(cr);
}

// The pictures of the pay table's rule pages: paylines, the wild's jackpot, the scatters.
void Rule(cairo_t* cr, const PictureSpec& s) {
    // Page 0 shows the paylines, page 1 the wild, and any other number the scatter.
    const double w = s.width, h = s.height;
    const std::string theme = Param(s.params, "theme", "");
    const Theme& th = ThemeNamed(theme);
    const int page = static_cast<int>(Param(s.params, "page", 0.0));
    const nlohmann::json symbols = s.params.value("symbols", nlohmann::json::array());
    RoundedRect(cr, 2, 2, w - 4, h - 4, h * 0.08);
    LinearSource(cr, 0, 0, 0, h, {{0, Lighter(th.panel, 0.15)}, {1, Darker(th.panel, 0.5)}});
    FillStroke(cr, th.rim, 4);
    TextStyle t;
    t.size = h * 0.13;
    t.fill = Hex("#fffbe6");
    t.fill2 = Hex("#ffd54a");
    t.outline = Hex("#2a1000");
    t.outlineWidth = t.size * 0.08;
    const auto normals = SymbolsOfKind(symbols, "Normal");
    if (page == 0) {
        // A 5 x 3 grid with one payline through it and a three-in-a-row win on it.
        const double cell = h * 0.2, gx = (w - 5 * cell) / 2, gy = h * 0.14;
        // rows[c] is the row that the payline crosses in column c, which makes a V. With w = 400
        // and h = 300 a cell is 60 and the grid starts at 50, 42, so the line passes column 1 at
        // 140, 132, the centre of the symbol drawn there.
        const int rows[] = {0, 1, 2, 1, 0};
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 3; ++r) {
                RoundedRect(cr, gx + c * cell + 2, gy + r * cell + 2, cell - 4, cell - 4, cell * 0.15);
                cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
                cairo_fill(cr);
            }
        const std::string sym = normals.empty() ? "" : normals.front();
        // Only the first three columns get a symbol, to show a win counted from the left. They are
        // drawn before the line so that it runs across them.
        for (int c = 0; c < 3; ++c) MiniSymbol(cr, theme, sym, "Normal", gx + c * cell + 2, gy + rows[c] * cell + 2, cell - 4);
        cairo_new_path(cr);
        // No move_to is needed: on an empty path, cairo treats the first line_to as one.
        for (int c = 0; c < 5; ++c) cairo_line_to(cr, gx + (c + 0.5) * cell, gy + (rows[c] + 0.5) * cell);
        SetColour(cr, Hex("#ffeb3b"));
        cairo_set_line_width(cr, 5);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        t.size = FitTextSize(cr, "PAYS LEFT TO RIGHT", w * 0.9, t);
        CentredText(cr, "PAYS LEFT TO RIGHT", w / 2, h * 0.85, t);
    } else {
        const bool wilds = page == 1;
        const auto names = SymbolsOfKind(symbols, wilds ? "Wild" : "Scatter");
        const int n = wilds ? 5 : 3;
        // The row is limited by height or by width, whichever is tighter. At 400 x 300, five wilds
        // get min(126, 72) = 72 each and three scatters min(126, 120) = 120; both rows then start
        // at x = 20.
        const double size = std::min(h * 0.42, w * 0.9 / n);
        const double x0 = (w - n * size) / 2;
        for (int i = 0; i < n; ++i)
            MiniSymbol(cr, theme, names.empty() ? "" : names.front(), wilds ? "Wild" : "Scatter", x0 + i * size,
                       h * 0.16, size - 4);
        // The wording is fixed here and not read from the params, so it has to be edited by hand
        // if the game's rules change.
        const std::string text = wilds ? "5 IN A LINE = JACKPOT" : "3 OR MORE = 10 FREE SPINS";
        t.size = FitTextSize(cr, text, w * 0.9, t);
        CentredText(cr, text, w / 2, h * 0.8, t);
    }
}

// A machine's tile in the lobby: its scenery, three of its symbols and its name.
void LobbyTile(cairo_t* cr, const PictureSpec& s) {
    // The outer save and restore confine the clip to the scenery; the symbols, frame and title
    // that follow are drawn without it.
    const double w = s.width, h = s.height;
    const std::string theme = Param(s.params, "theme", "");
    const nlohmann::json symbols = s.params.value("symbols", nlohmann::json::array());
    cairo_save(cr);
    RoundedRect(cr, 6, 6, w - 12, h - 12, w * 0.08);
    cairo_clip(cr);
    // The scenery, scaled from a screen-sized drawing so it matches the machine.
    cairo_save(cr);
    // The larger ratio makes the scenery cover the tile, and the overflow is cut evenly from both
    // sides. A 300 x 400 tile gets k = 0.556, so the drawing is 711 wide and starts at x = -206.
    // Scaling also shrinks the details sized in plain units, such as seaweed strokes.
    const double k = std::max(h / 720.0, w / 1280.0);
    cairo_translate(cr, (w - 1280 * k) / 2, (h - 720 * k) / 2);
    cairo_scale(cr, k, k);
    // Seeding from the theme and fixing variant 0 gives tiles of the same theme the same scenery.
    DrawBackground(cr, 1280, 720, theme, 0, SeedOf(theme));
    cairo_restore(cr);
    cairo_restore(cr);
    std::vector<std::pair<std::string, std::string>> show;
    // This order puts the ordinary symbol between the wild and the scatter. A kind that the
    // machine lacks is skipped, so the row may hold fewer than three. The ordinary one is the last
    // in the list, whereas the payline page uses the first.
    for (const char* kind : {"Wild", "Normal", "Scatter"}) {
        auto names = SymbolsOfKind(symbols, kind);
        if (!names.empty()) show.push_back({std::string(kind) == "Normal" ? names.back() : names.front(), kind});
    }
    // Three symbols side by side, the middle one raised; a title below them when there is one.
    const std::string given = Param(s.params, "title", "");
    const double size = std::min(w * 0.3, h * (given.empty() ? 0.58 : 0.4));
    const double row = given.empty() ? h * 0.5 : h * 0.42;
    for (std::size_t i = 0; i < show.size(); ++i) {
        // Centres the row for any number of symbols. With w = 300 and size = 90, three symbols
        // start at 11.4, 105 and 198.6. An empty list never enters the loop, so size() - 1 isn't
        // evaluated for it.
        const double x = w / 2 + (static_cast<double>(i) - (show.size() - 1) / 2.0) * size * 1.04 - size / 2;
        const double y = row - size / 2 - (i == 1 ? size * 0.1 : 0);
        MiniSymbol(cr, theme, show[i].first, show[i].second, x, y, size);
    }
    // The stroke is 10 wide on an outline inset by 6, so it covers 1 to 11 from the edge. With the
    // clip still active, its outer half would be lost.
    RoundedRect(cr, 6, 6, w - 12, h - 12, w * 0.08);
    LinearSource(cr, 0, 0, 0, h, {{0, Hex("#fff2b0")}, {0.5, Hex("#f5c542")}, {1, Hex("#9a6a08")}});
    cairo_set_line_width(cr, 10);
    cairo_stroke(cr);
    if (given.empty()) return;
    TextStyle t;
    t.size = h * 0.1;
    std::string title = given;
    // The cast is needed because toupper is undefined for a negative char.
    for (auto& ch : title) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The size is fitted first because the outline and shadow are shares of the final letter size.
    t.size = FitTextSize(cr, title, w * 0.84, t);
    t.fill = Hex("#fffbe6");
    t.fill2 = Hex("#ffb300");
    t.outline = Hex("#3a1000");
    t.outlineWidth = t.size * 0.09;
    t.shadow = t.size * 0.06;
    CentredText(cr, title, w / 2, h * 0.82, t);
}

// The lobby's backdrop: a dark stage with light spots and gold sparkle.
void LobbyBackground(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    Dice dice(SeedOf(s.path));
    cairo_rectangle(cr, 0, 0, w, h);
    RadialSource(cr, w / 2, h * 0.3, h * 0.05, w / 2, h * 0.5, w * 0.7,
                 {{0, Hex("#7b2d8e")}, {0.5, Hex("#3a0f55")}, {1, Hex("#12041e")}});
    cairo_fill(cr);
    // The five beams widen from 0.04w to 0.24w. Their centres are 0.2w apart, so neighbours
    // overlap only in the lowest fifth, where they have almost faded out.
    for (int i = 0; i < 5; ++i) {
        const double x = w * (0.1 + 0.2 * i);
        cairo_new_path(cr);
        cairo_move_to(cr, x - w * 0.02, 0);
        cairo_line_to(cr, x + w * 0.02, 0);
        cairo_line_to(cr, x + w * 0.12, h);
        cairo_line_to(cr, x - w * 0.12, h);
        cairo_close_path(cr);
        LinearSource(cr, 0, 0, 0, h, {{0, {1, 0.9, 0.7, 0.14}}, {1, {1, 0.9, 0.7, 0}}});
        cairo_fill(cr);
    }
    Bokeh(cr, w, h, dice, 40, Hex("#ffd54a"));
    for (int i = 0; i < 14; ++i) Twinkle(cr, dice.Range(0, w), dice.Range(0, h), dice.Range(5, 12), {1, 0.95, 0.7, 0.9});
    // Comes before the headline so that the text isn't darkened with the stage.
    Vignette(cr, w, h, 0.6);
    // An optional headline and line under it (the advertising layer's full-screen picture).
    const std::string text = Param(s.params, "text", ""), sub = Param(s.params, "subtitle", "");
    if (!text.empty()) {
        TextStyle t;
        t.size = h * 0.12;
        t.size = FitTextSize(cr, text, w * 0.8, t);
        t.fill = Hex("#fffbe0");
        t.fill2 = Hex("#ffb300");
        t.outline = Hex("#3a0d00");
        t.outlineWidth = t.size * 0.07;
        CentredText(cr, text, w / 2, h * 0.45, t);
    }
    if (!sub.empty()) {
        TextStyle t;
        t.size = h * 0.045;
        t.bold = false;
        t.outlineWidth = 2;
        CentredText(cr, sub, w / 2, h * 0.58, t);
    }
}

// A word mark in big gold letters with a star burst behind.
void Logo(cairo_t* cr, const PictureSpec& s) {
    // The star is built around the origin and stretched sideways, so its tips reach 0.48 of the
    // height up and down but 0.24 of the width to each side. The restore before the text keeps the
    // letters from being stretched too.
    const double w = s.width, h = s.height;
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, w / h * 0.5, 1);
    StarPath(cr, 0, 0, h * 0.48, h * 0.32, 16);
    RadialSource(cr, 0, 0, 0, h * 0.5, {{0, Hex("#ffecb3")}, {1, WithAlpha(Hex("#ff6f00"), 0.35)}});
    cairo_fill(cr);
    cairo_restore(cr);
    TextStyle t;
    const std::string text = Param(s.params, "text", "SLOTS");
    t.size = h * 0.5;
    t.size = FitTextSize(cr, text, w * 0.92, t);
    t.fill = Hex("#fffbe0");
    t.fill2 = Hex("#ffa000");
    t.outline = Hex("#4a0d00");
    t.outlineWidth = t.size * 0.09;
    t.shadow = t.size * 0.07;
    CentredText(cr, text, w / 2, h / 2, t);
}

}  // namespace

// The keys are the names by which PictureRecipes() offers these functions. Assignment replaces an
// entry of the same name, and this call comes last there.
void AddSceneryRecipes(std::map<std::string, PictureRecipe>& out) {
    out["background"] = Background;
    out["rule"] = Rule;
    out["lobbyTile"] = LobbyTile;
    out["lobbyBackground"] = LobbyBackground;
    out["logo"] = Logo;
}

}  // namespace assetgen
