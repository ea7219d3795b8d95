#pragma once
// The software back-end's drawing: a draw list executed into 32-bit pixels by our own code
// (pictures blended with premultiplied alpha, scaled and turned with bilinear filtering,
// glyphs from the atlas, plain triangles), and the damage between two frames' lists, so that
// a frame redraws only where it differs from the last.
#include <cstdint>
#include <vector>

#include "draw/draw_list.h"
#include "draw/picture_store.h"
#include "draw/pictures.h"

namespace slots::draw {

// Whole pixels of the surface, [x, x + w) by [y, y + h).
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    PixelRect Intersect(const PixelRect& o) const;
    PixelRect Union(const PixelRect& o) const;
    long long Area() const { return Empty() ? 0 : static_cast<long long>(w) * h; }
};
inline bool operator==(const PixelRect& a, const PixelRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Pixels to draw into: 0xXXRRGGBB words (the top byte is not read), rows `pitch` words apart.
struct Surface {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;
};

class Rasterizer {
public:
    explicit Rasterizer(PictureStore& store) : store_(store) {}

    // Redraws `area` of the target from black: every command of the list that reaches it, in
    // order, clipped to it.
    void Draw(const DrawList& list, const Surface& target, PixelRect area);

    // What the last Draw did: commands executed and pixels written.
    struct Stats {
        int commands = 0;
        long long pixels = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    void DrawPicture(const Command& c, const Surface& t, const PixelRect& clip);
    void DrawGlyphs(const DrawList& list, const Command& c, const Surface& t, const PixelRect& clip);
    void DrawTriangles(const DrawList& list, const Command& c, const Surface& t, const PixelRect& clip);

    PictureStore& store_;
    Stats stats_;
    std::vector<std::uint32_t> row_;  // a scaled row, before it is blended
};

// The surface rectangle a command can touch (before its clip), in whole pixels.
PixelRect BoundsOf(const DrawList& list, const Command& c);

// Where a frame's list differs from the previous frame's. Commands are matched in order (a
// command added or removed in between does not disturb the match of the others); where a
// command changed, appeared or went, its old and new rectangles are damaged. Every pixel
// outside the damage shows what it showed before.
class DamageTracker {
public:
    // The rectangles to redraw for `list` against `previous` (all of the screen when there is
    // no previous list, or after Invalidate). A few rectangles at most; they may overlap.
    const std::vector<PixelRect>& Compare(const DrawList* previous, const DrawList& list, const PictureTable& table,
                                          PixelRect screen);
    // The next comparison damages the whole screen (a window that was uncovered or resized).
    void Invalidate() { invalid_ = true; }
    long long DamagedArea() const;

private:
    struct Record {
        PixelRect bounds;  // clipped
        PixelRect clip;
        std::uint32_t version = 0;  // of its picture
        std::uint64_t hash = 0;
    };
    void Records(const DrawList& list, const PictureTable& table, PixelRect screen, std::vector<Record>& out) const;
    bool Same(const DrawList& a, std::size_t i, const Record& ra, const DrawList& b, std::size_t j, const Record& rb) const;
    void Add(PixelRect r);

    std::vector<Record> previous_, current_;
    std::vector<PixelRect> damage_;
    PixelRect screen_;
    bool invalid_ = true;
};

}  // namespace slots::draw
