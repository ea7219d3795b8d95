// The wheels' parts: the bonus wheel's disc, the coin wheel's wedges and rim, pointers, hubs,
// pegs and the lamps around them.
#include <cmath>

#include "glyphs.h"
#include "recipes.h"

namespace assetgen {
namespace {

const Rgba kGold = Hex("#f5c542");

// The bonus wheel: coloured segments, gold dividers, a rim with studs. Labels are separate.
void WheelDisc(cairo_t* cr, const PictureSpec& s) {
    const int n = static_cast<int>(Param(s.params, "segments", 8.0));
    const double w = s.width, c = w / 2, r = c * 0.9;
    static const char* colours[] = {"#e53935", "#8e24aa", "#1e88e5", "#43a047",
                                    "#fb8c00", "#d81b60", "#00897b", "#fdd835"};
    Circle(cr, c, c + w * 0.01, c * 0.99);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_fill(cr);
    Circle(cr, c, c, c * 0.98);
    RadialSource(cr, c, c, r, c, c, c, {{0, Hex("#b8860b")}, {0.5, Hex("#fff2b0")}, {1, Hex("#9a6a08")}});
    cairo_fill(cr);
    // Segment 0 is centred at the top; segments go clockwise.
    for (int i = 0; i < n; ++i) {
        const double a0 = -M_PI / 2 + (i - 0.5) * 2 * M_PI / n, a1 = a0 + 2 * M_PI / n;
        cairo_new_path(cr);
        cairo_move_to(cr, c, c);
        cairo_arc(cr, c, c, r, a0, a1);
        cairo_close_path(cr);
        const Rgba col = Hex(colours[i % 8]);
        RadialSource(cr, c, c, r * 0.1, r, {{0, Lighter(col, 0.35)}, {1, Darker(col, 0.2)}});
        cairo_fill(cr);
        cairo_move_to(cr, c, c);
        cairo_line_to(cr, c + r * std::cos(a0), c + r * std::sin(a0));
        SetColour(cr, kGold);
        cairo_set_line_width(cr, w * 0.012);
        cairo_stroke(cr);
    }
    for (int i = 0; i < 2 * n; ++i) {
        const double a = -M_PI / 2 + i * M_PI / n;
        Circle(cr, c + (r + (c - r) * 0.45) * std::cos(a), c + (r + (c - r) * 0.45) * std::sin(a), w * 0.014);
        SetColour(cr, i % 2 ? Hex("#fffde7") : Hex("#ff5252"));
        cairo_fill(cr);
    }
    Sheen(cr, c - r, c - r, 2 * r, 2 * r, 0.15);
}

// The pointer above a wheel, tip down.
void Pointer(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    cairo_new_path(cr);
    cairo_move_to(cr, w / 2, h * 0.96);
    cairo_curve_to(cr, w * 0.3, h * 0.6, w * 0.06, h * 0.45, w * 0.06, h * 0.3);
    cairo_arc(cr, w / 2, h * 0.3, w * 0.44, M_PI, 2 * M_PI);
    cairo_curve_to(cr, w * 0.94, h * 0.45, w * 0.7, h * 0.6, w / 2, h * 0.96);
    cairo_close_path(cr);
    LinearSource(cr, 0, 0, w, h, {{0, Hex("#fff2b0")}, {0.5, kGold}, {1, Hex("#9a6a08")}});
    FillStroke(cr, Hex("#5c3a00"), w * 0.04);
    Circle(cr, w / 2, h * 0.3, w * 0.18);
    ShadeRound(cr, Hex("#e53935"), w / 2, h * 0.3, w * 0.18, w * 0.03);
}

// The hub in a wheel's centre.
void Hub(cairo_t* cr, const PictureSpec& s) {
    const double c = s.width / 2.0, r = c * 0.92;
    Circle(cr, c, c, r);
    RadialSource(cr, c * 0.8, c * 0.75, r * 0.05, c, c, r, {{0, Hex("#fff8d0")}, {0.6, kGold}, {1, Hex("#8a5a00")}});
    FillStroke(cr, Hex("#5c3a00"), r * 0.06);
    Circle(cr, c, c, r * 0.72);
    RadialSource(cr, c * 0.85, c * 0.8, r * 0.05, c, c, r * 0.72,
                 {{0, Hex("#ff8a80")}, {0.6, Hex("#d32f2f")}, {1, Hex("#7f0000")}});
    cairo_fill(cr);
    const std::string text = Param(s.params, "text", "");
    if (!text.empty()) {
        TextStyle t;
        t.size = r * 0.42;
        t.size = FitTextSize(cr, text, r * 1.3, t);
        t.outlineWidth = r * 0.04;
        CentredText(cr, text, c, c, t);
    }
}

// A peg on a wheel's rim.
void Peg(cairo_t* cr, const PictureSpec& s) {
    const double c = s.width / 2.0, r = c * 0.8;
    Circle(cr, c, c, r);
    ShadeRound(cr, Hex("#e0e0e0"), c, c, r, r * 0.2);
}

// A lamp of the rings around the wheels, off or on.
void Lamp(cairo_t* cr, const PictureSpec& s) {
    const double c = s.width / 2.0;
    const bool on = Param(s.params, "on", 0.0) > 0;
    const Rgba colour = ColourParam(s.params, "colour", Hex("#ffd54a"));
    if (on) {
        Circle(cr, c, c, c);
        RadialSource(cr, c, c, c * 0.3, c, {{0, WithAlpha(colour, 0.9)}, {1, WithAlpha(colour, 0)}});
        cairo_fill(cr);
    }
    Circle(cr, c, c, c * 0.5);
    if (on)
        RadialSource(cr, c * 0.85, c * 0.85, 0, c, c, c * 0.5, {{0, {1, 1, 1, 1}}, {0.5, Lighter(colour, 0.4)}, {1, colour}});
    else
        RadialSource(cr, c * 0.85, c * 0.85, 0, c, c, c * 0.5,
                     {{0, Darker(colour, 0.2)}, {1, Darker(colour, 0.65)}});
    FillStroke(cr, Darker(colour, 0.7), c * 0.1);
}

// One wedge of the coin wheel: its tip at the bottom centre of the picture and its arc along the
// top, as wide as the picture. Every segment shows the same picture, so each wedge carries two
// colours and neighbours alternate.
void Wedge(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height, r = h;
    const double half = std::asin(std::min(1.0, w / 2 / r));
    const Rgba colours[] = {ColourParam(s.params, "colour", Hex("#d62b4b")), ColourParam(s.params, "colour2", Hex("#6a1b9a"))};
    for (int side = 0; side < 2; ++side) {
        cairo_new_path(cr);
        cairo_move_to(cr, w / 2, h);
        const double a0 = -M_PI / 2 - half + side * half, a1 = a0 + half;
        cairo_arc(cr, w / 2, h, r, a0, a1);
        cairo_close_path(cr);
        RadialSource(cr, w / 2, h, r * 0.1, r, {{0, Lighter(colours[side], 0.35)}, {1, Darker(colours[side], 0.15)}});
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, w / 2, h);
    cairo_arc(cr, w / 2, h, r - 1, -M_PI / 2 - half, -M_PI / 2 + half);
    cairo_close_path(cr);
    SetColour(cr, kGold);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

// A wheel's rim: a gold ring with studs, clear in the middle so the wheel shows through.
void Rim(cairo_t* cr, const PictureSpec& s) {
    const double c = s.width / 2.0, outer = c * 0.99, inner = c * 0.9;
    cairo_new_path(cr);
    cairo_arc(cr, c, c, outer, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, c, c, inner, 2 * M_PI, 0);
    RadialSource(cr, c, c, inner, c, c, outer, {{0, Hex("#9a6a08")}, {0.5, Hex("#fff2b0")}, {1, Hex("#9a6a08")}});
    cairo_fill(cr);
    const int studs = static_cast<int>(Param(s.params, "studs", 24.0));
    for (int i = 0; i < studs; ++i) {
        const double a = i * 2 * M_PI / studs, rr = (inner + outer) / 2;
        Circle(cr, c + rr * std::cos(a), c + rr * std::sin(a), (outer - inner) * 0.25);
        ShadeRound(cr, Hex("#fff8d0"), c + rr * std::cos(a), c + rr * std::sin(a), (outer - inner) * 0.25, 1);
    }
}

}  // namespace

void AddWheelRecipes(std::map<std::string, PictureRecipe>& out) {
    out["wheelDisc"] = WheelDisc;
    out["pointer"] = Pointer;
    out["hub"] = Hub;
    out["wedge"] = Wedge;
    out["rim"] = Rim;
    out["peg"] = Peg;
    out["lamp"] = Lamp;
}

}  // namespace assetgen
