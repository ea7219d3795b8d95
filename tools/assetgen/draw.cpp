/*
 * Wraps Cairo in small steps that meet in the drawing context: a path helper leaves an unpainted
 * shape there, a colour or gradient helper sets the source, and a fill or stroke then uses both.
 * Glow, Sheen and CentredText paint by themselves and put the context's settings back, though not
 * the path. Canvas owns the surface and context and writes the result as a PNG, while SeedOf and
 * Dice turn a text into a repeatable run of numbers.
 */
#include "draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Each pair of digits becomes a value from 0 to 1: "6f" is 6 * 16 + 15 = 111, and 111 / 255 is
// about 0.435. With six digits the alpha slot keeps its initial 1.
Rgba Hex(std::string_view hex) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return {1, 0, 1, 1};
    double v[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return {1, 0, 1, 1};
        v[i] = (hi * 16 + lo) / 255.0;
    }
    return {v[0], v[1], v[2], v[3]};
}

Rgba Mix(Rgba a, Rgba b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// White is given c's own alpha, so mixing changes the colour but not the transparency.
Rgba Lighter(Rgba c, double t) { return Mix(c, {1, 1, 1, c.a}, t); }
Rgba Darker(Rgba c, double t) { return Mix(c, {0, 0, 0, c.a}, t); }
Rgba WithAlpha(Rgba c, double a) { return {c.r, c.g, c.b, a}; }

void SetColour(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

namespace {
void AddStops(cairo_pattern_t* p, Stops stops) {
    for (auto& [at, c] : stops) cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a);
}
// The context takes its own reference to the pattern, so ours is dropped here; p mustn't be used
// after this call.
void UsePattern(cairo_t* cr, cairo_pattern_t* p) {
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}
}  // namespace

void LinearSource(cairo_t* cr, double x0, double y0, double x1, double y1, Stops stops) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    AddStops(p, stops);
    UsePattern(cr, p);
}

void RadialSource(cairo_t* cr, double cx, double cy, double r0, double r1, Stops stops) {
    RadialSource(cr, cx, cy, r0, cx, cy, r1, stops);
}

void RadialSource(cairo_t* cr, double fx, double fy, double r0, double cx, double cy, double r1, Stops stops) {
    cairo_pattern_t* p = cairo_pattern_create_radial(fx, fy, r0, cx, cy, r1);
    AddStops(p, stops);
    UsePattern(cr, p);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A larger radius would make the corners overlap: a 40 x 20 box with r = 15 gets 10, which
    // turns its short sides into half circles.
    r = std::min({r, w / 2, h / 2});
    cairo_new_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Circle(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Undoing the scale before any stroke keeps the pen round, while the path stays oval. Neither
    // radius may be 0, as Cairo rejects such a scale and leaves the context in an error state.
    cairo_restore(cr);
    cairo_close_path(cr);
}

void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation) {
    cairo_new_path(cr);
    for (int i = 0; i < 2 * points; ++i) {
        // Subtracting pi / 2 puts the first tip straight up. Five points give ten vertices, 36
        // degrees apart, alternating between outer and inner.
        const double a = rotation - M_PI / 2 + i * M_PI / points;
        const double r = i % 2 == 0 ? outer : inner;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void SmoothClosed(cairo_t* cr, std::initializer_list<std::pair<double, double>> list) {
    const std::vector<std::pair<double, double>> p(list);
    const std::size_t n = p.size();
    cairo_new_path(cr);
    if (n < 3) return;
    cairo_move_to(cr, p[0].first, p[0].second);
    for (std::size_t i = 0; i < n; ++i) {
        // Indexes wrap so that the curve closes smoothly: with four points, i = 0 takes p[3] as
        // its predecessor. Adding n first keeps the unsigned index from going below zero.
        const auto& p0 = p[(i + n - 1) % n];
        const auto& p1 = p[i];
        const auto& p2 = p[(i + 1) % n];
        const auto& p3 = p[(i + 2) % n];
        cairo_curve_to(cr, p1.first + (p2.first - p0.first) / 6, p1.second + (p2.second - p0.second) / 6,
                       p2.first - (p3.first - p1.first) / 6, p2.second - (p3.second - p1.second) / 6, p2.first,
                       p2.second);
    }
    cairo_close_path(cr);
}

void FillStroke(cairo_t* cr, Rgba outline, double width) {
    cairo_fill_preserve(cr);
    if (outline.a > 0 && width > 0) {
        SetColour(cr, outline);
        cairo_set_line_width(cr, width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

void Glow(cairo_t* cr, const std::function<void()>& path, Rgba colour, double radius, int steps) {
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Each pass reaches radius * i / steps to either side of the path, so the passes pile up near
    // it and thin out further away. Radius 8 with 8 steps gives widths 16, 14 and so on down to 2,
    // each at alpha 0.2 for an opaque colour.
    for (int i = steps; i >= 1; --i) {
        path();
        SetColour(cr, WithAlpha(colour, colour.a * 1.6 / steps));
        cairo_set_line_width(cr, 2 * radius * i / steps);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void Sheen(cairo_t* cr, double x, double y, double w, double h, double strength) {
    cairo_save(cr);
    Ellipse(cr, x + w / 2, y + h * 0.28, w * 0.42, h * 0.2);
    // The gradient spans the ellipse's exact height, 0.28 +/- 0.2 of h, so the white has faded out
    // at its lower edge.
    LinearSource(cr, 0, y + h * 0.08, 0, y + h * 0.48, {{0, {1, 1, 1, strength}}, {1, {1, 1, 1, 0}}});
    cairo_fill(cr);
    cairo_restore(cr);
}

namespace {
void SelectFont(cairo_t* cr, const TextStyle& style, double size) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}
}  // namespace

double FitTextSize(cairo_t* cr, const std::string& text, double maxWidth, const TextStyle& style) {
    cairo_save(cr);
    SelectFont(cr, style, style.size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_restore(cr);
    const double w = e.x_advance + style.outlineWidth;
    // Width grows in proportion to size: 200 wide at size 32 with 150 allowed gives 24. The caller
    // has to put the result into style.size itself.
    return w <= maxWidth || w <= 0 ? style.size : style.size * maxWidth / w;
}

void CentredText(cairo_t* cr, const std::string& text, double cx, double cy, const TextStyle& style) {
    cairo_save(cr);
    SelectFont(cr, style, style.size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    // Centre on the advance width and on the capital height, so numbers and words line up.
    const double x = cx - e.x_advance / 2;
    const double y = cy + (fe.ascent - fe.descent) / 2 - style.size * 0.06;
    if (style.shadow > 0) {
        cairo_new_path(cr);
        cairo_move_to(cr, x + style.shadow * 0.6, y + style.shadow);
        cairo_text_path(cr, text.c_str());
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_set_line_width(cr, style.outlineWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    if (style.outline.a > 0 && style.outlineWidth > 0) {
        SetColour(cr, style.outline);
        // Half of the stroke falls inside the letters, where an opaque fill then covers it, so the
        // width is doubled to leave outlineWidth showing outside.
        cairo_set_line_width(cr, style.outlineWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    if (style.fill2.a > 0)
        LinearSource(cr, 0, y - fe.ascent * 0.8, 0, y, {{0, style.fill}, {1, style.fill2}});
    else
        SetColour(cr, style.fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Members are initialised in the order the class declares them; surface_ must stay before cr_,
// which is made from it.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_BEST);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

bool Canvas::SavePng(const std::string& file) const {
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, file.c_str()) == CAIRO_STATUS_SUCCESS;
}

double Dice::Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves the top 53 bits and the divisor is 2^53, so the result stays below 1 and
    // fits a double exactly.
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
}

unsigned SeedOf(std::string_view text) {
    unsigned h = 2166136261u;
    // The cast makes bytes above 127 count the same whether char is signed or not; unsigned
    // overflow simply wraps.
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

}  // namespace assetgen
