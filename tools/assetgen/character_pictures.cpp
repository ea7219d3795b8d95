// The characters: the fairy and the wizard who fly over the reels in the wild show, and the
// lobby's mascot, a small friendly dragon.
#include <cmath>

#include "glyphs.h"
#include "recipes.h"

namespace assetgen {
namespace {

// Draws one of three figures with Cairo in a fixed 100 x 100 space, which Character scales to the
// size of the picture after choosing the figure by name. Each figure is painted from back to
// front, so the order of the steps decides what covers what. Line caps, widths and colours set in
// one step stay in the context for the next ones, until Character restores it.
const Rgba kSkin = Hex("#f7d2b6");

// Offsets are fractions of r, so the face keeps its proportions at any size: with r = 11 the eyes
// sit 4.18 to each side of cx and the cheeks 6.05.
void Face(cairo_t* cr, double cx, double cy, double r) {
    Circle(cr, cx, cy, r);
    ShadeRound(cr, kSkin, cx, cy, r, 2);
    for (int side : {-1, 1}) {
        Ellipse(cr, cx + side * r * 0.38, cy, r * 0.12, r * 0.16);
        SetColour(cr, Hex("#1a1a2a"));
        cairo_fill(cr);
        Ellipse(cr, cx + side * r * 0.55, cy + r * 0.32, r * 0.16, r * 0.09);
        SetColour(cr, {1, 0.45, 0.5, 0.4});
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    // Angles grow clockwise on screen because y points down, so the arc from 0.3 to pi - 0.3 runs
    // through the bottom of the circle and gives a smile.
    cairo_arc(cr, cx, cy + r * 0.28, r * 0.25, 0.3, M_PI - 0.3);
    SetColour(cr, Hex("#8a2a2a"));
    cairo_set_line_width(cr, r * 0.08);
    cairo_stroke(cr);
}

// Drawn in a 100 x 100 box.
void DrawFairy(cairo_t* cr) {
    // Wings, translucent, behind everything.
    for (int side : {-1, 1})
        for (int pair = 0; pair < 2; ++pair) {
            cairo_save(cr);
            cairo_translate(cr, 50, 48);
            cairo_rotate(cr, side * (pair ? 2.2 : 1.1));
            Ellipse(cr, 0, -20, pair ? 10 : 13, pair ? 17 : 24);
            // The rotation is undone before filling: the path keeps its turned shape, while the
            // gradient below is placed in unrotated coordinates around the shoulder point (50,
            // 48).
            cairo_restore(cr);
            RadialSource(cr, 50, 48, 2, 50, 48, 40, {{0, {0.85, 1, 1, 0.85}}, {1, {0.5, 0.8, 1, 0.35}}});
            cairo_fill_preserve(cr);
            SetColour(cr, {0.4, 0.6, 0.9, 0.8});
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
    // A petal dress, arms, the wand with its star.
    cairo_new_path(cr);
    cairo_move_to(cr, 50, 40);
    cairo_curve_to(cr, 40, 50, 30, 70, 34, 78);
    cairo_line_to(cr, 66, 78);
    cairo_curve_to(cr, 70, 70, 60, 50, 50, 40);
    cairo_close_path(cr);
    Shade(cr, Hex("#ff6fb5"), 2);
    cairo_move_to(cr, 44, 48);
    cairo_line_to(cr, 30, 40);
    cairo_move_to(cr, 56, 48);
    cairo_line_to(cr, 74, 34);
    SetColour(cr, Darker(kSkin, 0.15));
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_move_to(cr, 74, 34);
    cairo_line_to(cr, 84, 18);
    SetColour(cr, Hex("#c9a227"));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    StarPath(cr, 85, 16, 8, 3.5, 5);
    Shade(cr, Hex("#ffe14d"), 1.5);
    Twinkle(cr, 78, 8, 5, {1, 1, 0.8, 0.9});
    Twinkle(cr, 92, 26, 4, {1, 1, 0.8, 0.8});
    // Legs, head and hair with a bun.
    for (double x : {44.0, 56.0}) {
        cairo_move_to(cr, x, 78);
        cairo_line_to(cr, x, 90);
    }
    SetColour(cr, Darker(kSkin, 0.15));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    Circle(cr, 50, 14, 6);
    ShadeRound(cr, Hex("#f5b82e"), 50, 14, 6, 1.5);
    cairo_new_path(cr);
    // From pi to 2 pi is the upper half of the circle. Its radius of 13 leaves a rim of hair
    // around the face of radius 11 painted over it.
    cairo_arc(cr, 50, 28, 13, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    Shade(cr, Hex("#f5b82e"), 1.5);
    Face(cr, 50, 30, 11);
    cairo_new_path(cr);
    cairo_move_to(cr, 39, 28);
    cairo_curve_to(cr, 40, 18, 60, 18, 61, 28);
    cairo_curve_to(cr, 55, 22, 45, 22, 39, 28);
    cairo_close_path(cr);
    Shade(cr, Hex("#f5b82e"), 1.5);
}

void DrawWizard(cairo_t* cr) {
    const Rgba robe = Hex("#3f51b5");
    // The staff behind him.
    cairo_move_to(cr, 80, 30);
    cairo_line_to(cr, 74, 96);
    SetColour(cr, Hex("#6b4a2b"));
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // Glow's strokes use up the path, hence a callback that rebuilds it for each pass and a fresh
    // Circle afterwards for the orb itself.
    Glow(cr, [&] { Circle(cr, 80, 26, 6); }, Hex("#7df9ff"), 8, 6);
    Circle(cr, 80, 26, 6);
    ShadeRound(cr, Hex("#7df9ff"), 80, 26, 6, 1.5);
    // Robe with stars, the long beard, the pointed hat.
    cairo_new_path(cr);
    cairo_move_to(cr, 50, 40);
    cairo_curve_to(cr, 36, 50, 24, 80, 22, 96);
    cairo_line_to(cr, 78, 96);
    cairo_curve_to(cr, 76, 80, 64, 50, 50, 40);
    cairo_close_path(cr);
    Shade(cr, robe);
    for (auto [x, y] : {std::pair{36.0, 80.0}, {58.0, 70.0}, {64.0, 88.0}}) {
        StarPath(cr, x, y, 4, 1.8, 5);
        SetColour(cr, Hex("#ffe14d"));
        cairo_fill(cr);
    }
    // The sleeve ends at the hand, which lies on the staff: at y = 52 the staff's line is at x =
    // 78, one unit from the hand's centre.
    cairo_move_to(cr, 60, 58);
    cairo_line_to(cr, 77, 52);
    SetColour(cr, Darker(robe, 0.2));
    cairo_set_line_width(cr, 7);
    cairo_stroke(cr);
    Circle(cr, 77, 52, 4);
    ShadeRound(cr, kSkin, 77, 52, 4, 1.5);
    Face(cr, 50, 36, 11);
    cairo_new_path(cr);
    // The beard covers the chin but not the mouth: its upper edge dips to y = 44.5 in the middle,
    // and the smile ends near 41.8.
    cairo_move_to(cr, 40, 40);
    cairo_curve_to(cr, 38, 60, 46, 72, 50, 76);
    cairo_curve_to(cr, 54, 72, 62, 60, 60, 40);
    cairo_curve_to(cr, 55, 46, 45, 46, 40, 40);
    cairo_close_path(cr);
    Shade(cr, Hex("#eceff1"), 1.5);
    cairo_new_path(cr);
    cairo_move_to(cr, 32, 28);
    cairo_line_to(cr, 68, 28);
    cairo_curve_to(cr, 62, 20, 58, 10, 62, 0);
    cairo_curve_to(cr, 50, 6, 42, 16, 38, 24);
    cairo_close_path(cr);
    Shade(cr, robe);
    // The brim hides the flat base of the hat and ends at y = 32, above the eyes, whose tops are
    // at about 34.2.
    Ellipse(cr, 50, 28, 22, 4);
    Shade(cr, Darker(robe, 0.2), 1.5);
    StarPath(cr, 50, 17, 4.5, 2, 5);
    SetColour(cr, Hex("#ffe14d"));
    cairo_fill(cr);
}

void DrawDragon(cairo_t* cr) {
    const Rgba green = Hex("#43c15a"), belly = Hex("#fff1b8");
    // Tail, wings, body, belly, head with horns, big friendly eyes.
    cairo_new_path(cr);
    // The tail's root lies inside the body's ellipse, which is painted later and hides it.
    cairo_move_to(cr, 62, 80);
    cairo_curve_to(cr, 86, 84, 94, 70, 90, 58);
    cairo_curve_to(cr, 88, 68, 80, 74, 62, 72);
    cairo_close_path(cr);
    Shade(cr, green, 2);
    StarPath(cr, 90, 56, 6, 2.5, 3, 0.3);
    Shade(cr, Hex("#ff7043"), 1.5);
    for (int side : {-1, 1}) {
        cairo_new_path(cr);
        cairo_move_to(cr, 50 + side * 12, 50);
        cairo_curve_to(cr, 50 + side * 30, 30, 50 + side * 44, 34, 50 + side * 42, 46);
        cairo_curve_to(cr, 50 + side * 36, 46, 50 + side * 34, 52, 50 + side * 30, 58);
        cairo_close_path(cr);
        Shade(cr, Hex("#ff8a65"), 2);
    }
    Ellipse(cr, 50, 70, 22, 22);
    ShadeRound(cr, green, 50, 70, 22, 2.5);
    Ellipse(cr, 50, 74, 13, 15);
    Shade(cr, belly, 1.5);
    for (int side : {-1, 1}) {
        cairo_new_path(cr);
        cairo_move_to(cr, 50 + side * 10, 18);
        cairo_line_to(cr, 50 + side * 16, 4);
        cairo_line_to(cr, 50 + side * 18, 20);
        cairo_close_path(cr);
        Shade(cr, Hex("#ffe082"), 1.5);
    }
    Ellipse(cr, 50, 34, 22, 19);
    ShadeRound(cr, green, 50, 34, 20, 2.5);
    Ellipse(cr, 50, 42, 12, 7);
    Shade(cr, Lighter(green, 0.3), 1.5);
    for (int side : {-1, 1}) {
        Circle(cr, 50 + side * 9, 29, 6);
        SetColour(cr, {1, 1, 1, 1});
        cairo_fill_preserve(cr);
        SetColour(cr, Darker(green, 0.6));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // The offset of 1 is not multiplied by side, so both pupils shift to the right and the
        // eyes look the same way; mirrored offsets would make them diverge.
        Circle(cr, 50 + side * 9 + 1, 30, 3.2);
        SetColour(cr, Hex("#1a1a2a"));
        cairo_fill(cr);
        Circle(cr, 50 + side * 9 + 2, 28.5, 1.1);
        SetColour(cr, {1, 1, 1, 1});
        cairo_fill(cr);
        Circle(cr, 50 + side * 3.5, 41, 1.2);
        SetColour(cr, Darker(green, 0.6));
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_arc(cr, 50, 44, 5, 0.4, M_PI - 0.4);
    SetColour(cr, Darker(green, 0.6));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// The axes are scaled separately, so a picture that isn't square stretches the figure and its
// lines: 200 x 300 scales x by 2 and y by 3. Any name but wizard or dragon gives the fairy.
void Character(cairo_t* cr, const PictureSpec& s) {
    const std::string who = Param(s.params, "who", "fairy");
    cairo_save(cr);
    cairo_scale(cr, s.width / 100.0, s.height / 100.0);
    if (who == "wizard")
        DrawWizard(cr);
    else if (who == "dragon")
        DrawDragon(cr);
    else
        DrawFairy(cr);
    cairo_restore(cr);
}

}  // namespace

// Replaces a recipe already stored under the same key.
void AddCharacterRecipes(std::map<std::string, PictureRecipe>& out) { out["character"] = Character; }

}  // namespace assetgen
