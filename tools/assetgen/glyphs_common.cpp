// Painting helpers shared by every theme's glyphs.
#include <cmath>

#include "glyphs.h"

namespace assetgen {

// Supplies the paint that turns flat cairo paths into lit, outlined shapes, plus small finished
// details. Shade and ShadeRound colour a path the caller has already built, so the path must come
// first; Gloss, Twinkle and Leaf build their own, and Leaf finishes its body through Shade.
void Shade(cairo_t* cr, Rgba base, double outline) {
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    LinearSource(cr, x0, y0, x0 + (x1 - x0) * 0.3, y1,
                 {{0, Lighter(base, 0.45)}, {0.45, base}, {1, Darker(base, 0.35)}});
    FillStroke(cr, Darker(base, 0.62), outline);
}

void ShadeRound(cairo_t* cr, Rgba base, double cx, double cy, double r, double outline) {
    // The gradient ends at 1.05 r, so a circle of radius r stops just short of the darkest tone.
    RadialSource(cr, cx - r * 0.35, cy - r * 0.4, r * 0.05, cx, cy, r * 1.05,
                 {{0, Lighter(base, 0.55)}, {0.5, base}, {1, Darker(base, 0.4)}});
    FillStroke(cr, Darker(base, 0.62), outline);
}

void Gloss(cairo_t* cr, double cx, double cy, double rx, double ry, double angle, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    Ellipse(cr, 0, 0, rx, ry);
    // The fade is measured along the longer axis: with radii 10 and 5, the short side still has
    // half of alpha at its edge.
    RadialSource(cr, 0, 0, 0, std::max(rx, ry), {{0, {1, 1, 1, alpha}}, {1, {1, 1, 1, 0}}});
    cairo_fill(cr);
    cairo_restore(cr);
}

void Twinkle(cairo_t* cr, double cx, double cy, double r, Rgba colour) {
    cairo_save(cr);
    StarPath(cr, cx, cy, r, r * 0.18, 4);
    RadialSource(cr, cx, cy, 0, r, {{0, {1, 1, 1, colour.a}}, {0.35, colour}, {1, WithAlpha(colour, 0)}});
    cairo_fill(cr);
    Circle(cr, cx, cy, r * 0.45);
    RadialSource(cr, cx, cy, 0, r * 0.45, {{0, {1, 1, 1, colour.a}}, {1, WithAlpha(colour, 0)}});
    cairo_fill(cr);
    cairo_restore(cr);
}

void Leaf(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Rgba colour) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double len = std::hypot(dx, dy);
    // Half the width, at right angles to the leaf: from (0, 0) to (10, 0) with width 4 this is (0,
    // 2). The ends must differ, since len divides here.
    const double nx = -dy / len * width / 2, ny = dx / len * width / 2;
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0);
    cairo_curve_to(cr, x0 + dx * 0.25 + nx * 1.3, y0 + dy * 0.25 + ny * 1.3, x0 + dx * 0.7 + nx, y0 + dy * 0.7 + ny,
                   x1, y1);
    cairo_curve_to(cr, x0 + dx * 0.7 - nx, y0 + dy * 0.7 - ny, x0 + dx * 0.25 - nx * 1.3,
                   y0 + dy * 0.25 - ny * 1.3, x0, y0);
    cairo_close_path(cr);
    Shade(cr, colour, 2);
    // The midrib.
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x0 + dx * 0.85, y0 + dy * 0.85);
    SetColour(cr, Darker(colour, 0.45));
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
}

}  // namespace assetgen
