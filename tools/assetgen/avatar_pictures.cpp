// The built-in avatars of the ranking: friendly faces, each picture a different mix of skin,
// hair, background and one accessory, chosen by the picture's index.
#include <cmath>

#include "glyphs.h"
#include "recipes.h"

namespace assetgen {
namespace {

// Draws cartoon avatar heads with cairo from a small table of colour and style combinations. The
// registered recipe picks a table row by index, paints the rounded background, then clips to it
// and scales the context so that all face drawing happens on a 100 by 100 grid. The face is built
// back to front, so the order of the calls decides what covers what. Hair is split into a part
// behind the head and a part over the forehead, and both must get the same style and colour.
enum class Hair { Short, Long, Bun, Spiky, Bald, Curly };
enum class Extra { None, Glasses, Cap, Bow, Beard, Headphones };

// The three colours are hex strings that Hex turns into Rgba values at drawing time. The hair
// colour also tints the brows and the beard, so it matters even for Hair::Bald.
struct Look {
    const char* background;
    const char* skin;
    const char* hair;
    Hair hairStyle;
    Extra extra;
};

// Twelve looks; indexes past the end wrap around with a shifted background.
const Look kLooks[] = {
    {"#5c6bc0", "#f2c29b", "#4a2c1a", Hair::Short, Extra::None},
    {"#ec407a", "#e0a47a", "#1a1a1a", Hair::Long, Extra::Bow},
    {"#26a69a", "#8d5a3b", "#1a1a1a", Hair::Curly, Extra::Glasses},
    {"#ffa726", "#f7d7bf", "#e0b040", Hair::Spiky, Extra::None},
    {"#7e57c2", "#c68a5e", "#3a2418", Hair::Bun, Extra::None},
    {"#42a5f5", "#f2c29b", "#a0522d", Hair::Short, Extra::Cap},
    {"#66bb6a", "#5e3a24", "#0d0d0d", Hair::Bald, Extra::Beard},
    {"#ef5350", "#f7d7bf", "#d84315", Hair::Long, Extra::Glasses},
    {"#8d6e63", "#e0a47a", "#2b2b2b", Hair::Spiky, Extra::Headphones},
    {"#29b6f6", "#c68a5e", "#6d4c41", Hair::Curly, Extra::Bow},
    {"#ab47bc", "#f2c29b", "#9e9e9e", Hair::Short, Extra::Beard},
    {"#ffca28", "#8d5a3b", "#1a1a1a", Hair::Bun, Extra::Glasses},
};

// Runs before the neck and head are drawn, so only what sticks out past them stays visible. Styles
// without a branch here have nothing behind the head.
void HairBack(cairo_t* cr, Hair h, Rgba c) {
    if (h == Hair::Long) {
        RoundedRect(cr, 24, 34, 52, 56, 18);
        Shade(cr, c, 2.5);
    } else if (h == Hair::Bun) {
        Circle(cr, 50, 18, 12);
        ShadeRound(cr, c, 50, 18, 12, 2.5);
    } else if (h == Hair::Curly) {
        for (int i = 0; i < 9; ++i) {
            // Nine curls, 22.5 degrees apart, run from pi to 2 pi, which is the upper half because
            // y grows downwards. For i = 4 the angle is 1.5 pi and the curl sits at (50, 21),
            // right above the head.
            const double a = M_PI + i * M_PI / 8;
            Circle(cr, 50 + 27 * std::cos(a), 48 + 27 * std::sin(a), 10);
            ShadeRound(cr, c, 50 + 27 * std::cos(a), 48 + 27 * std::sin(a), 10, 2);
        }
    }
}

// Runs after the face, so the fringe lies over the forehead. Short, Long and Bun share one fringe
// and differ only in what HairBack drew.
void HairFront(cairo_t* cr, Hair h, Rgba c) {
    switch (h) {
        case Hair::Short:
        case Hair::Long:
        case Hair::Bun:
            cairo_new_path(cr);
            cairo_move_to(cr, 26, 50);
            cairo_curve_to(cr, 22, 22, 78, 22, 74, 50);
            cairo_curve_to(cr, 66, 38, 46, 34, 30, 42);
            cairo_close_path(cr);
            Shade(cr, c, 2.5);
            break;
        case Hair::Spiky:
            cairo_new_path(cr);
            cairo_move_to(cr, 26, 48);
            // Seven points, 8 units apart, take the outline from x = 26 to x = 74, the same span
            // the closing curve runs back over.
            for (int i = 0; i <= 6; ++i) {
                cairo_line_to(cr, 26 + i * 8, i % 2 ? 30 : 16 + (i == 3 ? -4 : 0));
            }
            cairo_line_to(cr, 74, 48);
            cairo_curve_to(cr, 64, 38, 40, 38, 26, 48);
            cairo_close_path(cr);
            Shade(cr, c, 2.5);
            break;
        case Hair::Curly:
            for (int i = 0; i < 5; ++i) {
                // Centres run from x = 32 to x = 68. With radius 8 and a step of 9 neighbours
                // overlap, so no forehead shows between them.
                Circle(cr, 32 + i * 9, 32 + (i % 2) * 3, 8);
                ShadeRound(cr, c, 32 + i * 9, 32 + (i % 2) * 3, 8, 2);
            }
            break;
        case Hair::Bald: break;
    }
}

// Expects a context already scaled to the 100 by 100 grid; every coordinate below is in those
// units, mostly mirrored around x = 50. Each part paints over the earlier ones, so moving a block
// changes what is hidden.
void Face(cairo_t* cr, const Look& look) {
    const Rgba skin = Hex(look.skin), hair = Hex(look.hair);
    // Shoulders in a shirt of the background's complementary shade.
    const Rgba shirt = Darker(Mix(Hex(look.background), Hex("#ffffff"), 0.35), 0.35);
    cairo_new_path(cr);
    cairo_move_to(cr, 14, 100);
    cairo_curve_to(cr, 16, 80, 30, 74, 50, 74);
    cairo_curve_to(cr, 70, 74, 84, 80, 86, 100);
    cairo_close_path(cr);
    Shade(cr, shirt, 2.5);
    // Comes after the shoulders and before the neck, so long hair falls over the shirt but stays
    // behind the head.
    HairBack(cr, look.hairStyle, hair);
    RoundedRect(cr, 43, 62, 14, 14, 5);
    Shade(cr, Darker(skin, 0.1), 2);
    Ellipse(cr, 50, 50, 23, 26);
    ShadeRound(cr, skin, 50, 50, 26, 2.5);
    for (int side : {-1, 1}) {
        // The ears are centred at x = 27 and x = 73, on the left and right edges of the head
        // ellipse, whose half width is 23.
        Circle(cr, 50 + side * 23, 52, 5);
        ShadeRound(cr, skin, 50 + side * 23, 52, 5, 2);
    }
    // Eyes, brows, cheeks, smile.
    for (int side : {-1, 1}) {
        Ellipse(cr, 50 + side * 9, 50, 3.2, 4);
        SetColour(cr, Hex("#1a1a1a"));
        cairo_fill(cr);
        Circle(cr, 50 + side * 9 + 1, 48.5, 1.1);
        SetColour(cr, {1, 1, 1, 1});
        cairo_fill(cr);
        Ellipse(cr, 50 + side * 14, 60, 4.5, 2.6);
        SetColour(cr, {0.95, 0.4, 0.4, 0.35});
        cairo_fill(cr);
        // cairo_fill has cleared the path, so the brow starts a new one and the cheek is not
        // stroked with it.
        cairo_move_to(cr, 50 + side * 5, 42);
        cairo_line_to(cr, 50 + side * 13, 41);
        SetColour(cr, Darker(hair, 0.2));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    // Angles grow clockwise on screen because y points down, so this arc passes through the bottom
    // of the circle and curves up at both ends.
    cairo_arc(cr, 50, 59, 8, 0.35, M_PI - 0.35);
    SetColour(cr, Hex("#7a2a1a"));
    cairo_set_line_width(cr, 2.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // The beard is drawn here and not in the switch below, so that the front hair still goes over
    // it. Its upper edge dips to y = 66 in the middle, close to the lowest point of the smile at y
    // = 67.
    if (look.extra == Extra::Beard) {
        cairo_new_path(cr);
        cairo_move_to(cr, 28, 52);
        cairo_curve_to(cr, 30, 84, 70, 84, 72, 52);
        cairo_curve_to(cr, 66, 64, 58, 62, 50, 66);
        cairo_curve_to(cr, 42, 62, 34, 64, 28, 52);
        cairo_close_path(cr);
        Shade(cr, hair, 2);
    }
    HairFront(cr, look.hairStyle, hair);
    // Accessories come last and so lie on top of the hair.
    switch (look.extra) {
        case Extra::Glasses:
            for (int side : {-1, 1}) {
                Circle(cr, 50 + side * 9, 50, 7);
                SetColour(cr, Hex("#222222"));
                cairo_set_line_width(cr, 2.2);
                cairo_stroke(cr);
            }
            // The bridge joins the inner lens edges: 41 + 7 = 48 and 59 - 7 = 52. It relies on the
            // colour and line width the loop left set on the context.
            cairo_move_to(cr, 48, 49);
            cairo_line_to(cr, 52, 49);
            cairo_stroke(cr);
            break;
        case Extra::Cap:
            cairo_new_path(cr);
            cairo_move_to(cr, 24, 42);
            cairo_curve_to(cr, 24, 16, 76, 16, 76, 42);
            cairo_close_path(cr);
            Shade(cr, Hex("#e53935"), 2.5);
            RoundedRect(cr, 48, 38, 36, 7, 3.5);
            Shade(cr, Hex("#c62828"), 2);
            break;
        case Extra::Bow:
            for (int side : {-1, 1}) {
                cairo_new_path(cr);
                cairo_move_to(cr, 66, 28);
                cairo_line_to(cr, 66 + side * 11, 20);
                cairo_line_to(cr, 66 + side * 11, 36);
                cairo_close_path(cr);
                Shade(cr, Hex("#ff4081"), 2);
            }
            Circle(cr, 66, 28, 3.5);
            ShadeRound(cr, Hex("#ff4081"), 66, 28, 3.5, 1.5);
            break;
        case Extra::Headphones:
            cairo_new_path(cr);
            cairo_arc(cr, 50, 48, 28, M_PI, 2 * M_PI);
            SetColour(cr, Hex("#263238"));
            cairo_set_line_width(cr, 5);
            cairo_stroke(cr);
            for (int side : {-1, 1}) {
                // Subtracting half the cup width of 12 centres each cup on an end of the band, at
                // x = 22 and x = 78.
                RoundedRect(cr, 50 + side * 28 - 6, 42, 12, 18, 5);
                Shade(cr, Hex("#37474f"), 2);
            }
            break;
        case Extra::None:
        case Extra::Beard: break;
    }
}

void Avatar(cairo_t* cr, const PictureSpec& s) {
    const int n = static_cast<int>(sizeof kLooks / sizeof kLooks[0]);
    // Negative indexes are raised to 0, since the remainder of a negative number would be negative
    // and read before the table.
    const int index = std::max(0, static_cast<int>(Param(s.params, "index", 0.0)));
    // With twelve looks, index 14 gives row 2, and the gradient below darkens its rim by 0.5
    // instead of 0.25. Adding a row changes which look the wrapped indexes get.
    Look look = kLooks[index % n];
    const double w = s.width, h = s.height;
    // A rounded square background with a soft spotlight, as the ranking rows show them.
    RoundedRect(cr, 0, 0, w, h, w * 0.18);
    const Rgba bg = Hex(look.background);
    RadialSource(cr, w * 0.5, h * 0.35, w * 0.05, w * 0.5, h * 0.5, w * 0.75,
                 {{0, Lighter(bg, 0.35)}, {1, Darker(bg, index >= n ? 0.5 : 0.25)}});
    cairo_fill(cr);
    cairo_save(cr);
    // The fill consumed the path, so the same outline is built again for clipping. Without the
    // clip the shoulders, which start at (14, 100), would poke out of the rounded bottom corners.
    RoundedRect(cr, 0, 0, w, h, w * 0.18);
    cairo_clip(cr);
    // Width and height scale separately, so a picture that is not square stretches the face. The
    // restore below undoes both scale and clip.
    cairo_scale(cr, w / 100, h / 100);
    Face(cr, look);
    cairo_restore(cr);
}

}  // namespace

// The drawing functions are private to this file, so the map entry is the way to reach them. An
// entry already stored under the same key is replaced.
void AddAvatarRecipes(std::map<std::string, PictureRecipe>& out) { out["avatar"] = Avatar; }

}  // namespace assetgen
