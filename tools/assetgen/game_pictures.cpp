// Pictures of play: reel symbols and their animations, chests, coins, award cards, day rewards,
// the booster's badge.
#include <cmath>

#include "glyphs.h"
#include "recipes.h"
#include "symbols.h"

namespace assetgen {
namespace {

// Paints the pictures of play with cairo, one frame per call. AddGameRecipes files the painters
// under recipe names, and a painter gets a context and a PictureSpec, from which it takes its
// size, its named parameters and, if it is animated, its frame number. Nothing is remembered
// between calls, so a frame's look has to follow from the spec alone; random scatter comes from
// Dice started on a repeatable seed. CoinAt and ChestAt are the shared painters beneath several
// recipes, while the reel symbols are passed on to DrawSymbol and DrawSymbolFrame. Painting runs
// from back to front, so the order of steps decides what covers what.
const Rgba kGold = Hex("#f5c542");

// Runs from 0 up to, but not including, 1, so a loop does not show its first picture twice: with 8
// frames the last one is at 7/8. The frame count must not be zero.
double Phase(const PictureSpec& s) { return static_cast<double>(s.frame) / s.frames; }

// The values fill SymbolInfo by position, so their order must match its fields. A missing theme or
// name becomes empty text, a missing kind "Normal".
SymbolInfo SymbolOf(const PictureSpec& s) {
    return {Param(s.params, "theme", ""), Param(s.params, "name", ""), Param(s.params, "kind", "Normal")};
}

void Symbol(cairo_t* cr, const PictureSpec& s) { DrawSymbol(cr, s.width, SymbolOf(s)); }

void SymbolFrame(cairo_t* cr, const PictureSpec& s) {
    // Without a "symbolSize" parameter the symbol gets 0.8 of the picture's width: 160 in a
    // picture 200 wide.
    DrawSymbolFrame(cr, s.width, Param(s.params, "symbolSize", s.width * 0.8), SymbolOf(s), s.frame, s.frames);
}

// A gold coin face on (cx, cy); `squash` narrows it for the spin (1: face on).
void CoinAt(cairo_t* cr, double cx, double cy, double r, double squash = 1) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // Scaling after the move squeezes the coin about its own centre, outlines and light included.
    // The floor of 0.08 matters when the coin is edge on: a scale of 0 cannot be inverted, and
    // cairo would put the context into an error state.
    cairo_scale(cr, std::max(0.08, squash), 1);
    Circle(cr, 0, 0, r);
    RadialSource(cr, -r * 0.3, -r * 0.35, r * 0.05, 0, 0, r,
                 {{0, Hex("#fff4b8")}, {0.55, kGold}, {1, Hex("#b07d0a")}});
    FillStroke(cr, Hex("#7a5200"), r * 0.08);
    Circle(cr, 0, 0, r * 0.74);
    SetColour(cr, Hex("#c98f0e"));
    cairo_set_line_width(cr, r * 0.07);
    cairo_stroke(cr);
    StarPath(cr, 0, 0, r * 0.48, r * 0.2, 5);
    LinearSource(cr, 0, -r * 0.5, 0, r * 0.5, {{0, Hex("#fff8d0")}, {1, Hex("#d99a0c")}});
    FillStroke(cr, Hex("#9a6a00"), r * 0.05);
    cairo_restore(cr);
}

void Coin(cairo_t* cr, const PictureSpec& s) {
    // 0.46 leaves room for the outline: in a 100 pixel picture r is 46, and half of the 3.68 wide
    // outline lies outside it, reaching 47.84 of the 50 available.
    const double r = std::min(s.width, s.height) * 0.46;
    CoinAt(cr, s.width / 2.0, s.height / 2.0, r);
    Gloss(cr, s.width / 2.0 - r * 0.35, s.height / 2.0 - r * 0.4, r * 0.3, r * 0.14, -0.6, 0.7);
}

void CoinSpin(cairo_t* cr, const PictureSpec& s) {
    const double r = std::min(s.width, s.height) * 0.46;
    // Face on at phase 0, edge on at a quarter, and -1 at a half. The sign is dropped below, so
    // the back of the coin looks like its front.
    const double turn = std::cos(2 * M_PI * Phase(s));
    // The rim shows as the face turns away.
    const double edge = r * 0.12 * std::sqrt(1 - turn * turn);
    // The rim is a dark disc painted first and shifted right by up to 0.12 r; the coin then covers
    // all but a sliver of it. It takes the same squash floor as CoinAt, so the two keep the same
    // width.
    cairo_save(cr);
    cairo_translate(cr, s.width / 2.0 + edge, s.height / 2.0);
    cairo_scale(cr, std::max(0.08, std::fabs(turn)), 1);
    Circle(cr, 0, 0, r);
    SetColour(cr, Hex("#9a6a00"));
    cairo_fill(cr);
    cairo_restore(cr);
    // The coin stays centred while the rim moves, so the face does not wobble during the spin.
    CoinAt(cr, s.width / 2.0, s.height / 2.0, r, std::fabs(turn));
}

// A treasure chest with its lid `open` from 0 (shut) to 1 (standing open); `gold` fills it.
void ChestAt(cairo_t* cr, double w, double h, double open, bool gold, double glow) {
    const Rgba wood = Hex("#9a5a26");
    // The box fills 0.1 to 0.9 of the width and 0.45 to 0.9 of the height. y is its top edge, the
    // line on which lid, contents and gold band meet.
    const double x = w * 0.1, bw = w * 0.8, y = h * 0.45, bh = h * 0.45;
    if (open > 0) {
        // The lid rises behind the box: the inside shows under it, then the contents.
        const double top = y - (y - h * 0.02) * open;
        cairo_new_path(cr);
        cairo_move_to(cr, x + bw * 0.04, y);
        cairo_line_to(cr, x - bw * 0.02, top + h * 0.1 * open);
        cairo_curve_to(cr, x + bw * 0.2, top, x + bw * 0.8, top, x + bw * 1.02, top + h * 0.1 * open);
        cairo_line_to(cr, x + bw * 0.96, y);
        cairo_close_path(cr);
        Shade(cr, Darker(wood, 0.15));
        // The dark inside is a smaller copy of the lid's outline, starting at 0.1 of the box width
        // instead of 0.04, so a border of wood stays visible around it.
        cairo_new_path(cr);
        cairo_move_to(cr, x + bw * 0.1, y);
        cairo_line_to(cr, x + bw * 0.06, top + h * 0.14 * open);
        cairo_curve_to(cr, x + bw * 0.25, top + h * 0.07 * open, x + bw * 0.75, top + h * 0.07 * open, x + bw * 0.94,
                       top + h * 0.14 * open);
        cairo_line_to(cr, x + bw * 0.9, y);
        cairo_close_path(cr);
        SetColour(cr, Hex("#3a2008"));
        cairo_fill(cr);
        // Gold waits until the lid is past half way, then comes up with it: open 0.75 gives show
        // 0.5.
        if (gold && open > 0.5) {
            const double show = (open - 0.5) * 2;
            Glow(cr, [&] { Ellipse(cr, w / 2, y, bw * 0.35, h * 0.08); }, WithAlpha(Hex("#ffe27a"), glow * show),
                 w * 0.12, 6);
            // The dice restart from the same seed on each call, so the coins keep their places
            // from frame to frame and just rise with show. Making the number of throws depend on
            // open would make them jump about.
            Dice dice(5);
            for (int i = 0; i < 16; ++i)
                CoinAt(cr, x + bw * dice.Range(0.14, 0.86), y - h * dice.Range(0.0, 0.1) * show, w * 0.06,
                       dice.Range(0.6, 1));
        }
    }
    // The box goes over the coins, whose centres lie at or above its top edge, so the lower ones
    // look half sunk in it.
    RoundedRect(cr, x, y, bw, bh, w * 0.03);
    Shade(cr, wood);
    if (open < 1) {
        // The shut lid's dome, flattening as it lifts away.
        const double k = 1 - open;
        // With the lid shut the control points sit at 0.18 h and the ends at 0.47 h. The middle of
        // a cubic takes three quarters of its height from the controls, so the dome peaks at about
        // 0.25 h.
        cairo_new_path(cr);
        cairo_move_to(cr, x, y + h * 0.02);
        cairo_curve_to(cr, x, y - (y - h * 0.18) * k, x + bw, y - (y - h * 0.18) * k, x + bw, y + h * 0.02);
        cairo_close_path(cr);
        Shade(cr, Lighter(wood, 0.05));
    }
    // The band reaches from just above the box's edge to 0.05 h below it, hiding the seam where
    // the dome's base overlaps the box.
    cairo_rectangle(cr, x, y - h * 0.01, bw, h * 0.06);
    Shade(cr, kGold, 2);
    for (double bx : {x + bw * 0.14, x + bw * 0.86}) {
        cairo_rectangle(cr, bx - w * 0.03, y, w * 0.06, bh);
        Shade(cr, kGold, 2);
    }
    RoundedRect(cr, w / 2 - w * 0.06, y + h * 0.04, w * 0.12, h * 0.14, w * 0.02);
    Shade(cr, kGold, 2);
    Circle(cr, w / 2, y + h * 0.1, w * 0.015);
    SetColour(cr, Hex("#3a2008"));
    cairo_fill(cr);
}

// The chests of the pick game: shut, or a sequence that opens the lid once and ends open, on
// gold ("have") or on an empty box with a puff of dust ("empty").
void Chest(cairo_t* cr, const PictureSpec& s) {
    const std::string state = Param(s.params, "state", "closed");
    const double w = s.width, h = s.height;
    // A state other than "closed" or "have" falls through to the opening sequence with an empty
    // box.
    if (state == "closed") {
        ChestAt(cr, w, h, 0, false, 0);
        return;
    }
    // A single frame counts as the end of the sequence, which also avoids dividing by zero.
    const double t = s.frames > 1 ? static_cast<double>(s.frame) / (s.frames - 1) : 1;  // 0 .. 1, last frame 1
    // The lid is fully open at t 0.6 and rests there. With 11 frames that is frame 6, leaving four
    // more for the sparkles or dust.
    const double open = std::min(1.0, t / 0.6);
    const bool gold = state == "have";
    ChestAt(cr, w, h, open, gold, 0.9);
    const double after = std::max(0.0, (t - 0.5) * 2);  // 0 .. 1 over the second half
    if (gold) {
        // At after 0 the sparkles have neither size nor opacity, so the first half of the sequence
        // shows none. They then grow while drifting up by 0.12 h.
        for (int i = 0; i < 4; ++i)
            Twinkle(cr, w * (0.25 + 0.17 * i), h * (0.32 - 0.12 * after - 0.04 * (i % 2)), w * 0.08 * after,
                    {1, 0.95, 0.6, after});
    } else {
        // The puffs start clear, rise and swell: even ones from 0.03 w to 0.07 w, odd ones to 0.11
        // w. Their opacity ends at 0.55, so the last frame still holds the dust.
        for (int i = 0; i < 5; ++i) {
            Circle(cr, w * (0.33 + 0.085 * i), h * (0.42 - 0.22 * after - 0.06 * (i % 3)), w * (0.03 + 0.04 * after * (1 + i % 2)));
            SetColour(cr, {0.75, 0.7, 0.62, 0.55 * after});
            cairo_fill(cr);
        }
    }
}

// A card of the free-spin award: a title over a big figure or star.
void AwardCard(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    const Rgba c = ColourParam(s.params, "colour", Hex("#6a1b9a"));
    RoundedRect(cr, 4, 4, w - 8, h - 8, w * 0.08);
    LinearSource(cr, 0, 0, 0, h, {{0, Lighter(c, 0.3)}, {1, Darker(c, 0.45)}});
    // Preserving the path lets the gold border follow the very outline that was filled.
    cairo_fill_preserve(cr);
    LinearSource(cr, 0, 0, 0, h, {{0, Hex("#fff2b0")}, {0.5, kGold}, {1, Hex("#9a6a08")}});
    cairo_set_line_width(cr, w * 0.035);
    cairo_stroke(cr);
    // Rays from the centre.
    cairo_save(cr);
    // The clip keeps the rays off the border. It sits between save and restore because a cairo
    // clip can otherwise only shrink, and it would cut off the text drawn later.
    RoundedRect(cr, 8, 8, w - 16, h - 16, w * 0.07);
    cairo_clip(cr);
    // The rays start every 22.5 degrees and are 11.25 wide, so gaps and rays are equal. They
    // gather in one path and are filled together.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        cairo_move_to(cr, w / 2, h * 0.55);
        cairo_arc(cr, w / 2, h * 0.55, h, a, a + M_PI / 16);
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
    cairo_fill(cr);
    cairo_restore(cr);
    TextStyle title;
    title.size = w * 0.14;
    const std::string top = Param(s.params, "title", "FREE SPINS");
    // The size is settled before the outline, whose width is a share of the fitted size; the other
    // way round, shortened text would get too heavy an edge.
    title.size = FitTextSize(cr, top, w * 0.84, title);
    title.fill = Hex("#fffbe6");
    title.outline = Darker(c, 0.6);
    title.outlineWidth = title.size * 0.08;
    CentredText(cr, top, w / 2, h * 0.16, title);
    const std::string big = Param(s.params, "text", "");
    if (big.empty()) {
        StarPath(cr, w / 2, h * 0.56, w * 0.3, w * 0.13, 5);
        Shade(cr, kGold, w * 0.02);
    } else {
        TextStyle t;
        t.size = h * 0.36;
        t.size = FitTextSize(cr, big, w * 0.8, t);
        t.fill = Hex("#fffbe0");
        t.fill2 = Hex("#ffb300");
        t.outline = Hex("#5a1a00");
        t.outlineWidth = t.size * 0.07;
        CentredText(cr, big, w / 2, h * 0.56, t);
    }
    const std::string bottom = Param(s.params, "footer", "");
    if (!bottom.empty()) {
        // The footer borrows the title's style, outline width included, and fits its size again
        // starting from the title's fitted one.
        title.size = FitTextSize(cr, bottom, w * 0.84, title);
        CentredText(cr, bottom, w / 2, h * 0.88, title);
    }
}

// Day rewards: a pile of coins that grows with the day (index 0 = day 1).
void DayReward(cairo_t* cr, const PictureSpec& s) {
    const int day = static_cast<int>(Param(s.params, "index", 0.0));
    const double w = s.width, h = s.height, r = std::min(w, h) * 0.14;
    // Index 0 gives 3 coins, index 6 gives 15.
    const int coins = 3 + 2 * day;
    // Seeding by day gives a day the same pile on each run.
    Dice dice(static_cast<unsigned>(day + 3));
    for (int k = 0; k < coins; ++k) {
        // The whole part of the root puts 1, 3, 5 and so on coins into successive rows: k 0 is row
        // 0, k 1 to 3 row 1, k 4 to 8 row 2. Rows climb by 0.9 r, so they overlap, and their
        // sideways spread shrinks by a fifth of the full width per row.
        const int row = static_cast<int>(std::sqrt(k));
        CoinAt(cr, w / 2 + dice.Range(-w * 0.2, w * 0.2) * (1 - row * 0.2), h * 0.78 - row * r * 0.9, r,
               dice.Range(0.7, 1));
    }
    if (day >= 6) Twinkle(cr, w * 0.7, h * 0.3, w * 0.12, {1, 1, 0.8, 1});
}

// A big number in a gold star: the day numbers (index 0 shows 1).
void NumberBadge(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height, r = std::min(w, h) * 0.48;
    StarPath(cr, w / 2, h / 2, r, r * 0.72, 12);
    LinearSource(cr, 0, h / 2 - r, 0, h / 2 + r, {{0, Hex("#fff2b0")}, {0.5, kGold}, {1, Hex("#b07d0a")}});
    FillStroke(cr, Hex("#7a5200"), r * 0.05);
    // The red disc ends at 0.6 r, inside the star's inner corners at 0.72 r, so a gold ring
    // remains all round.
    Circle(cr, w / 2, h / 2, r * 0.6);
    RadialSource(cr, w / 2, h / 2 - r * 0.2, r * 0.05, w / 2, h / 2, r * 0.6,
                 {{0, Hex("#ff6f6f")}, {0.7, Hex("#d62b4b")}, {1, Hex("#7a0a1f")}});
    cairo_fill(cr);
    TextStyle t;
    t.size = r * 0.8;
    t.outline = Hex("#5a0010");
    t.outlineWidth = t.size * 0.07;
    CentredText(cr, std::to_string(static_cast<int>(Param(s.params, "index", 0.0)) + 1), w / 2, h / 2, t);
}

// A round badge with a star, for rows that have no symbol of their own.
void Badge(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height, r = std::min(w, h) * 0.46;
    const Rgba c = ColourParam(s.params, "colour", Hex("#7b3fc4"));
    Circle(cr, w / 2, h / 2, r);
    RadialSource(cr, w / 2 - r * 0.3, h / 2 - r * 0.35, r * 0.05, w / 2, h / 2, r,
                 {{0, Lighter(c, 0.5)}, {0.6, c}, {1, Darker(c, 0.4)}});
    cairo_fill_preserve(cr);
    LinearSource(cr, 0, h / 2 - r, 0, h / 2 + r, {{0, Hex("#fff2b0")}, {0.5, kGold}, {1, Hex("#9a6a08")}});
    // Half of the border lies outside r, putting the outer edge at about 0.488 of the smaller
    // side, still inside the picture.
    cairo_set_line_width(cr, r * 0.12);
    cairo_stroke(cr);
    StarPath(cr, w / 2, h / 2, r * 0.6, r * 0.26, 5);
    Shade(cr, kGold, r * 0.05);
}

// The booster's announcement: a green badge saying double experience, pulsing under turning
// rays (a seamless loop).
void BoosterBadge(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height, c = std::min(w, h) / 2, t = Phase(s);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    // Over the loop the rays turn by one twelfth of a circle, exactly the gap between two of them,
    // so the end meets the start. Changing the number of rays means changing this divisor too.
    cairo_rotate(cr, t * 2 * M_PI / 12);
    for (int i = 0; i < 12; ++i) {
        const double a = i * 2 * M_PI / 12;
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0);
        cairo_arc(cr, 0, 0, c, a - 0.12, a + 0.12);
        cairo_close_path(cr);
        RadialSource(cr, 0, 0, c * 0.3, c, {{0, {0.7, 1, 0.6, 0.8}}, {1, {0.4, 1, 0.4, 0}}});
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // The pulse swings between 0.94 and 1.06 and is back at 1 when the loop closes.
    const double k = 1 + 0.06 * std::sin(2 * M_PI * t);
    // A fresh save after the rays' restore keeps the badge and its words upright while the rays
    // turn.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, k, k);
    const double r = c * 0.62;
    Circle(cr, 0, 0, r);
    RadialSource(cr, -r * 0.3, -r * 0.35, r * 0.05, 0, 0, r, {{0, Hex("#b9f6ca")}, {0.55, Hex("#2fb24a")}, {1, Hex("#0b5a22")}});
    cairo_fill_preserve(cr);
    LinearSource(cr, 0, -r, 0, r, {{0, Hex("#fff2b0")}, {0.5, kGold}, {1, Hex("#9a6a08")}});
    cairo_set_line_width(cr, r * 0.1);
    cairo_stroke(cr);
    TextStyle big;
    big.size = r * 0.8;
    big.fill = Hex("#fffbe0");
    big.fill2 = Hex("#ffd54a");
    big.outline = Hex("#0b3a16");
    big.outlineWidth = big.size * 0.08;
    CentredText(cr, "x2", 0, -r * 0.12, big);
    TextStyle small = big;
    small.size = r * 0.32;
    CentredText(cr, "XP BOOST", 0, r * 0.5, small);
    cairo_restore(cr);
}

// A shower of coins over the whole screen, for the coin drop.
void CoinShower(cairo_t* cr, const PictureSpec& s) {
    const double w = s.width, h = s.height;
    // Seeding from the path gives a picture the same shower on each run, and pictures at other
    // paths their own.
    Dice dice(SeedOf(s.path));
    for (int i = 0; i < 70; ++i) {
        const double r = dice.Range(h * 0.02, h * 0.05);
        CoinAt(cr, dice.Range(0, w), dice.Range(0, h), r, dice.Range(0.15, 1));
    }
    for (int i = 0; i < 20; ++i) Twinkle(cr, dice.Range(0, w), dice.Range(0, h), dice.Range(8, 18), {1, 0.95, 0.7, 0.9});
}

}  // namespace

// Entries are assigned by name: a recipe already in the map under one of these names is replaced,
// and others are left alone.
void AddGameRecipes(std::map<std::string, PictureRecipe>& out) {
    out["symbol"] = Symbol;
    out["symbolFrame"] = SymbolFrame;
    out["coin"] = Coin;
    out["coinSpin"] = CoinSpin;
    out["chest"] = Chest;
    out["awardCard"] = AwardCard;
    out["dayReward"] = DayReward;
    out["numberBadge"] = NumberBadge;
    out["badge"] = Badge;
    out["boosterBadge"] = BoosterBadge;
    out["coinShower"] = CoinShower;
}

}  // namespace assetgen
