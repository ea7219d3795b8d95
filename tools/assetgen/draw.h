#pragma once
// Drawing helpers on top of Cairo: colours, paths, gradients, outlined text and soft glows.
// Every picture of the game is drawn with these, so the look stays the same everywhere.
#include <cairo.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace assetgen {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

// "#rrggbb" or "#rrggbbaa"; anything else reads as opaque magenta, so a typo shows.
Rgba Hex(std::string_view hex);
Rgba Mix(Rgba a, Rgba b, double t);
Rgba Lighter(Rgba c, double t);  // towards white by t (0..1)
Rgba Darker(Rgba c, double t);   // towards black by t (0..1)
Rgba WithAlpha(Rgba c, double a);

void SetColour(cairo_t* cr, Rgba c);

using Stops = std::initializer_list<std::pair<double, Rgba>>;
// Sets a linear or radial gradient as the source.
void LinearSource(cairo_t* cr, double x0, double y0, double x1, double y1, Stops stops);
void RadialSource(cairo_t* cr, double cx, double cy, double r0, double r1, Stops stops);
void RadialSource(cairo_t* cr, double fx, double fy, double r0, double cx, double cy, double r1, Stops stops);

// Paths (each starts a new path).
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void Circle(cairo_t* cr, double cx, double cy, double r);
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation = 0);
// A smooth closed shape through the points (Catmull-Rom turned into Bezier curves).
void SmoothClosed(cairo_t* cr, std::initializer_list<std::pair<double, double>> points);

// Fills the current path with the source, then strokes it with an outline; the path is kept
// for neither. `outline` of alpha 0 skips the stroke.
void FillStroke(cairo_t* cr, Rgba outline, double width);

// A soft glow: the path drawn by `path` stroked wide and faint several times.
void Glow(cairo_t* cr, const std::function<void()>& path, Rgba colour, double radius, int steps = 8);

// A glossy highlight: a white ellipse fading downwards over the top part of a box.
void Sheen(cairo_t* cr, double x, double y, double w, double h, double strength = 0.45);

// Text in DejaVu Sans (found through fontconfig), centred on (cx, cy), with a fill, an
// outline and a soft drop shadow. `size` is the em size in pixels.
struct TextStyle {
    double size = 32;
    bool bold = true;
    Rgba fill{1, 1, 1, 1};
    Rgba fill2{1, 1, 1, 0};  // a second colour makes a vertical gradient
    Rgba outline{0, 0, 0, 0.85};
    double outlineWidth = 3;
    double shadow = 2;  // drop-shadow offset; 0 for none
};
void CentredText(cairo_t* cr, const std::string& text, double cx, double cy, const TextStyle& style);
// Largest size (at most style.size) at which the text fits `maxWidth`.
double FitTextSize(cairo_t* cr, const std::string& text, double maxWidth, const TextStyle& style);

// A picture being drawn: an ARGB surface with its context.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Writes a PNG; false on failure.
    bool SavePng(const std::string& file) const;

private:
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// A tiny deterministic random source for scattered decoration (stars, bubbles, noise).
class Dice {
public:
    explicit Dice(unsigned seed) : state_(seed * 2654435761u + 1) {}
    double Next();  // uniform in [0, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }

private:
    unsigned long long state_;
};

// Stable seed from a text (a picture's path).
unsigned SeedOf(std::string_view text);

}  // namespace assetgen
