// Outer space: moons, planets, rockets, aliens and the astronaut.
#include <array>
#include <cmath>

#include "glyphs.h"

namespace assetgen {
namespace {

// Draws the space symbols as vector pictures in a 100 x 100 box, one function per symbol, and
// pairs them with their names in the table that CosmosGlyphs returns. A glyph is built from back
// to front, so later shapes hide the joins and ends of earlier ones. Several build a path under a
// moved, turned or stretched transform and restore before painting; this works because cairo's
// restore leaves the current path in place. The glyphs share no state, and the one random scatter
// has a fixed seed, so a redraw gives the same picture.
void Moon(cairo_t* cr) {
    const Rgba moon = Hex("#ffe9a8");
    Glow(cr, [&] { Circle(cr, 50, 50, 38); }, {1, 0.9, 0.6, 0.35}, 8, 6);
    // A crescent: the disc with an offset disc cut away, drawn in a group so the cut leaves
    // whatever is behind untouched.
    cairo_push_group(cr);
    Circle(cr, 50, 50, 40);
    ShadeRound(cr, moon, 40, 54, 40);
    // CLEAR wipes the group to transparent where the second disc falls. The operator has to go
    // back to OVER before the next shape, or that would erase as well.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    Circle(cr, 68, 38, 32);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_save(cr);
    // 41.5 is the disc's radius plus half its 3 wide outline, so the line along the cut ends flush
    // with the outer edge instead of running on into the sky.
    Circle(cr, 50, 50, 41.5);
    cairo_clip(cr);
    Circle(cr, 68, 38, 32);
    SetColour(cr, Darker(moon, 0.62));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_restore(cr);
    // The craters sit on the left, clear of the cut: the one at (26, 50) is about 44 from the
    // cut's centre, more than 32 plus its own radius of 5.
    for (auto [x, y, r] : {std::array{26.0, 50.0, 5.0}, {34.0, 72.0, 4.0}, {46.0, 82.0, 3.0}, {22.0, 34.0, 3.0}}) {
        Circle(cr, x, y, r);
        SetColour(cr, WithAlpha(Darker(moon, 0.25), 0.8));
        cairo_fill(cr);
    }
    // The finished crescent is painted in one go over the glow, which was drawn outside the group
    // and so is not cut.
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    Twinkle(cr, 80, 74, 8, {1, 1, 1, 0.95});
}

void Comet(cairo_t* cr) {
    const Rgba ice = Hex("#7df9ff");
    // Tail streaks trailing up and to the right.
    for (int i = 0; i < 3; ++i) {
        // Gives offsets of -9, 0 and 9; the middle streak is twice as wide as its neighbours.
        const double o = (i - 1) * 9;
        cairo_new_path(cr);
        cairo_move_to(cr, 36 + o * 0.7, 64 + o * 0.7);
        cairo_curve_to(cr, 56 + o, 40 + o * 0.2, 70 + o * 0.2, 24 + o, 94 + o * 0.2, 6 + o * 0.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // The gradient line is the same for the three streaks, so they fade out together towards
        // the upper right.
        LinearSource(cr, 36, 64, 94, 6, {{0, WithAlpha(Lighter(ice, 0.3), 0.95)}, {1, WithAlpha(ice, 0)}});
        cairo_set_line_width(cr, i == 1 ? 16 : 8);
        cairo_stroke(cr);
    }
    Glow(cr, [&] { Circle(cr, 34, 66, 16); }, WithAlpha(ice, 0.6), 10, 6);
    // The head comes after the tail and covers the round starts of the streaks.
    Circle(cr, 34, 66, 16);
    RadialSource(cr, 30, 62, 1, 34, 66, 17, {{0, {1, 1, 1, 1}}, {0.5, Lighter(ice, 0.5)}, {1, Hex("#2aa8c8")}});
    FillStroke(cr, Hex("#0f5a73"), 2.5);
}

void Planet(cairo_t* cr) {
    const Rgba planet = Hex("#ff9f43");
    // Draws half of the ring. With y pointing down, the arc from 0 to pi is the lower, nearer
    // half, and the negative arc is the upper half that passes behind the planet.
    auto ring = [&](bool back) {
        cairo_save(cr);
        cairo_translate(cr, 50, 52);
        cairo_rotate(cr, -0.35);
        cairo_new_path(cr);
        cairo_scale(cr, 46, 13);
        if (back)
            cairo_arc_negative(cr, 0, 0, 1, 0, M_PI);
        else
            cairo_arc(cr, 0, 0, 1, 0, M_PI);
        // The transform is undone before stroking. Under the 46 by 13 scale the pen would be
        // stretched too, and the ring's line would be of uneven thickness.
        cairo_restore(cr);
        SetColour(cr, Hex("#5a3a7a"));
        cairo_set_line_width(cr, 10);
        // A 10 wide dark stroke under a 6 wide light one leaves an edge of 2 on both sides.
        cairo_stroke_preserve(cr);
        LinearSource(cr, 0, 40, 0, 66, {{0, Hex("#fff1c4")}, {1, Hex("#d9a6ff")}});
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
    };
    // Back half, planet, front half: this order makes the ring pass around the globe.
    ring(true);
    Circle(cr, 50, 52, 30);
    ShadeRound(cr, planet, 50, 52, 30);
    // Bands across the planet.
    cairo_save(cr);
    Circle(cr, 50, 52, 30);
    cairo_clip(cr);
    // The bands are plain bars 80 wide; the clip to the planet's disc trims them to its round
    // edge.
    for (double y : {38.0, 50.0, 62.0}) {
        cairo_rectangle(cr, 10, y, 80, 4.5);
        SetColour(cr, WithAlpha(Darker(planet, 0.3), 0.45));
        cairo_fill(cr);
    }
    cairo_restore(cr);
    ring(false);
    Gloss(cr, 40, 38, 9, 5, -0.6, 0.65);
}

void Rocket(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    // The rocket is laid out pointing straight up around (0, 0), and this tilts it by about 34
    // degrees to the right.
    cairo_rotate(cr, 0.6);
    // Flame, fins, body, window.
    cairo_new_path(cr);
    cairo_move_to(cr, -9, 28);
    cairo_curve_to(cr, -10, 42, -2, 48, 0, 56);
    cairo_curve_to(cr, 2, 48, 10, 42, 9, 28);
    cairo_close_path(cr);
    LinearSource(cr, 0, 28, 0, 56, {{0, Hex("#fff59d")}, {0.5, Hex("#ffa726")}, {1, Hex("#ff3d00")}});
    cairo_fill(cr);
    // side mirrors one fin to the other. The fins come before the body, which hides their inner
    // edges.
    for (int side : {-1, 1}) {
        cairo_new_path(cr);
        cairo_move_to(cr, side * 10, 4);
        cairo_line_to(cr, side * 24, 26);
        cairo_line_to(cr, side * 22, 34);
        cairo_line_to(cr, side * 9, 26);
        cairo_close_path(cr);
        Shade(cr, Hex("#e53935"), 2.5);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -44);
    cairo_curve_to(cr, 16, -30, 14, 0, 11, 28);
    cairo_line_to(cr, -11, 28);
    cairo_curve_to(cr, -14, 0, -16, -30, 0, -44);
    cairo_close_path(cr);
    // The light runs across the body instead of down it, which makes the hull look round.
    LinearSource(cr, -14, 0, 14, 0, {{0, Hex("#c9d3e0")}, {0.35, Hex("#ffffff")}, {1, Hex("#8e9db3")}});
    FillStroke(cr, Hex("#3b4a60"), 3);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -44);
    cairo_curve_to(cr, 9, -37, 11, -30, 12, -24);
    cairo_line_to(cr, -12, -24);
    cairo_curve_to(cr, -11, -30, -9, -37, 0, -44);
    cairo_close_path(cr);
    Shade(cr, Hex("#e53935"), 2.5);
    Circle(cr, 0, -6, 7);
    RadialSource(cr, -2, -8, 0.5, 0, -6, 7, {{0, Hex("#b3f5ff")}, {1, Hex("#1e6fa8")}});
    FillStroke(cr, Hex("#3b4a60"), 2.5);
    cairo_restore(cr);
}

void Alien(cairo_t* cr) {
    const Rgba green = Hex("#7ee06a");
    // Antennae, head, eyes, smile.
    for (int side : {-1, 1}) {
        // The antennae start below the top of the head, so the head drawn next covers their lower
        // ends.
        cairo_move_to(cr, 50 + side * 12, 22);
        cairo_line_to(cr, 50 + side * 22, 8);
        SetColour(cr, Darker(green, 0.5));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        Circle(cr, 50 + side * 22, 8, 5);
        ShadeRound(cr, Hex("#ff5ccf"), 50 + side * 22, 8, 5, 2);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, 50, 16);
    cairo_curve_to(cr, 82, 16, 90, 44, 80, 62);
    cairo_curve_to(cr, 72, 78, 60, 92, 50, 92);
    cairo_curve_to(cr, 40, 92, 28, 78, 20, 62);
    cairo_curve_to(cr, 10, 44, 18, 16, 50, 16);
    cairo_close_path(cr);
    ShadeRound(cr, green, 50, 50, 40);
    for (int side : {-1, 1}) {
        cairo_save(cr);
        cairo_translate(cr, 50 + side * 16, 52);
        cairo_rotate(cr, side * 0.55);
        Ellipse(cr, 0, 0, 8, 13);
        // Just the eye's outline is tilted; its gradient is set after the restore, in the box's
        // own coordinates.
        cairo_restore(cr);
        RadialSource(cr, 50 + side * 16, 48, 1, 50 + side * 16, 52, 13, {{0, Hex("#3a3a5a")}, {1, Hex("#0a0a14")}});
        cairo_fill(cr);
        Gloss(cr, 50 + side * 16 - 2, 46, 3, 2, -0.5, 0.95);
    }
    cairo_new_path(cr);
    // With y pointing down, an arc between 0 and pi bulges downwards, giving a smile; the 0.3
    // trims both corners.
    cairo_arc(cr, 50, 72, 7, 0.3, M_PI - 0.3);
    SetColour(cr, Darker(green, 0.6));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    Gloss(cr, 36, 28, 9, 4, -0.5, 0.6);
}

void Nova(cairo_t* cr) {
    Glow(cr, [&] { Circle(cr, 50, 50, 22); }, Hex("#ff80ab"), 22, 8);
    StarPath(cr, 50, 50, 48, 10, 4);
    RadialSource(cr, 50, 50, 2, 48, {{0, {1, 1, 1, 1}}, {0.4, Hex("#ffd1e6")}, {1, WithAlpha(Hex("#ff4f9a"), 0.2)}});
    cairo_fill(cr);
    // The shorter star is turned by 45 degrees so that its points fall between those of the long
    // one.
    StarPath(cr, 50, 50, 32, 8, 4, M_PI / 4);
    RadialSource(cr, 50, 50, 2, 32, {{0, {1, 1, 1, 1}}, {1, WithAlpha(Hex("#b388ff"), 0.3)}});
    cairo_fill(cr);
    Circle(cr, 50, 50, 13);
    RadialSource(cr, 50, 50, 0, 13, {{0, {1, 1, 1, 1}}, {0.7, Hex("#fff0f6")}, {1, Hex("#ff80ab")}});
    FillStroke(cr, Hex("#c2185b"), 2);
}

void Galaxy(cairo_t* cr) {
    Glow(cr, [&] { Ellipse(cr, 50, 50, 30, 22); }, Hex("#b388ff"), 14, 6);
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    // Flattens the spiral to three quarters of its height, so the disc looks tilted.
    cairo_scale(cr, 1, 0.75);
    // Two spiral arms of soft dots.
    Dice dice(11);
    // The second arm is the first one's course turned by half a circle, with its own jitter.
    for (int arm = 0; arm < 2; ++arm)
        for (int i = 0; i < 140; ++i) {
            const double u = i / 140.0;
            // An arm winds 1.1 turns while u goes from 0 towards 1. Half way, at u 0.5, a dot lies
            // about 26 from the centre, has radius 3.3 and opacity 0.55, so the arms thin out
            // towards their ends.
            const double a = arm * M_PI + u * 2.2 * M_PI + dice.Range(-0.15, 0.15);
            const double r = 5 + u * 42 + dice.Range(-3, 3);
            const double size = 4.2 * (1 - u) + 1.2;
            Circle(cr, r * std::cos(a), r * std::sin(a), size);
            const Rgba c = Mix(Hex("#ffffff"), Hex(u < 0.5 ? "#c77dff" : "#5e60ce"), u);
            SetColour(cr, WithAlpha(c, 0.75 - 0.4 * u));
            cairo_fill(cr);
        }
    Circle(cr, 0, 0, 12);
    RadialSource(cr, 0, 0, 0, 12, {{0, {1, 1, 1, 1}}, {1, WithAlpha(Hex("#e0aaff"), 0)}});
    cairo_fill(cr);
    cairo_restore(cr);
    // Drawn after the restore, so these stars are not flattened with the spiral.
    Twinkle(cr, 20, 20, 6, {1, 1, 1, 0.9});
    Twinkle(cr, 82, 78, 5, {1, 1, 1, 0.9});
}

void Astronaut(cairo_t* cr) {
    const Rgba suit = Hex("#eef2f7");
    // Backpack, body, helmet with a gold visor.
    RoundedRect(cr, 22, 56, 56, 40, 12);
    Shade(cr, Hex("#b0bccb"));
    // The body is 40 wide against the backpack's 56, leaving 8 of the pack showing on either side.
    // The helmet follows and overlaps the top of both.
    RoundedRect(cr, 30, 60, 40, 36, 14);
    Shade(cr, suit);
    RoundedRect(cr, 40, 70, 20, 12, 3);
    Shade(cr, Hex("#e53935"), 2);
    Circle(cr, 50, 38, 30);
    ShadeRound(cr, suit, 50, 38, 30);
    Ellipse(cr, 50, 40, 21, 16);
    RadialSource(cr, 42, 32, 1, 50, 40, 22,
                 {{0, Hex("#fff6c2")}, {0.35, Hex("#ffb300")}, {0.8, Hex("#8a4b00")}, {1, Hex("#3a2000")}});
    FillStroke(cr, Hex("#5a6a80"), 2.5);
    Gloss(cr, 41, 33, 8, 4, -0.5, 0.85);
    Circle(cr, 24, 40, 5);
    ShadeRound(cr, Hex("#b0bccb"), 24, 40, 5, 2);
    Circle(cr, 76, 40, 5);
    ShadeRound(cr, Hex("#b0bccb"), 76, 40, 5, 2);
}

void Meteor(cairo_t* cr) {
    // A fiery trail behind a rock.
    cairo_new_path(cr);
    cairo_move_to(cr, 48, 30);
    cairo_curve_to(cr, 70, 18, 84, 10, 98, 2);
    cairo_curve_to(cr, 86, 20, 80, 40, 70, 60);
    cairo_close_path(cr);
    // The trail's colour runs from the rock to the tip and is fully clear at its end. The rock is
    // drawn later over the blunt end.
    LinearSource(cr, 50, 50, 96, 4,
                 {{0, WithAlpha(Hex("#ffeb3b"), 0.95)}, {0.4, WithAlpha(Hex("#ff6d00"), 0.8)}, {1, WithAlpha(Hex("#d50000"), 0)}});
    cairo_fill(cr);
    Glow(cr, [&] { Circle(cr, 40, 62, 24); }, WithAlpha(Hex("#ff9100"), 0.5), 10, 6);
    SmoothClosed(cr, {{22, 52}, {36, 36}, {56, 40}, {66, 58}, {58, 80}, {36, 86}, {18, 72}});
    // The outline is irregular, so this centre and radius are just a rough circle for placing the
    // light.
    ShadeRound(cr, Hex("#8d6e63"), 40, 62, 26);
    for (auto [x, y, r] : {std::array{34.0, 54.0, 5.0}, {50.0, 70.0, 4.0}, {32.0, 74.0, 3.0}}) {
        Circle(cr, x, y, r);
        SetColour(cr, WithAlpha(Hex("#4e342e"), 0.8));
        cairo_fill(cr);
    }
}

void Portal(cairo_t* cr) {
    // Rings of light around a dark centre, tilted towards the viewer.
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    for (int i = 0; i < 6; ++i) {
        // The radii go from 44 down to 11.5; the dark centre of radius 12 then covers the inner
        // part of the last ring.
        const double r = 44 - i * 6.5;
        cairo_save(cr);
        // The rings are slightly oval and are turned half a radian further one after the other, so
        // the gaps between them vary and the portal seems to swirl.
        cairo_rotate(cr, i * 0.5);
        Ellipse(cr, 0, 0, r, r * 0.92);
        cairo_restore(cr);
        const Rgba c = Mix(Hex("#18ffff"), Hex("#d500f9"), i / 5.0);
        SetColour(cr, WithAlpha(c, 0.9));
        cairo_set_line_width(cr, 4.5);
        cairo_stroke(cr);
    }
    Circle(cr, 0, 0, 12);
    RadialSource(cr, 0, 0, 0, 12, {{0, Hex("#000000")}, {0.7, Hex("#1a0033")}, {1, Hex("#6a1b9a")}});
    cairo_fill(cr);
    cairo_restore(cr);
    Twinkle(cr, 50, 50, 7, {1, 1, 1, 0.9});
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A new glyph needs an entry here to be reachable from outside.
const std::vector<GlyphEntry>& CosmosGlyphs() {
    static const std::vector<GlyphEntry> glyphs = {
        {"Moon", Moon},     {"Comet", Comet},         {"Planet", Planet}, {"Rocket", Rocket}, {"Alien", Alien},
        {"Nova", Nova},     {"Galaxy", Galaxy},       {"Astronaut", Astronaut}, {"Meteor", Meteor},
        {"Portal", Portal}};
    return glyphs;
}

}  // namespace assetgen
