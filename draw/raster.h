#pragma once
// The software back-end's drawing: a draw list executed into 32-bit pixels by our own code
// (pictures blended with premultiplied alpha, scaled and turned with bilinear filtering,
// glyphs from the atlas, plain triangles), and the damage between two frames' lists, so that
// a frame redraws only where it differs from the last.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "draw/draw_list.h"
#include "draw/picture_store.h"
#include "draw/pictures.h"

namespace slots::draw {

// A column of a scaled picture: the two texels it mixes and the second one's weight (of 256).
struct Column {
    int first = 0, second = 0;
    std::uint32_t weight = 0;
};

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
    // Draws on `threads` threads (this one among them); less than 0: as many as the machine
    // has, up to eight (measured: on 15 cores the heaviest frames took half as long on eight
    // as on four).
    explicit Rasterizer(PictureStore& store, int threads = -1);
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // Redraws each of the areas of the target from black: every command of the list that
    // reaches it, in order, clipped to it. Areas may overlap.
    void Draw(const DrawList& list, const Surface& target, const PixelRect* areas, std::size_t count);
    void Draw(const DrawList& list, const Surface& target, PixelRect area) { Draw(list, target, &area, 1); }

    // What the last Draw did: commands executed and pixels written.
    struct Stats {
        int commands = 0;
        long long pixels = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    // A picture command's pixels for this frame (a scaled copy when there is one).
    struct Resolved {
        const Pixels* pixels = nullptr;
        Rect src;
    };
    // What one thread needs while it draws.
    struct Scratch {
        std::vector<std::uint32_t> row;  // a scaled row, before it is blended
        std::vector<Column> columns;
        std::vector<std::uint32_t> mix;  // two rows mixed
        std::vector<char> hidden;        // by command: under a later opaque one
        std::vector<PixelRect> over;     // opaque commands above the one looked at
        Stats stats;
    };
    static PixelRect Hidden(const Command& c, const Resolved& r);
    void Prepare(const DrawList& list, const PixelRect* areas, std::size_t count);
    void DrawArea(const DrawList& list, const Surface& t, PixelRect area, Scratch& scratch) const;
    void DrawPicture(const Command& c, const Resolved& r, const Surface& t, const PixelRect& clip, Scratch& scratch) const;
    void DrawGlyphs(const DrawList& list, const Command& c, const Surface& t, const PixelRect& clip, Scratch& scratch) const;
    void DrawTriangles(const DrawList& list, const Command& c, const Surface& t, const PixelRect& clip, Scratch& scratch) const;
    const Pixels* Page(PictureId id) const;
    void RunJobs(Scratch& scratch);
    void Work(int index);

    PictureStore& store_;
    Stats stats_;
    std::vector<Resolved> resolved_;  // by command
    std::vector<PixelRect> bounds_;   // by command
    std::vector<PixelRect> clips_;     // by command: the clip it is drawn in
    std::vector<PixelRect> occluders_; // by command: what it covers with opaque pixels
    std::vector<std::pair<PictureId, const Pixels*>> pages_;
    std::vector<PixelRect> pieces_;   // the frame's areas, cut apart where they overlap
    std::vector<Scratch> scratch_;    // one a thread
    // The bands of a frame, drawn by the workers and this thread.
    std::vector<PixelRect> jobs_;
    const DrawList* list_ = nullptr;
    Surface target_;
    std::atomic<std::size_t> next_{0};       // the next band to take
    std::atomic<std::size_t> completed_{0};  // bands drawn
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::uint64_t generation_ = 0;
    int inside_ = 0;  // workers drawing bands
    bool stop_ = false;
};

// The surface rectangle a command can touch (before its clip), in whole pixels.
PixelRect BoundsOf(const DrawList& list, const Command& c);

// Where a frame's list differs from the previous frame's. Commands are matched in order (a
// command added or removed in between does not disturb the match of the others); where a
// command changed, appeared or went, its old and new rectangles are damaged. Every pixel
// outside the damage shows what it showed before.
class DamageTracker {
public:
    DamageTracker();
    // The rectangles to redraw for `list` against the list compared last, which the tracker
    // keeps (all of the screen the first time, or after Invalidate). A few rectangles at most;
    // they may overlap.
    const std::vector<PixelRect>& Compare(const DrawList& list, const PictureTable& table, PixelRect screen);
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
    bool Same(std::size_t i, const DrawList& list, std::size_t j) const;
    void Add(PixelRect r);
    void Keep(const DrawList& list);

    std::vector<Record> previous_, current_;
    DrawList last_;  // the commands (and line vertices) compared last
    std::vector<PixelRect> damage_;
    PixelRect screen_;
    bool invalid_ = true;
};

}  // namespace slots::draw
