// Playing cards for the risk game: faces named by suit word and rank ("Hearts7", "SpadeK"), the
// back ("FaceDown"), and suit icons for the bet buttons.
#include <cmath>
#include <string>
#include <vector>

#include "recipes.h"

namespace assetgen {
namespace {

// Draws playing cards and suit icons with cairo, in sizes relative to the picture so they scale
// with it. A card name is either recognised as the back or split into a suit and a rank text, and
// the rank then selects a court panel or a pattern of pips. One pip routine serves corners,
// patterns, panels and icons, so a change to a suit's shape shows up in all of them. Names that
// cannot be understood still give a picture, with a question mark or a single large pip position
// in place of the proper content.
enum class Suit { Spade, Hearts, Diamonds, Clubs, None };

const Rgba kRed = Hex("#d3122a");
const Rgba kBlack = Hex("#1b1b24");

// Suits other than the two red ones, Suit::None included, come out black, so text on an
// unrecognised card still has an ink colour.
Rgba SuitColour(Suit s) { return s == Suit::Hearts || s == Suit::Diamonds ? kRed : kBlack; }

// Solid pip of a suit centred on (cx, cy), `size` tall; the pieces are filled one by one so
// their overlaps never cancel.
void Pip(cairo_t* cr, Suit suit, double cx, double cy, double size) {
    const double s = size;
    // Offsets and radii are fractions of the pip size, measured from its centre with y downwards.
    // At size 100 the first heart lobe sits 23.5 left and 16 up, with radius 25.5.
    auto circle = [&](double x, double y, double r) {
        Circle(cr, cx + x * s, cy + y * s, r * s);
        cairo_fill(cr);
    };
    auto poly = [&](std::initializer_list<std::pair<double, double>> pts) {
        cairo_new_path(cr);
        // After cairo_new_path there is no current point, so the first cairo_line_to acts as a
        // move and no separate start is needed.
        for (auto [x, y] : pts) cairo_line_to(cr, cx + x * s, cy + y * s);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    // The foot for spades and clubs: a point just below the centre that flares to a base 0.4 of
    // the size wide at the bottom edge.
    auto stem = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, cx, cy + 0.05 * s);
        cairo_curve_to(cr, cx + 0.02 * s, cy + 0.3 * s, cx + 0.12 * s, cy + 0.44 * s, cx + 0.2 * s, cy + 0.5 * s);
        cairo_line_to(cr, cx - 0.2 * s, cy + 0.5 * s);
        cairo_curve_to(cr, cx - 0.12 * s, cy + 0.44 * s, cx - 0.02 * s, cy + 0.3 * s, cx, cy + 0.05 * s);
        cairo_fill(cr);
    };
    // Set once for all pieces, since cairo_fill clears the path but keeps the source colour.
    SetColour(cr, SuitColour(suit));
    switch (suit) {
        case Suit::Hearts:
            circle(-0.235, -0.16, 0.255);
            circle(0.235, -0.16, 0.255);
            poly({{-0.48, -0.09}, {0.48, -0.09}, {0, 0.48}});
            break;
        case Suit::Diamonds:
            cairo_new_path(cr);
            cairo_move_to(cr, cx, cy - 0.5 * s);
            cairo_curve_to(cr, cx + 0.12 * s, cy - 0.3 * s, cx + 0.25 * s, cy - 0.12 * s, cx + 0.4 * s, cy);
            cairo_curve_to(cr, cx + 0.25 * s, cy + 0.12 * s, cx + 0.12 * s, cy + 0.3 * s, cx, cy + 0.5 * s);
            cairo_curve_to(cr, cx - 0.12 * s, cy + 0.3 * s, cx - 0.25 * s, cy + 0.12 * s, cx - 0.4 * s, cy);
            cairo_curve_to(cr, cx - 0.25 * s, cy - 0.12 * s, cx - 0.12 * s, cy - 0.3 * s, cx, cy - 0.5 * s);
            cairo_fill(cr);
            break;
        case Suit::Spade:
            circle(-0.225, 0.08, 0.23);
            circle(0.225, 0.08, 0.23);
            poly({{-0.445, 0.02}, {0.445, 0.02}, {0, -0.5}});
            stem();
            break;
        case Suit::Clubs:
            circle(0, -0.23, 0.2);
            circle(-0.23, 0.08, 0.2);
            circle(0.23, 0.08, 0.2);
            // The three leaves do not reach the centre, which is 0.23 from the top one with radius
            // 0.2, so this small circle plugs the hole.
            circle(0, 0.0, 0.12);
            stem();
            break;
        case Suit::None: break;
    }
}

struct CardName {
    Suit suit = Suit::None;
    std::string rank;
};

// Finds the first listed suit word anywhere in the name, cuts it out and keeps what is left as the
// rank. "Hearts_10" leaves "_10" and then "10". The match is case sensitive, and without one the
// result keeps Suit::None and an empty rank.
CardName Parse(const std::string& name) {
    // The suit words are the ones the risk game looks for in the names.
    // Plural forms first, so "SpadesA" reads as the ace of spades.
    const std::pair<const char*, Suit> words[] = {{"Spades", Suit::Spade},     {"Spade", Suit::Spade},
                                                  {"Hearts", Suit::Hearts},    {"Heart", Suit::Hearts},
                                                  {"Diamonds", Suit::Diamonds}, {"Diamond", Suit::Diamonds},
                                                  {"Clubs", Suit::Clubs},      {"Club", Suit::Clubs}};
    CardName c;
    for (auto [word, suit] : words) {
        const auto at = name.find(word);
        if (at == std::string::npos) continue;
        c.suit = suit;
        c.rank = name.substr(0, at) + name.substr(at + std::string(word).size());
        // Only one leading separator is dropped; one at the end, as in "7_Hearts", stays in the
        // rank text.
        if (!c.rank.empty() && (c.rank.front() == '_' || c.rank.front() == '-')) c.rank.erase(0, 1);
        break;
    }
    return c;
}

// Where the pips of a number card sit, in card units (0..1 across, 0..1 down).
std::vector<std::pair<double, double>> PipLayout(int n) {
    // Three columns, left, middle and right. The rows mirror around 0.5, such as 0.41 and 0.59,
    // except for the seven, which has its extra pip only in the upper half.
    const double l = 0.3, m = 0.5, r = 0.7;
    switch (n) {
        case 2: return {{m, 0.22}, {m, 0.78}};
        case 3: return {{m, 0.22}, {m, 0.5}, {m, 0.78}};
        case 4: return {{l, 0.22}, {r, 0.22}, {l, 0.78}, {r, 0.78}};
        case 5: return {{l, 0.22}, {r, 0.22}, {m, 0.5}, {l, 0.78}, {r, 0.78}};
        case 6: return {{l, 0.22}, {r, 0.22}, {l, 0.5}, {r, 0.5}, {l, 0.78}, {r, 0.78}};
        case 7: return {{l, 0.22}, {r, 0.22}, {m, 0.36}, {l, 0.5}, {r, 0.5}, {l, 0.78}, {r, 0.78}};
        case 8: return {{l, 0.22}, {r, 0.22}, {m, 0.36}, {l, 0.5}, {r, 0.5}, {m, 0.64}, {l, 0.78}, {r, 0.78}};
        case 9:
            return {{l, 0.22}, {r, 0.22}, {l, 0.41}, {r, 0.41}, {m, 0.5}, {l, 0.59}, {r, 0.59}, {l, 0.78}, {r, 0.78}};
        case 10:
            return {{l, 0.22}, {r, 0.22}, {m, 0.32}, {l, 0.41}, {r, 0.41},
                    {l, 0.59}, {r, 0.59}, {m, 0.68}, {l, 0.78}, {r, 0.78}};
        // Serves the ace and keeps the result from being empty for a count outside 2 to 10.
        default: return {{m, 0.5}};
    }
}

// Both rectangles stay inside the picture so the border is not cut off. The shadow ends at h - 1
// and the card at h - 3, which leaves a thin dark strip below it.
void CardBase(cairo_t* cr, double w, double h) {
    RoundedRect(cr, 2, 3, w - 4, h - 4, w * 0.08);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    RoundedRect(cr, 2, 2, w - 4, h - 5, w * 0.08);
    LinearSource(cr, 0, 0, 0, h, {{0, Hex("#ffffff")}, {1, Hex("#eef0f4")}});
    FillStroke(cr, Hex("#9aa0ae"), 1.5);
}

void Back(cairo_t* cr, double w, double h) {
    CardBase(cr, w, h);
    const double m = w * 0.08;
    RoundedRect(cr, m, m, w - 2 * m, h - 2 * m, w * 0.05);
    LinearSource(cr, 0, 0, w, h, {{0, Hex("#b3122e")}, {1, Hex("#5c0718")}});
    // Keeps the path so that the clip below can use the same outline for the lattice.
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    // A lattice of thin gold lines.
    for (double d = -h; d < w + h; d += w * 0.12) {
        // Each step adds two crossing diagonals that move h sideways over the full height. That is
        // why d starts at -h: lines starting left of the card still cross it.
        cairo_move_to(cr, d, 0);
        cairo_line_to(cr, d + h, h);
        cairo_move_to(cr, d, h);
        cairo_line_to(cr, d + h, 0);
    }
    cairo_set_source_rgba(cr, 1, 0.82, 0.35, 0.35);
    cairo_set_line_width(cr, 1.2);
    // All lines are stroked as one path, so the half transparent gold does not get denser where
    // they cross.
    cairo_stroke(cr);
    // The clip must be gone before the frame is stroked, or the outer half of its line would be
    // cut away.
    cairo_restore(cr);
    RoundedRect(cr, m, m, w - 2 * m, h - 2 * m, w * 0.05);
    SetColour(cr, Hex("#f5c542"));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // The emblem: a gold diamond with a star.
    cairo_new_path(cr);
    cairo_move_to(cr, w / 2, h * 0.3);
    cairo_line_to(cr, w * 0.78, h / 2);
    cairo_line_to(cr, w / 2, h * 0.7);
    cairo_line_to(cr, w * 0.22, h / 2);
    cairo_close_path(cr);
    LinearSource(cr, 0, h * 0.3, 0, h * 0.7, {{0, Hex("#fff2b0")}, {0.5, Hex("#f5c542")}, {1, Hex("#a8760a")}});
    FillStroke(cr, Hex("#5c3a00"), 2);
    StarPath(cr, w / 2, h / 2, w * 0.14, w * 0.06, 5);
    SetColour(cr, Hex("#b3122e"));
    cairo_fill(cr);
}

// Draws the corner marks for every rank, then either the court panel or the pips. An empty rank is
// shown as "?".
void Face(cairo_t* cr, double w, double h, const CardName& c) {
    CardBase(cr, w, h);
    const Rgba ink = SuitColour(c.suit);
    const std::string rank = c.rank.empty() ? "?" : c.rank;
    TextStyle t;
    // Ranks of two characters, such as "10", get smaller text to fit the corner.
    t.size = w * (rank.size() > 1 ? 0.2 : 0.24);
    t.fill = ink;
    t.outline = {0, 0, 0, 0};
    t.outlineWidth = 0;
    t.shadow = 0;
    // Corner indices, the second one upside down.
    for (int corner = 0; corner < 2; ++corner) {
        cairo_save(cr);
        if (corner == 1) {
            // Moving to the far corner and turning by half a circle maps (x, y) to (w - x, h - y),
            // so the same drawing calls land at 0.85 w and 0.885 h, upside down.
            cairo_translate(cr, w, h);
            cairo_rotate(cr, M_PI);
        }
        CentredText(cr, rank, w * 0.15, h * 0.115, t);
        Pip(cr, c.suit, w * 0.15, h * 0.215, w * 0.12);
        cairo_restore(cr);
    }
    // Only these exact capital letters count as court cards; other texts go to the pip branch.
    const bool face = rank == "J" || rank == "Q" || rank == "K";
    if (face) {
        // A framed portrait panel with the rank letter and a crown.
        const double x = w * 0.24, y = h * 0.18, pw = w * 0.52, ph = h * 0.64;
        RoundedRect(cr, x, y, pw, ph, w * 0.04);
        LinearSource(cr, 0, y, 0, y + ph, {{0, Lighter(ink, 0.82)}, {1, Lighter(ink, 0.65)}});
        FillStroke(cr, Hex("#c9a227"), 2.2);
        cairo_new_path(cr);
        // The crown hangs on its centre and half width cw. Its middle tip rises 0.55 cw above cy,
        // the outer ones 0.3 cw.
        const double cx = w / 2, cy = y + ph * 0.3, cw = pw * 0.32;
        cairo_move_to(cr, cx - cw, cy + cw * 0.5);
        cairo_line_to(cr, cx - cw, cy - cw * 0.3);
        cairo_line_to(cr, cx - cw * 0.45, cy + cw * 0.05);
        cairo_line_to(cr, cx, cy - cw * 0.55);
        cairo_line_to(cr, cx + cw * 0.45, cy + cw * 0.05);
        cairo_line_to(cr, cx + cw, cy - cw * 0.3);
        cairo_line_to(cr, cx + cw, cy + cw * 0.5);
        cairo_close_path(cr);
        LinearSource(cr, 0, cy - cw, 0, cy + cw, {{0, Hex("#fff2b0")}, {1, Hex("#c9a227")}});
        FillStroke(cr, Hex("#6a4a00"), 1.5);
        TextStyle big = t;
        big.size = w * 0.34;
        big.outline = Hex("#c9a227");
        big.outlineWidth = 1.5;
        CentredText(cr, rank, cx, y + ph * 0.66, big);
        Pip(cr, c.suit, x + pw * 0.18, y + ph * 0.9, w * 0.1);
        Pip(cr, c.suit, x + pw * 0.82, y + ph * 0.9, w * 0.1);
    } else {
        int n = 1;
        try {
            // std::stoi throws on text that does not start with a number, such as "?", and on
            // numbers too large for an int. Both end up as 1 in the handler.
            n = rank == "A" ? 1 : std::stoi(rank);
        } catch (...) {
            n = 1;
        }
        // Counts without a pip pattern, such as 0 or 11, are laid out like an ace, while the
        // corners still show the original rank text.
        const bool ace = n <= 1 || n > 10;
        for (auto [px, py] : PipLayout(ace ? 1 : n)) {
            cairo_save(cr);
            // Squeezes the unit layout into the card's inner area. A pip at (0.3, 0.22) lands at
            // 0.348 w and 0.2536 h.
            const double cx = w * (0.12 + px * 0.76), cy = h * (0.06 + py * 0.88);
            if (py > 0.55 && !ace) {
                // Pips of the lower half point the other way, as on real cards.
                cairo_translate(cr, cx, cy);
                // Turns the pip around its own centre, so its place stays the same. The limit of
                // 0.55 leaves the middle row at 0.5 upright and turns the rows from 0.59 down.
                cairo_rotate(cr, M_PI);
                cairo_translate(cr, -cx, -cy);
            }
            Pip(cr, c.suit, cx, cy, ace ? w * 0.5 : w * 0.2);
            cairo_restore(cr);
        }
    }
}

void Card(cairo_t* cr, const PictureSpec& s) {
    const std::string name = Param(s.params, "name", "");
    if (name.find("FaceDown") != std::string::npos)
        Back(cr, s.width, s.height);
    else
        Face(cr, s.width, s.height, Parse(name));
}

// Uses only the suit from the parsed text, so a rank in it has no effect. If no suit word is
// found, only the halo is drawn.
void SuitIcon(cairo_t* cr, const PictureSpec& s) {
    const CardName c = Parse(Param(s.params, "suit", "Hearts"));
    const double m = std::min(s.width, s.height);
    cairo_save(cr);
    // A white halo keeps black suits readable on dark buttons.
    Circle(cr, s.width / 2.0, s.height / 2.0, m * 0.46);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
    cairo_fill(cr);
    // Sizes follow the shorter side, so the icon fits any shape. For a side of 100 the pip is 62
    // tall inside a halo 92 across, set 2 below the centre.
    Pip(cr, c.suit, s.width / 2.0, s.height / 2.0 + m * 0.02, m * 0.62);
    cairo_restore(cr);
}

}  // namespace

// The keys are the recipe names, and both recipes read their text through Parse, so they accept
// the same suit words.
void AddCardRecipes(std::map<std::string, PictureRecipe>& out) {
    out["card"] = Card;
    out["suit"] = SuitIcon;
}

}  // namespace assetgen
