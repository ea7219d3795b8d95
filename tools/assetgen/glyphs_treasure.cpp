// The pirate's hoard: sea things, maps, gold and the captain himself.
#include <cmath>
#include <tuple>

#include "glyphs.h"

namespace assetgen {
namespace {

// Draws ten pictures with cairo, each in a function that paints onto the context it is handed, and
// lists them by name for the rest of the program. Coordinates are fixed numbers on a square of
// about 100 by 100 units with y growing downwards, so the final size depends on the transformation
// already set on the context. Later shapes cover earlier ones, which makes the order of calls the
// depth order from back to front. Dashes and rotations are put back after use, while line caps,
// widths and colours stay as last set.
const Rgba kGold = Hex("#f5b82e");
const Rgba kIron = Hex("#5f7c93");

void Anchor(cairo_t* cr) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Built as one outlined stroke path: ring, shank, stock and arms.
    auto body = [&] {
        // cairo_stroke uses up the path, so the lambda rebuilds it for each of the two passes.
        cairo_new_path(cr);
        cairo_arc(cr, 50, 15, 8, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_move_to(cr, 50, 23);
        cairo_line_to(cr, 50, 86);
        cairo_move_to(cr, 32, 34);
        cairo_line_to(cr, 68, 34);
        cairo_move_to(cr, 16, 60);
        cairo_curve_to(cr, 18, 80, 34, 88, 50, 88);
        cairo_curve_to(cr, 66, 88, 82, 80, 84, 60);
    };
    body();
    SetColour(cr, Darker(kIron, 0.65));
    // The wide dark pass goes first and the 8.5 pass covers its middle, leaving a rim of (14 -
    // 8.5) / 2 = 2.75 units on each side. In the other order the dark stroke would hide the metal.
    cairo_set_line_width(cr, 14);
    cairo_stroke(cr);
    body();
    LinearSource(cr, 20, 10, 80, 90, {{0, Lighter(kIron, 0.55)}, {0.5, kIron}, {1, Darker(kIron, 0.3)}});
    cairo_set_line_width(cr, 8.5);
    cairo_stroke(cr);
    // Arrow-head flukes at the arm ends.
    for (int side : {-1, 1}) {
        // Gives x = 16 and x = 84, the two ends of the arm curve above. Multiplying by side
        // mirrors the fluke, so its inner corner lies at 26 on the left and 74 on the right.
        const double x = 50 + side * 34;
        cairo_new_path(cr);
        cairo_move_to(cr, x - side * 10, 62);
        cairo_line_to(cr, x, 46);
        cairo_line_to(cr, x + side * 9, 64);
        cairo_close_path(cr);
        Shade(cr, kIron, 2.5);
    }
    // Round ends of the stock.
    for (double x : {30.0, 70.0}) {
        Circle(cr, x, 34, 5);
        ShadeRound(cr, kGold, x, 34, 5, 2);
    }
    Gloss(cr, 46, 55, 1.8, 16, 0, 0.55);
}

void Shell(cairo_t* cr) {
    const Rgba shell = Hex("#ff9a8a");
    // The fan: ribs from the hinge at the bottom.
    const int ribs = 7;
    // Angles run from pi + 0.2 to 2 pi - 0.2, which is the upper half because y grows downwards.
    // Each rib spans (pi - 0.4) / 7, about 0.39 radians, and starts where the one before it ended,
    // so the fan has no gaps.
    for (int i = 0; i < ribs; ++i) {
        const double a0 = M_PI + 0.2 + i * (M_PI - 0.4) / ribs;
        const double a1 = a0 + (M_PI - 0.4) / ribs;
        cairo_new_path(cr);
        cairo_move_to(cr, 50, 84);
        cairo_line_to(cr, 50 + 44 * std::cos(a0), 72 + 56 * std::sin(a0) * 0.95);
        // Both control points are the same point, at the rib's middle angle and on larger radii
        // (50 and 62 against 44 and 56). That pushes the edge outwards and gives each rib its
        // rounded scallop.
        cairo_curve_to(cr, 50 + 50 * std::cos((a0 + a1) / 2), 72 + 62 * std::sin((a0 + a1) / 2) * 0.95,
                       50 + 50 * std::cos((a0 + a1) / 2), 72 + 62 * std::sin((a0 + a1) / 2) * 0.95,
                       50 + 44 * std::cos(a1), 72 + 56 * std::sin(a1) * 0.95);
        cairo_close_path(cr);
        // Even ribs are the lighter ones; with seven ribs both outer ones come out light and the
        // fan stays symmetrical.
        Shade(cr, i % 2 ? shell : Lighter(shell, 0.25), 2.2);
    }
    // The hinge.
    cairo_new_path(cr);
    cairo_move_to(cr, 36, 80);
    cairo_line_to(cr, 64, 80);
    cairo_line_to(cr, 58, 92);
    cairo_line_to(cr, 42, 92);
    cairo_close_path(cr);
    Shade(cr, Darker(shell, 0.1), 2.2);
    Gloss(cr, 38, 36, 10, 4, -0.5, 0.6);
}

void Compass(cairo_t* cr) {
    Circle(cr, 50, 50, 44);
    ShadeRound(cr, kGold, 50, 50, 44);
    Circle(cr, 50, 50, 35);
    RadialSource(cr, 45, 42, 2, 50, 50, 36, {{0, Hex("#fffdf5")}, {1, Hex("#e6d6b0")}});
    FillStroke(cr, Darker(kGold, 0.5), 2);
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        // Sixteen ticks stand 22.5 degrees apart. Every fourth one starts at radius 27 instead of
        // 31, which makes the four main directions longer.
        const double r0 = i % 4 == 0 ? 27 : 31;
        // The ticks gather in one path for a single stroke. No cairo_new_path comes first, so this
        // counts on FillStroke having used up the dial's circle; otherwise the circle would be
        // stroked again with them.
        cairo_move_to(cr, 50 + r0 * std::cos(a), 50 + r0 * std::sin(a));
        cairo_line_to(cr, 50 + 34 * std::cos(a), 50 + 34 * std::sin(a));
    }
    SetColour(cr, Hex("#7a5a2a"));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // The needle: red to the north, dark blue to the south, tilted.
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    // The needle is drawn upright around the origin and turned about 29 degrees clockwise, so the
    // north tip at (0, -28) lands near (63, 25). Both halves share the base from -7 to 7 and
    // therefore meet without a gap.
    cairo_rotate(cr, 0.5);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -28);
    cairo_line_to(cr, 7, 0);
    cairo_line_to(cr, -7, 0);
    cairo_close_path(cr);
    Shade(cr, Hex("#e53935"), 1.8);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 28);
    cairo_line_to(cr, 7, 0);
    cairo_line_to(cr, -7, 0);
    cairo_close_path(cr);
    Shade(cr, Hex("#1e4f8a"), 1.8);
    // Back to the plain coordinates, or the hub, the letter and the gloss would be placed relative
    // to the turned needle.
    cairo_restore(cr);
    Circle(cr, 50, 50, 4);
    ShadeRound(cr, kGold, 50, 50, 4, 1.5);
    TextStyle t;
    t.size = 11;
    t.fill = Hex("#8a1c1c");
    t.outlineWidth = 0;
    t.shadow = 0;
    CentredText(cr, "N", 50, 22, t);
    Gloss(cr, 36, 28, 10, 4, -0.6, 0.6);
}

void Parrot(cairo_t* cr) {
    const Rgba red = Hex("#e8322f"), blue = Hex("#2f7de8"), yellow = Hex("#ffd23f");
    // Tail and wing feathers behind the body.
    cairo_new_path(cr);
    // The top corners of the tail lie inside the body outline drawn next, so the body hides the
    // join.
    cairo_move_to(cr, 46, 70);
    cairo_line_to(cr, 30, 98);
    cairo_line_to(cr, 44, 96);
    cairo_line_to(cr, 58, 74);
    cairo_close_path(cr);
    Shade(cr, blue, 2.5);
    SmoothClosed(cr, {{40, 22}, {62, 16}, {74, 34}, {70, 62}, {56, 82}, {36, 78}, {28, 54}, {30, 34}});
    Shade(cr, red);
    SmoothClosed(cr, {{36, 56}, {50, 50}, {60, 62}, {54, 80}, {40, 82}, {32, 70}});
    Shade(cr, blue, 2.5);
    SmoothClosed(cr, {{38, 60}, {48, 56}, {52, 64}, {46, 72}, {38, 70}});
    Shade(cr, yellow, 2);
    // White cheek, eye and the hooked beak.
    SmoothClosed(cr, {{54, 24}, {68, 26}, {72, 40}, {62, 44}, {52, 36}});
    Shade(cr, Hex("#fbf7ef"), 2);
    Circle(cr, 62, 33, 4.5);
    SetColour(cr, Hex("#1a1a1a"));
    cairo_fill(cr);
    Circle(cr, 63.5, 31.5, 1.5);
    SetColour(cr, {1, 1, 1, 1});
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, 70, 30);
    cairo_curve_to(cr, 86, 28, 92, 44, 84, 58);
    cairo_curve_to(cr, 82, 50, 78, 46, 70, 46);
    cairo_close_path(cr);
    Shade(cr, Hex("#f0e2c0"), 2.5);
    cairo_new_path(cr);
    // Starts at (70, 46), where the upper beak ends, so the two halves meet at the corner of the
    // mouth.
    cairo_move_to(cr, 70, 46);
    cairo_curve_to(cr, 76, 46, 78, 50, 76, 54);
    cairo_curve_to(cr, 72, 54, 70, 50, 70, 46);
    cairo_close_path(cr);
    Shade(cr, Hex("#4a4a4a"), 1.5);
    Gloss(cr, 42, 30, 7, 4, -0.7, 0.55);
}

void Map(cairo_t* cr) {
    const Rgba paper = Hex("#f0d9a0");
    cairo_new_path(cr);
    cairo_move_to(cr, 14, 20);
    cairo_curve_to(cr, 40, 12, 60, 26, 86, 16);
    cairo_line_to(cr, 88, 80);
    cairo_curve_to(cr, 62, 90, 40, 76, 12, 86);
    cairo_close_path(cr);
    Shade(cr, paper);
    // Rolled ends.
    for (double x : {13.0, 87.0}) {
        // The left roll spans y 16 to 90 and the right one 12 to 86. The 4 unit step follows the
        // paper, whose left edge starts at 20 and right edge at 16, so both rolls stick out past
        // the sheet.
        RoundedRect(cr, x - 5, x < 50 ? 16 : 12, 10, 74, 5);
        Shade(cr, Darker(paper, 0.15), 2);
    }
    // A dashed route to the X, and an island.
    SmoothClosed(cr, {{26, 30}, {42, 26}, {50, 36}, {44, 48}, {30, 46}});
    Shade(cr, Hex("#7cc26b"), 1.5);
    cairo_new_path(cr);
    cairo_move_to(cr, 34, 38);
    cairo_curve_to(cr, 50, 70, 56, 40, 70, 62);
    const double dash[] = {4, 3.5};
    cairo_set_dash(cr, dash, 2, 0);
    SetColour(cr, Hex("#7a4a1a"));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // The dash pattern stays on the context until changed; without this reset the arms of the X,
    // and whatever is stroked later, would be broken up too.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The X is centred on (70, 62), the end point of the route. Move both together.
    cairo_move_to(cr, 64, 56);
    cairo_line_to(cr, 76, 68);
    cairo_move_to(cr, 76, 56);
    cairo_line_to(cr, 64, 68);
    SetColour(cr, Hex("#5a0a0a"));
    cairo_set_line_width(cr, 7.5);
    // Preserving the path lets the narrower red stroke reuse it, which leaves a dark rim of 1.5
    // units on each side.
    cairo_stroke_preserve(cr);
    SetColour(cr, Hex("#e53935"));
    cairo_set_line_width(cr, 4.5);
    cairo_stroke(cr);
}

void Crown(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, 14, 74);
    cairo_line_to(cr, 10, 32);
    cairo_line_to(cr, 32, 50);
    cairo_line_to(cr, 50, 20);
    cairo_line_to(cr, 68, 50);
    cairo_line_to(cr, 90, 32);
    cairo_line_to(cr, 86, 74);
    cairo_close_path(cr);
    Shade(cr, kGold);
    // The band begins at y 70, above the crown's bottom edge at 74, and so covers that edge.
    RoundedRect(cr, 12, 70, 76, 16, 5);
    Shade(cr, Darker(kGold, 0.08));
    // Only the first entry names std::tuple; it fixes the element type of the list, and the bare
    // braces after it are converted to that type. Each ball sits 2 units above one of the crown's
    // points.
    for (auto [x, y, r] : {std::tuple{10.0, 30.0, 5.0}, {50.0, 18.0, 6.0}, {90.0, 30.0, 5.0}}) {
        Circle(cr, x, y, r);
        ShadeRound(cr, kGold, x, y, r, 2);
    }
    const Rgba gems[] = {Hex("#e53935"), Hex("#1e88e5"), Hex("#43a047")};
    for (int i = 0; i < 3; ++i) {
        // Gems stand at x = 30, 50 and 70, on the middle line of the band (70 + 16 / 2 = 78). The
        // loop count has to match the length of gems.
        const double x = 30 + i * 20;
        Ellipse(cr, x, 78, 5.5, 4.5);
        ShadeRound(cr, gems[i], x, 78, 5, 1.8);
    }
    Circle(cr, 50, 52, 7);
    ShadeRound(cr, Hex("#e53935"), 50, 52, 7, 2);
    Gloss(cr, 30, 48, 4, 10, 0.5, 0.5);
}

void Pearl(cairo_t* cr) {
    // An open shell holding a glowing pearl.
    const Rgba shell = Hex("#b39ddb");
    cairo_new_path(cr);
    cairo_move_to(cr, 8, 62);
    cairo_curve_to(cr, 14, 96, 86, 96, 92, 62);
    cairo_curve_to(cr, 70, 72, 30, 72, 8, 62);
    cairo_close_path(cr);
    Shade(cr, shell);
    cairo_new_path(cr);
    cairo_move_to(cr, 10, 58);
    cairo_curve_to(cr, 14, 14, 86, 14, 90, 58);
    cairo_curve_to(cr, 70, 48, 30, 48, 10, 58);
    cairo_close_path(cr);
    Shade(cr, Lighter(shell, 0.2));
    // The glow comes after both shell halves, so that it falls on them, and before the pearl,
    // which covers its centre. The circle here must stay equal to the pearl's below.
    Glow(cr, [&] { Circle(cr, 50, 60, 16); }, {1, 0.95, 1, 0.6}, 10, 6);
    Circle(cr, 50, 60, 16);
    // The inner circle is shifted up and left to put the bright spot there, and the gloss below
    // uses the same centre. The outer radius of 17 goes just past the pearl's 16, so the last stop
    // falls at the rim.
    RadialSource(cr, 44, 53, 1, 50, 60, 17,
                 {{0, {1, 1, 1, 1}}, {0.5, Hex("#f3eaf8")}, {0.85, Hex("#d6c6e6")}, {1, Hex("#b8a2d0")}});
    FillStroke(cr, Hex("#7e6a96"), 2);
    Gloss(cr, 44, 53, 5, 3, -0.6, 0.9);
}

void Captain(cairo_t* cr) {
    const Rgba skin = Hex("#f2c29b");
    // Beard, face, hat.
    SmoothClosed(cr, {{26, 56}, {74, 56}, {72, 80}, {50, 96}, {28, 80}});
    Shade(cr, Hex("#3b2417"), 2.5);
    // The face reaches from y 32 to 80 and covers the top of the beard, which shows below it down
    // to about 96. The hat then covers the forehead.
    Ellipse(cr, 50, 56, 22, 24);
    ShadeRound(cr, skin, 50, 56, 24);
    cairo_new_path(cr);
    cairo_move_to(cr, 6, 40);
    cairo_curve_to(cr, 20, 8, 80, 8, 94, 40);
    cairo_curve_to(cr, 74, 30, 26, 30, 6, 40);
    cairo_close_path(cr);
    Shade(cr, Hex("#2b2b3a"));
    cairo_new_path(cr);
    // This curve repeats the lower edge of the hat one unit higher and slightly shorter, so a
    // change to the brim has to be made here as well.
    cairo_move_to(cr, 8, 39);
    cairo_curve_to(cr, 28, 29, 72, 29, 92, 39);
    SetColour(cr, kGold);
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
    // Skull badge on the hat.
    Circle(cr, 50, 22, 5.5);
    SetColour(cr, {1, 1, 1, 1});
    cairo_fill(cr);
    // Eye patch and strap, the other eye, a moustache.
    cairo_move_to(cr, 28, 42);
    cairo_line_to(cr, 72, 58);
    SetColour(cr, Hex("#1a1a1a"));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    Ellipse(cr, 41, 52, 7, 6);
    SetColour(cr, Hex("#1a1a1a"));
    cairo_fill(cr);
    Circle(cr, 59, 52, 3.5);
    // No colour is set again: cairo_fill uses up the path but keeps the source, so this eye has
    // the colour of the patch.
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, 50, 64);
    cairo_curve_to(cr, 42, 60, 32, 64, 30, 70);
    cairo_curve_to(cr, 38, 68, 44, 68, 50, 68);
    cairo_curve_to(cr, 56, 68, 62, 68, 70, 70);
    cairo_curve_to(cr, 68, 64, 58, 60, 50, 64);
    cairo_close_path(cr);
    Shade(cr, Hex("#4a2c1a"), 1.5);
    Gloss(cr, 42, 40, 8, 3, -0.2, 0.35);
}

void Bottle(cairo_t* cr) {
    const Rgba glass = Hex("#4fc3a1");
    cairo_save(cr);
    cairo_translate(cr, 50, 52);
    // The bottle is described upright around its own origin and turned about 32 degrees
    // anticlockwise, which brings the cork to the upper left. Everything up to the restore uses
    // these local coordinates.
    cairo_rotate(cr, -0.55);
    // Cork, neck and body.
    RoundedRect(cr, -6, -46, 12, 12, 2);
    Shade(cr, Hex("#b07a45"), 2);
    cairo_new_path(cr);
    // The glass starts at y -36 while the cork ends at -34, so the neck overlaps the cork by 2
    // units.
    cairo_move_to(cr, -7, -36);
    cairo_line_to(cr, 7, -36);
    cairo_line_to(cr, 7, -22);
    cairo_curve_to(cr, 20, -16, 20, -10, 20, 0);
    cairo_line_to(cr, 20, 34);
    cairo_curve_to(cr, 20, 42, -20, 42, -20, 34);
    cairo_line_to(cr, -20, 0);
    cairo_curve_to(cr, -20, -10, -20, -16, -7, -22);
    cairo_close_path(cr);
    LinearSource(cr, -20, 0, 20, 0,
                 {{0, WithAlpha(Darker(glass, 0.2), 0.95)}, {0.4, WithAlpha(Lighter(glass, 0.3), 0.8)},
                  {1, WithAlpha(Darker(glass, 0.35), 0.95)}});
    FillStroke(cr, Darker(glass, 0.6), 3);
    // The rolled note inside.
    RoundedRect(cr, -10, -8, 20, 34, 4);
    Shade(cr, Hex("#f5e6c0"), 1.5);
    cairo_move_to(cr, -6, 2);
    cairo_line_to(cr, 6, 2);
    cairo_move_to(cr, -6, 9);
    cairo_line_to(cr, 6, 9);
    cairo_move_to(cr, -6, 16);
    cairo_line_to(cr, 3, 16);
    SetColour(cr, Hex("#a0784a"));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    Gloss(cr, -12, 10, 3, 16, 0, 0.6);
    cairo_restore(cr);
}

void Chest(cairo_t* cr) {
    const Rgba wood = Hex("#a0612b");
    // The lid stands open behind a heap of gold.
    cairo_new_path(cr);
    // Painted from back to front: lid, dark inside, coins, then the front board with its fittings.
    cairo_move_to(cr, 14, 36);
    cairo_curve_to(cr, 16, 6, 84, 6, 86, 36);
    cairo_close_path(cr);
    Shade(cr, Darker(wood, 0.15));
    cairo_new_path(cr);
    cairo_move_to(cr, 20, 34);
    cairo_curve_to(cr, 22, 14, 78, 14, 80, 34);
    cairo_close_path(cr);
    SetColour(cr, Hex("#3a2410"));
    cairo_fill(cr);
    for (auto [x, y] : {std::pair{30.0, 40.0}, {44.0, 34.0}, {58.0, 36.0}, {70.0, 41.0}, {38.0, 43.0}, {62.0, 44.0},
                        {50.0, 42.0}}) {
        // The lowest coins reach y 44 + 7 = 51, and the gold band drawn later covers 44 to 52. A
        // coin placed lower would still be cut off by the front board.
        Circle(cr, x, y, 7);
        ShadeRound(cr, kGold, x, y, 7, 1.8);
    }
    RoundedRect(cr, 12, 46, 76, 44, 4);
    Shade(cr, wood);
    cairo_rectangle(cr, 12, 44, 76, 8);
    Shade(cr, Darker(kGold, 0.1), 2);
    for (double x : {24.0, 76.0}) {
        cairo_rectangle(cr, x - 4, 46, 8, 44);
        Shade(cr, Darker(kGold, 0.1), 2);
    }
    RoundedRect(cr, 43, 56, 14, 16, 3);
    Shade(cr, kGold, 2);
    Circle(cr, 50, 63, 2.5);
    SetColour(cr, Hex("#3a2410"));
    cairo_fill(cr);
    Twinkle(cr, 44, 26, 7, {1, 1, 0.8, 1});
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The drawing functions are local to this source, so a new one can be reached from
// outside only through an entry here.
const std::vector<GlyphEntry>& TreasureGlyphs() {
    static const std::vector<GlyphEntry> glyphs = {
        {"Anchor", Anchor}, {"Shell", Shell}, {"Compass", Compass}, {"Parrot", Parrot},   {"Map", Map},
        {"Crown", Crown},   {"Pearl", Pearl}, {"Captain", Captain}, {"Bottle", Bottle}, {"Chest", Chest}};
    return glyphs;
}

}  // namespace assetgen
