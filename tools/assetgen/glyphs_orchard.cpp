// The fruit classic: cherries, citrus, bells and sevens.
#include <cmath>

#include "glyphs.h"

namespace assetgen {
namespace {

// Draws the fruit machine's symbols in a 100 x 100 box and lists them by name in the table behind
// OrchardGlyphs. The glyphs lean on the shared painters for light and outline, and Stem and the
// two colours here keep the greenery alike from fruit to fruit. Parts are laid down from back to
// front, so stems, loops and clappers are partly hidden by what follows.
const Rgba kLeaf = Hex("#3fa34d");
const Rgba kStem = Hex("#6b4a2b");

void Stem(cairo_t* cr, double x0, double y0, double cx, double cy, double x1, double y1, double width) {
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    // Both control points are the same, so the stem bends towards (cx, cy) without passing through
    // it.
    cairo_curve_to(cr, cx, cy, cx, cy, x1, y1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetColour(cr, Darker(kStem, 0.4));
    cairo_set_line_width(cr, width + 2.5);
    // The wider dark line stays visible for 1.25 on both sides of the stem painted over it.
    cairo_stroke_preserve(cr);
    SetColour(cr, kStem);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void Cherry(cairo_t* cr) {
    // The two stems meet at (60, 16) and are drawn first, so the cherries cover their lower ends.
    Stem(cr, 33, 62, 40, 30, 60, 16, 3.5);
    Stem(cr, 67, 66, 66, 36, 60, 16, 3.5);
    Leaf(cr, 60, 17, 86, 22, 16, kLeaf);
    const Rgba red = Hex("#d61f2c");
    for (auto [cx, cy] : {std::pair{31.0, 70.0}, std::pair{67.0, 73.0}}) {
        Circle(cr, cx, cy, 19);
        ShadeRound(cr, red, cx, cy, 19);
        Gloss(cr, cx - 7, cy - 8, 6, 3.5, -0.7, 0.85);
    }
}

void Lemon(cairo_t* cr) {
    const Rgba yellow = Hex("#f7d633");
    cairo_save(cr);
    cairo_translate(cr, 50, 54);
    cairo_rotate(cr, -0.35);
    SmoothClosed(cr, {{-42, 0}, {-34, -20}, {0, -31}, {34, -20}, {42, 0}, {34, 20}, {0, 31}, {-34, 20}});
    // Undoing the tilt before shading keeps the light at the top left instead of turning it with
    // the fruit.
    cairo_restore(cr);
    ShadeRound(cr, yellow, 50, 54, 40);
    // Pitted peel.
    Dice dice(7);
    // The pits reach at most 31.2 sideways and 20.8 up or down from the centre, which keeps them
    // off the rim. The fixed seed gives the same peel each time.
    for (int i = 0; i < 26; ++i) {
        const double a = dice.Range(0, 2 * M_PI), r = dice.Range(4, 26);
        Circle(cr, 50 + r * std::cos(a) * 1.2, 54 + r * std::sin(a) * 0.8, 0.9);
        SetColour(cr, WithAlpha(Darker(yellow, 0.3), 0.5));
        cairo_fill(cr);
    }
    Gloss(cr, 36, 40, 12, 5, -0.4, 0.8);
    Leaf(cr, 66, 30, 82, 10, 12, kLeaf);
}

void Plum(cairo_t* cr) {
    const Rgba plum = Hex("#7b2fa8");
    SmoothClosed(cr, {{50, 26}, {74, 30}, {86, 56}, {72, 84}, {50, 90}, {28, 84}, {14, 56}, {26, 30}});
    ShadeRound(cr, plum, 50, 58, 36);
    // The crease down the side.
    cairo_move_to(cr, 50, 30);
    cairo_curve_to(cr, 40, 50, 42, 72, 50, 88);
    SetColour(cr, WithAlpha(Darker(plum, 0.5), 0.7));
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
    Gloss(cr, 34, 44, 8, 4.5, -0.9, 0.75);
    Stem(cr, 50, 30, 50, 20, 54, 12, 3);
    Leaf(cr, 53, 20, 78, 12, 13, kLeaf);
}

void Grapes(cairo_t* cr) {
    const Rgba grape = Hex("#6a3fc1");
    Stem(cr, 50, 26, 48, 16, 44, 8, 3.5);
    Leaf(cr, 50, 20, 80, 12, 18, kLeaf);
    // Rows of berries, back rows first so the front ones overlap them.
    const double rows[][3] = {{28, 4, 17}, {44, 4, 15}, {59, 3, 14}, {73, 2, 13}, {86, 1, 12}};
    for (auto& row : rows) {
        const int n = static_cast<int>(row[1]);
        // Lower berries are a little smaller: 9.5 at height 28, about 7.8 at 86. A row holds its
        // height, its number of berries and their spacing.
        const double r = 9.5 - (row[0] - 28) * 0.03;
        for (int i = 0; i < n; ++i) {
            // Centres the row on 50: four berries 17 apart lie at 24.5, 41.5, 58.5 and 75.5.
            const double cx = 50 + (i - (n - 1) / 2.0) * row[2];
            Circle(cr, cx, row[0], r);
            ShadeRound(cr, grape, cx, row[0], r, 2.2);
            Gloss(cr, cx - 3, row[0] - 3.5, 3, 1.8, -0.7, 0.8);
        }
    }
}

void Bell(cairo_t* cr) {
    const Rgba gold = Hex("#f2b90f");
    Circle(cr, 50, 15, 7);
    ShadeRound(cr, gold, 50, 15, 7, 2.5);
    cairo_new_path(cr);
    cairo_move_to(cr, 50, 18);
    cairo_curve_to(cr, 28, 18, 26, 40, 24, 58);
    cairo_curve_to(cr, 22, 70, 14, 74, 12, 78);
    cairo_line_to(cr, 88, 78);
    cairo_curve_to(cr, 86, 74, 78, 70, 76, 58);
    cairo_curve_to(cr, 74, 40, 72, 18, 50, 18);
    cairo_close_path(cr);
    Shade(cr, gold);
    // The lip of the bell and the clapper.
    Circle(cr, 50, 86, 8);
    ShadeRound(cr, Hex("#c98b06"), 50, 86, 8, 2.5);
    // The lip goes on last, hiding both the bottom edge of the bell and the top of the clapper.
    RoundedRect(cr, 10, 74, 80, 9, 4.5);
    Shade(cr, Hex("#e8a70c"), 2.5);
    Gloss(cr, 38, 38, 5, 14, 0.25, 0.7);
}

void Seven(cairo_t* cr) {
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 104);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "7", &e);
    cairo_new_path(cr);
    // Centres the visible ink of the digit, not its advance. With a bearing of 4 and a width of 60
    // the pen starts at 16, so the ink runs from 20 to 80. The bearings depend on the font and
    // size, so both are set before measuring.
    cairo_move_to(cr, 50 - e.x_bearing - e.width / 2, 50 - e.y_bearing - e.height / 2);
    cairo_text_path(cr, "7");
    cairo_restore(cr);
    // A gold rim outside a red face.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColour(cr, Hex("#5a1206"));
    cairo_set_line_width(cr, 13);
    // The strokes are centred on the outline and reach 6.5 and then 4 outwards, leaving 2.5 of
    // dark edge around 4 of gold. The red fill comes last and covers their inner halves.
    cairo_stroke_preserve(cr);
    LinearSource(cr, 0, 6, 0, 94, {{0, Hex("#fff3a0")}, {0.5, Hex("#f2b90f")}, {1, Hex("#a86a00")}});
    cairo_set_line_width(cr, 8);
    cairo_stroke_preserve(cr);
    LinearSource(cr, 0, 8, 0, 92, {{0, Hex("#ff6a5a")}, {0.55, Hex("#e0141f")}, {1, Hex("#8c0a12")}});
    cairo_fill(cr);
    Gloss(cr, 38, 20, 16, 4, 0, 0.6);
}

void Star(cairo_t* cr) {
    StarPath(cr, 50, 50, 44, 19, 5);
    Shade(cr, Hex("#ffcc1a"), 3.5);
    StarPath(cr, 50, 50, 28, 12, 5);
    SetColour(cr, {1, 1, 1, 0.35});
    cairo_fill(cr);
    Twinkle(cr, 78, 20, 9, {1, 1, 0.8, 0.95});
    Twinkle(cr, 20, 76, 6, {1, 1, 0.8, 0.9});
}

void Wild(cairo_t* cr) {
    // A rainbow burst under the word.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        cairo_new_path(cr);
        cairo_move_to(cr, 50, 50);
        // The rays lie 22.5 degrees apart and are about 12.6 wide, with the two colours taking
        // turns.
        cairo_arc(cr, 50, 50, 48, a - 0.11, a + 0.11);
        cairo_close_path(cr);
        const Rgba c = i % 2 ? Hex("#ff9a1a") : Hex("#ffe14d");
        RadialSource(cr, 50, 50, 8, 48, {{0, WithAlpha(c, 0.95)}, {1, WithAlpha(c, 0)}});
        cairo_fill(cr);
    }
    TextStyle t;
    t.size = 36;
    t.fill = Hex("#fff7b0");
    t.fill2 = Hex("#ff7a00");
    t.outline = Hex("#5a1a00");
    t.outlineWidth = 3.5;
    CentredText(cr, "WILD", 50, 50, t);
}

void Clover(cairo_t* cr) {
    const Rgba green = Hex("#2fb24a");
    Stem(cr, 52, 56, 58, 78, 70, 92, 4);
    for (int i = 0; i < 4; ++i) {
        cairo_save(cr);
        cairo_translate(cr, 50, 48);
        // Starts at 45 degrees, so the four leaves form a diagonal cross.
        cairo_rotate(cr, M_PI / 4 + i * M_PI / 2);
        // A heart-shaped leaf pointing at the centre.
        cairo_new_path(cr);
        cairo_move_to(cr, 0, -2);
        cairo_curve_to(cr, -6, -14, -26, -16, -24, -28);
        cairo_curve_to(cr, -22, -40, -6, -40, 0, -30);
        cairo_curve_to(cr, 6, -40, 22, -40, 24, -28);
        cairo_curve_to(cr, 26, -16, 6, -14, 0, -2);
        cairo_close_path(cr);
        cairo_restore(cr);
        // Shaded after the restore, so the four leaves are lit from above rather than from their
        // own tips.
        Shade(cr, green, 2.5);
    }
    Circle(cr, 50, 48, 4);
    SetColour(cr, Darker(green, 0.3));
    cairo_fill(cr);
    Gloss(cr, 32, 28, 6, 3, -0.8, 0.7);
    Gloss(cr, 66, 28, 6, 3, 0.8, 0.6);
}

void Bonus(cairo_t* cr) {
    // A wrapped gift with a bow.
    const Rgba box = Hex("#e23b6e"), ribbon = Hex("#ffd23f");
    RoundedRect(cr, 16, 44, 68, 46, 5);
    Shade(cr, box);
    RoundedRect(cr, 11, 32, 78, 16, 5);
    Shade(cr, Lighter(box, 0.1));
    // The ribbon spans from the lid's top at 32 to the box's bottom at 90, so it must follow both.
    cairo_rectangle(cr, 44, 32, 12, 58);
    Shade(cr, ribbon, 2);
    for (int side : {-1, 1}) {
        cairo_new_path(cr);
        cairo_move_to(cr, 50, 32);
        cairo_curve_to(cr, 50 + side * 10, 6, 50 + side * 36, 14, 50 + side * 8, 32);
        cairo_close_path(cr);
        Shade(cr, ribbon, 2);
    }
    // The knot covers the point where the two loops of the bow meet.
    Circle(cr, 50, 31, 6);
    ShadeRound(cr, ribbon, 50, 31, 6, 2);
    Gloss(cr, 28, 52, 6, 10, 0.2, 0.45);
}

}  // namespace

// Built once, on the first call, and handed out by reference. The names are the lookup keys, so
// renaming an entry changes what callers have to ask for.
const std::vector<GlyphEntry>& OrchardGlyphs() {
    static const std::vector<GlyphEntry> glyphs = {
        {"Cherry", Cherry}, {"Lemon", Lemon}, {"Plum", Plum},     {"Grapes", Grapes}, {"Bell", Bell},
        {"Seven", Seven},   {"Star", Star},   {"Wild", Wild},     {"Clover", Clover}, {"Bonus", Bonus}};
    return glyphs;
}

}  // namespace assetgen
