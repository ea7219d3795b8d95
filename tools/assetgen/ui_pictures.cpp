// Screen furniture: panels, buttons, bars, frames, captions and small icons. One casino look
// for every machine: deep colours, gold rims, glossy tops.
#include <cmath>

#include "glyphs.h"
#include "recipes.h"

namespace assetgen {
namespace {

const Rgba kGold = Hex("#f5c542");

std::string Text(const PictureSpec& s) { return Param(s.params, "text", ""); }

// A gold rim stroked around the current path (kept).
void GoldRim(cairo_t* cr, double width, double y0, double y1) {
    // The gradient spans y0 to y1, so callers pass the vertical extent of the shape, and the sharp
    // change from gold to dark near the middle reads as metal. As the path survives the stroke,
    // callers clear it with cairo_new_path before drawing on.
    LinearSource(cr, 0, y0, 0, y1, {{0, Hex("#fff2b0")}, {0.45, kGold}, {0.55, Hex("#b8860b")}, {1, Hex("#ffe27a")}});
    cairo_set_line_width(cr, width);
    cairo_stroke_preserve(cr);
}

void Fill(cairo_t* cr, const PictureSpec& s) {
    // cairo_paint covers the whole surface, so the picture's size isn't needed. Without a colour
    // the result is a 60% black veil.
    SetColour(cr, ColourParam(s.params, "colour", {0, 0, 0, 0.6}));
    cairo_paint(cr);
}

void Panel(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height, m = std::min(w, h);
    // Sizes follow the shorter side, with a floor of 3 for the rim. A 400 by 300 panel gets a rim
    // of 9 and a corner radius of 36.
    const double rim = std::max(3.0, m * 0.03), r = Param(s.params, "radius", m * 0.12);
    const Rgba body = ColourParam(s.params, "colour", Hex("#3b1f6b"));
    // The shadow ends at h - rim + 2 and the body at h - rim - 2, so 4 pixels of shadow reach
    // below the body. The rim, stroked later, covers part or all of that.
    RoundedRect(cr, rim, rim + 2, w - 2 * rim, h - 2 * rim, r);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_fill(cr);
    RoundedRect(cr, rim, rim, w - 2 * rim, h - 2 * rim - 2, r);
    LinearSource(cr, 0, 0, 0, h, {{0, Lighter(body, 0.25)}, {0.5, body}, {1, Darker(body, 0.45)}});
    cairo_fill_preserve(cr);
    GoldRim(cr, rim, 0, h);
    // GoldRim keeps the body's outline; dropping it here stops it from being stroked again with
    // the thin inner line.
    cairo_new_path(cr);
    // The inner line lies 1.2 rims further in than the body's edge, and its radius shrinks by the
    // same amount, so the corners stay concentric. With rim 9 and radius 36 that is an inset of
    // 19.8 and a radius of 25.2.
    RoundedRect(cr, rim * 2.2, rim * 2.2, w - 4.4 * rim, h - 4.4 * rim - 2, std::max(1.0, r - rim * 1.2));
    SetColour(cr, WithAlpha(Lighter(body, 0.5), 0.35));
    cairo_set_line_width(cr, std::max(1.0, rim * 0.4));
    cairo_stroke(cr);
    if (Param(s.params, "gloss", 1.0) > 0) Sheen(cr, rim, rim, w - 2 * rim, std::min(h, w) * 0.5, 0.18);
    const std::string title = Param(s.params, "title", "");
    // "band" asks for the ribbon even when there is no title to put on it.
    if (!title.empty() || Param(s.params, "band", 0.0) > 0) {
        // A ribbon across the top edge carries the title.
        const double rh = std::min(h * 0.22, 80.0), rw = w * 0.62, rx = (w - rw) / 2, ry = rim * 0.5;
        // The ribbon takes 22% of the height up to 80 pixels: 66 on a panel 300 high, 80 on one
        // 500 high.
        RoundedRect(cr, rx, ry, rw, rh, rh * 0.35);
        const Rgba ribbon = ColourParam(s.params, "ribbon", Hex("#d62b4b"));
        LinearSource(cr, 0, ry, 0, ry + rh, {{0, Lighter(ribbon, 0.3)}, {1, Darker(ribbon, 0.35)}});
        cairo_fill_preserve(cr);
        GoldRim(cr, rim * 0.7, ry, ry + rh);
        cairo_new_path(cr);
        TextStyle t;
        t.size = rh * 0.64;
        t.size = FitTextSize(cr, title, rw * 0.88, t);
        t.fill = Hex("#fffbe6");
        t.fill2 = Hex("#ffd54a");
        t.outline = Darker(ribbon, 0.6);
        t.outlineWidth = rh * 0.05;
        CentredText(cr, title, w / 2, ry + rh / 2, t);
    }
    const std::string text = Text(s);
    if (!text.empty()) {
        TextStyle t;
        t.size = Param(s.params, "textSize", h * 0.4);
        // FitTextSize gets the wanted size through t, so t.size has to be set first. The outline
        // width comes after, so that it follows the fitted size.
        t.size = FitTextSize(cr, text, w * 0.84, t);
        t.fill = Hex("#fffbe6");
        t.fill2 = kGold;
        t.outline = Hex("#3a1a00");
        t.outlineWidth = t.size * 0.07;
        // "textY" is a fraction of the panel's height, 0.5 being the middle.
        CentredText(cr, text, w / 2, Param(s.params, "textY", 0.5) * h, t);
    }
}

void Button(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    // The lip is the strip of darker colour left visible below the face. At h = 100 the lip is 8
    // and the rim 4: the face runs from 4 to 88 and the shape behind it from 12 to 96.
    const double r = Param(s.params, "radius", h * 0.32), lip = h * 0.08, rim = std::max(2.0, h * 0.04);
    const Rgba c = ColourParam(s.params, "colour", Hex("#2f80ed"));
    // Shadow, the darker lip under the face, the face, its gloss.
    RoundedRect(cr, rim, rim + lip, w - 2 * rim, h - 2 * rim - lip, r);
    SetColour(cr, Darker(c, 0.55));
    cairo_fill_preserve(cr);
    SetColour(cr, Darker(c, 0.75));
    cairo_set_line_width(cr, rim * 1.6);
    cairo_stroke(cr);
    RoundedRect(cr, rim, rim, w - 2 * rim, h - 2 * rim - lip, r);
    LinearSource(cr, 0, rim, 0, h - lip, {{0, Lighter(c, 0.45)}, {0.5, c}, {1, Darker(c, 0.25)}});
    cairo_fill_preserve(cr);
    // Both branches keep the face's path, which the cairo_new_path after them clears for the
    // gloss.
    if (Param(s.params, "goldRim", 1.0) > 0)
        GoldRim(cr, rim, 0, h);
    else {
        SetColour(cr, Darker(c, 0.5));
        cairo_set_line_width(cr, rim);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
    cairo_save(cr);
    // The gloss is inset by two rims and covers about the upper half of the face, fading from 55%
    // white to 5%.
    RoundedRect(cr, rim * 2, rim * 2, w - 4 * rim, (h - lip) * 0.48, r * 0.8);
    LinearSource(cr, 0, rim, 0, (h - lip) * 0.5, {{0, {1, 1, 1, 0.55}}, {1, {1, 1, 1, 0.05}}});
    cairo_fill(cr);
    cairo_restore(cr);
    const std::string text = Text(s);
    if (!text.empty()) {
        TextStyle t;
        t.size = (h - lip) * 0.46;
        t.size = FitTextSize(cr, text, w * 0.8, t);
        t.outline = Darker(c, 0.6);
        t.outlineWidth = t.size * 0.08;
        // The text is centred on the face, not on the whole picture, or it would sit too low over
        // the lip: at h = 100 it goes to y = 46.
        CentredText(cr, text, w / 2, (h - lip) / 2, t);
    }
}

// A round icon button: "close", "left", "right", "plus", "minus", "check", "info", "sound".
void IconButton(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height, cx = w / 2, cy = h / 2, r = std::min(w, h) * 0.45;
    const Rgba c = ColourParam(s.params, "colour", Hex("#d62b4b"));
    // This darker disc lies 6% of the radius lower than the face drawn over it, so only a crescent
    // at the bottom stays visible.
    Circle(cr, cx, cy + r * 0.06, r);
    SetColour(cr, Darker(c, 0.6));
    cairo_fill(cr);
    Circle(cr, cx, cy, r * 0.97);
    RadialSource(cr, cx - r * 0.3, cy - r * 0.4, r * 0.1, cx, cy, r, {{0, Lighter(c, 0.5)}, {0.6, c}, {1, Darker(c, 0.3)}});
    cairo_fill_preserve(cr);
    GoldRim(cr, r * 0.1, cy - r, cy + r);
    cairo_new_path(cr);
    const std::string icon = Param(s.params, "icon", "close");
    // k is the icon's half extent, about 19 pixels on a 100-pixel button. The branches below only
    // build a path in these units; the strokes after them draw it. An unknown icon name adds no
    // path and leaves a plain button.
    const double k = r * 0.42;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (icon == "close") {
        cairo_move_to(cr, cx - k, cy - k);
        cairo_line_to(cr, cx + k, cy + k);
        cairo_move_to(cr, cx + k, cy - k);
        cairo_line_to(cr, cx - k, cy + k);
    } else if (icon == "left" || icon == "right") {
        // The sign mirrors the arrow, so one set of points serves both directions.
        const double d = icon == "left" ? -1 : 1;
        cairo_move_to(cr, cx - d * k * 0.5, cy - k);
        cairo_line_to(cr, cx + d * k * 0.6, cy);
        cairo_line_to(cr, cx - d * k * 0.5, cy + k);
    } else if (icon == "plus" || icon == "minus") {
        cairo_move_to(cr, cx - k, cy);
        cairo_line_to(cr, cx + k, cy);
        if (icon == "plus") {
            cairo_move_to(cr, cx, cy - k);
            cairo_line_to(cr, cx, cy + k);
        }
    } else if (icon == "check") {
        cairo_move_to(cr, cx - k, cy);
        cairo_line_to(cr, cx - k * 0.2, cy + k * 0.75);
        cairo_line_to(cr, cx + k, cy - k * 0.7);
    } else if (icon == "info") {
        cairo_move_to(cr, cx, cy - k * 0.1);
        cairo_line_to(cr, cx, cy + k);
        // The dot of the "i" is a very short line, which the round caps swell into a dot.
        cairo_move_to(cr, cx, cy - k * 0.75);
        cairo_line_to(cr, cx, cy - k * 0.7);
    }
    // The icon is stroked twice: a wide dark line first, then a narrower white one on the same
    // path. What remains of the dark line is an outline of 0.07 r on each side.
    SetColour(cr, Darker(c, 0.65));
    cairo_set_line_width(cr, r * 0.34);
    cairo_stroke_preserve(cr);
    SetColour(cr, {1, 1, 1, 1});
    cairo_set_line_width(cr, r * 0.2);
    cairo_stroke(cr);
    // The highlight comes last so that it lies over the icon as well as the disc.
    Gloss(cr, cx - r * 0.3, cy - r * 0.45, r * 0.45, r * 0.2, -0.4, 0.5);
}

// A bar across the screen: top or bottom of the main screen.
void Bar(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    // `top` tells where the bar sits on the screen, not where its gold is: the default edge
    // "bottom" makes it true and puts the gold at the lower end of the picture.
    const bool top = Param(s.params, "edge", "bottom") == "bottom";  // the gold edge faces the reels
    const Rgba c = ColourParam(s.params, "colour", Hex("#2a1450"));
    cairo_rectangle(cr, 0, 0, w, h);
    LinearSource(cr, 0, 0, 0, h, {{0, Lighter(c, 0.2)}, {0.5, c}, {1, Darker(c, 0.5)}});
    cairo_fill(cr);
    const double edge = std::max(3.0, h * 0.07);
    cairo_rectangle(cr, 0, top ? h - edge : 0, w, edge);
    LinearSource(cr, 0, top ? h - edge : 0, 0, top ? h : edge, {{0, Hex("#fff2b0")}, {0.5, kGold}, {1, Hex("#9a6a08")}});
    cairo_fill(cr);
    // Faint diamond pattern for texture.
    for (double x = 0; x < w; x += h * 0.5) {
        // The lines all slant the same way, each ending below the point where the next one starts.
        // They form one path with one stroke, so the faint white doesn't add up where lines meet.
        // The height must be above 0, or x would never advance.
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + h * 0.5, h);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.04);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// The fill of a progress bar (drawn with the image's fill amount).
void Progress(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    const Rgba c = ColourParam(s.params, "colour", Hex("#36d17a"));
    RoundedRect(cr, 1, 1, w - 2, h - 2, h / 2);
    LinearSource(cr, 0, 0, 0, h, {{0, Lighter(c, 0.5)}, {0.45, c}, {1, Darker(c, 0.35)}});
    FillStroke(cr, Darker(c, 0.6), 1.5);
    // This highlight runs from 15% to 45% of the height. Its ends are pulled in by 30% of the
    // height to stay clear of the bar's rounded ends.
    RoundedRect(cr, h * 0.3, h * 0.15, w - h * 0.6, h * 0.3, h * 0.15);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
    cairo_fill(cr);
}

// A glowing frame, clear inside: the mark of a winning cell, a highlighted row.
void ChoiceFrame(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height, m = std::min(w, h);
    // The margin is the room for the glow, whose reach of 0.95 margins keeps it inside the
    // picture. A 200-pixel square gets a margin of 20 and a frame 160 wide.
    const double margin = Param(s.params, "margin", m * 0.1);
    const double iw = w - 2 * margin, ih = h - 2 * margin;
    const Rgba glow = ColourParam(s.params, "colour", Hex("#ffe27a"));
    // The outline is a lambda because it is needed twice: Glow takes it to draw the halo, and the
    // sharp line on top needs the path afresh.
    auto ring = [&] { RoundedRect(cr, margin, margin, iw, ih, std::min(iw, ih) * Param(s.params, "round", 0.16)); };
    Glow(cr, ring, glow, margin * 0.95, 8);
    ring();
    LinearSource(cr, 0, margin, 0, h - margin, {{0, Lighter(glow, 0.6)}, {0.5, glow}, {1, Darker(glow, 0.3)}});
    cairo_set_line_width(cr, std::max(2.0, std::min(iw, ih) * 0.04));
    cairo_stroke(cr);
}

// A small lit square (the cells of the payline diagrams).
void Cell(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    const Rgba c = ColourParam(s.params, "colour", Hex("#ffd54a"));
    RoundedRect(cr, w * 0.08, h * 0.08, w * 0.84, h * 0.84, w * 0.2);
    // The gradient's bright centre is up and to the left of the cell's middle, so the square looks
    // lit from there.
    RadialSource(cr, w * 0.4, h * 0.35, 0, w / 2, h / 2, w * 0.6, {{0, Lighter(c, 0.6)}, {1, Darker(c, 0.2)}});
    FillStroke(cr, Darker(c, 0.6), std::max(1.0, w * 0.06));
}

// A rubber stamp: a ring and a word, tilted.
void Stamp(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height, r = std::min(w, h) * 0.44;
    const Rgba c = ColourParam(s.params, "colour", Hex("#e53935"));
    cairo_save(cr);
    // With the origin moved to the centre, the rings and the word can be placed at 0, 0 and tilt
    // together. The angle of -0.26 radians is about 15 degrees anticlockwise; cairo_restore undoes
    // both.
    cairo_translate(cr, w / 2, h / 2);
    cairo_rotate(cr, -0.26);
    Circle(cr, 0, 0, r);
    SetColour(cr, WithAlpha(c, 0.15));
    cairo_fill_preserve(cr);
    SetColour(cr, c);
    cairo_set_line_width(cr, r * 0.1);
    cairo_stroke(cr);
    // The stroke before this consumed its path but not the colour, so the thinner inner ring needs
    // only a new path and width.
    Circle(cr, 0, 0, r * 0.82);
    cairo_set_line_width(cr, r * 0.04);
    cairo_stroke(cr);
    TextStyle t;
    const std::string text = Text(s);
    t.size = r * 0.5;
    // The word may be 1.5 r wide, which fits within the inner ring's diameter of 1.64 r.
    t.size = FitTextSize(cr, text, r * 1.5, t);
    t.fill = c;
    t.outline = {1, 1, 1, 0.9};
    t.outlineWidth = t.size * 0.06;
    t.shadow = 0;
    CentredText(cr, text, 0, 0, t);
    cairo_restore(cr);
}

// Light rays turning round a centre (drawn behind a title).
void Rays(cairo_t* cr, const PictureSpec& s) {
    const double c = std::min(s.width, s.height) / 2.0;
    const int n = static_cast<int>(Param(s.params, "rays", 16.0));
    const Rgba colour = ColourParam(s.params, "colour", Hex("#ffe082"));
    for (int i = 0; i < n; ++i) {
        const double a = i * 2 * M_PI / n;
        cairo_new_path(cr);
        cairo_move_to(cr, s.width / 2.0, s.height / 2.0);
        // cairo_arc joins the current point to the start of the arc, so starting from the centre
        // yields a wedge. A wedge fills 0.45 of its share of the circle: with 16 rays they are
        // 22.5 degrees apart and about 10 wide.
        cairo_arc(cr, s.width / 2.0, s.height / 2.0, c, a - M_PI / n * 0.45, a + M_PI / n * 0.45);
        cairo_close_path(cr);
        // The colour reaches zero alpha at radius c, exactly where the wedge ends, so the arc
        // leaves no visible edge.
        RadialSource(cr, s.width / 2.0, s.height / 2.0, c * 0.1, c,
                     {{0, WithAlpha(colour, 0.8)}, {1, WithAlpha(colour, 0)}});
        cairo_fill(cr);
    }
}

// The advertising layer's strip: a plain dark band that says what it is.
void AdBanner(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    cairo_rectangle(cr, 0, 0, w, h);
    LinearSource(cr, 0, 0, 0, h, {{0, Hex("#3a3f4a")}, {1, Hex("#1c1f26")}});
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 0, w, 2);
    SetColour(cr, Hex("#8a90a0"));
    cairo_fill(cr);
    TextStyle t;
    // The size depends on the height alone; unlike the other captions, this one doesn't go through
    // FitTextSize.
    t.size = h * 0.4;
    t.bold = false;
    t.fill = Hex("#c8ccd8");
    // A transparent outline and no shadow turn off the decoration that TextStyle can add, leaving
    // flat lettering.
    t.outline = {0, 0, 0, 0};
    t.shadow = 0;
    CentredText(cr, Param(s.params, "text", "ADVERTISEMENT"), w / 2, h / 2, t);
}

// A column of light that rises behind a reel while it keeps players waiting.
void GlowColumn(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    const Rgba c = ColourParam(s.params, "colour", Hex("#ffd54a"));
    cairo_rectangle(cr, 0, 0, w, h);
    LinearSource(cr, 0, 0, w, 0, {{0, WithAlpha(c, 0)}, {0.5, WithAlpha(c, 0.55)}, {1, WithAlpha(c, 0)}});
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    LinearSource(cr, 0, 0, 0, h, {{0, {0, 0, 0, 0.6}}, {0.5, {0, 0, 0, 0}}, {1, {0, 0, 0, 0.6}}});
    // DEST_OUT removes what is already drawn in proportion to the new source's alpha; its black
    // never shows. At the top and bottom 0.6 is taken away, so the middle of the column drops from
    // 0.55 alpha to 0.22. The operator must go back to OVER, or the twinkles would erase too.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // The seed comes from the picture's path, not from a clock, so the sparks don't depend on when
    // the tool runs.
    Dice dice(SeedOf(s.path));
    for (int i = 0; i < 14; ++i)
        Twinkle(cr, dice.Range(w * 0.2, w * 0.8), dice.Range(h * 0.1, h * 0.9), dice.Range(6, 14),
                WithAlpha(Lighter(c, 0.5), dice.Range(0.5, 1)));
}

// A caption in big gold letters that breathes and shimmers; frames loop seamlessly.
void TextBanner(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    // t runs from 0 up to just below 1, so the frame after the last would equal frame 0 and the
    // loop has no jump. s.frames must not be 0. With 20 frames, frame 5 has t = 0.25 and the
    // largest scale, 1.05.
    const double t = static_cast<double>(s.frame) / s.frames;
    const std::string text = Text(s);
    const Rgba glow = ColourParam(s.params, "glow", Hex("#ff9800"));
    const double scale = 1 + 0.05 * std::sin(2 * M_PI * t);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, scale, scale);
    TextStyle st;
    st.size = h * 0.5;
    // The fitted width leaves room for the breathing: 0.86 of the width grows to about 0.9 at full
    // scale.
    st.size = FitTextSize(cr, text, w * 0.86, st);
    // The glow behind the letters.
    Ellipse(cr, 0, 0, w * 0.45, h * 0.42);
    RadialSource(cr, 0, 0, 0, w * 0.45, {{0, WithAlpha(glow, 0.55)}, {1, WithAlpha(glow, 0)}});
    cairo_fill(cr);
    st.fill = Hex("#fffbe0");
    st.fill2 = Hex("#ffb300");
    st.outline = Hex("#6a1b00");
    st.outlineWidth = st.size * 0.08;
    st.shadow = st.size * 0.06;
    CentredText(cr, text, 0, 0, st);
    cairo_restore(cr);
    // A shimmer band sweeping across once per loop.
    const double x = -w * 0.3 + t * w * 1.6;
    // The band's centre starts 0.3 widths left of the picture and heads for 1.3 widths, so on a
    // wide banner it is out of sight when the loop restarts. The gradient's slight downward slope
    // tilts the band.
    cairo_rectangle(cr, 0, 0, w, h);
    LinearSource(cr, x - w * 0.12, 0, x + w * 0.12, h * 0.3,
                 {{0, {1, 1, 1, 0}}, {0.5, {1, 1, 1, 0.5}}, {1, {1, 1, 1, 0}}});
    // ATOP colours only where something is already drawn, so the shimmer crosses the letters and
    // their glow but leaves the clear background clear.
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const double spots[][2] = {{0.1, 0.25}, {0.88, 0.2}, {0.8, 0.82}, {0.16, 0.78}, {0.5, 0.1}};
    for (int i = 0; i < 5; ++i) {
        // Each twinkle runs a fifth of a loop ahead of the one before. Its strength a is 0 at both
        // ends of its cycle, which hides the wrap by fmod. At t = 0.5 the fourth has p = 0.1 and a
        // of about 0.31.
        const double p = std::fmod(t + i / 5.0, 1.0), a = std::sin(M_PI * p);
        Twinkle(cr, spots[i][0] * w, spots[i][1] * h, h * 0.12 * (0.4 + 0.6 * a), {1, 0.95, 0.7, a});
    }
}

// A small round marker: page dots and the like.
void Dot(cairo_t* cr, const PictureSpec& s) {
    // Taking 42% of the shorter side leaves room for the outline around the disc.
    const double r = std::min(s.width, s.height) * 0.42, cx = s.width / 2.0, cy = s.height / 2.0;
    const Rgba c = ColourParam(s.params, "colour", Hex("#ffffff"));
    Circle(cr, cx, cy, r);
    RadialSource(cr, cx - r * 0.3, cy - r * 0.3, 0, cx, cy, r, {{0, Lighter(c, 0.6)}, {1, Darker(c, 0.2)}});
    FillStroke(cr, Darker(c, 0.6), r * 0.18);
}

// A tick box, empty or ticked.
void Toggle(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height, m = std::min(w, h);
    RoundedRect(cr, m * 0.06, m * 0.06, w - m * 0.12, h - m * 0.12, m * 0.2);
    LinearSource(cr, 0, 0, 0, h, {{0, Hex("#fdfdfd")}, {1, Hex("#c9cfdb")}});
    FillStroke(cr, Hex("#4a3a6a"), m * 0.07);
    // The tick is added over the same box, so the empty and ticked pictures line up when one
    // replaces the other.
    if (Param(s.params, "on", 0.0) > 0) {
        cairo_move_to(cr, w * 0.24, h * 0.52);
        cairo_line_to(cr, w * 0.43, h * 0.72);
        cairo_line_to(cr, w * 0.78, h * 0.28);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        SetColour(cr, Hex("#1e9e4a"));
        cairo_set_line_width(cr, m * 0.14);
        cairo_stroke(cr);
    }
}

// A text field's box.
void Field(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    // The inset of 2 pixels keeps the outline from being cut off at the picture's edge.
    RoundedRect(cr, 2, 2, w - 4, h - 4, h * 0.25);
    LinearSource(cr, 0, 0, 0, h, {{0, Hex("#1a0e30")}, {1, Hex("#2e1b52")}});
    FillStroke(cr, Hex("#b8a4e6"), 2.5);
}

}  // namespace

// The drawing functions are private to this namespace, so the map is how they are reached.
// Assigning through [] replaces a recipe already stored under the same name, so names must stay
// unique across the functions that fill the map.
void AddUiRecipes(std::map<std::string, PictureRecipe>& out) {
    out["fill"] = Fill;
    out["panel"] = Panel;
    out["button"] = Button;
    out["iconButton"] = IconButton;
    out["bar"] = Bar;
    out["progress"] = Progress;
    out["choiceFrame"] = ChoiceFrame;
    out["cell"] = Cell;
    out["stamp"] = Stamp;
    out["rays"] = Rays;
    out["adBanner"] = AdBanner;
    out["glowColumn"] = GlowColumn;
    out["textBanner"] = TextBanner;
    out["dot"] = Dot;
    out["toggle"] = Toggle;
    out["field"] = Field;
}

}  // namespace assetgen
