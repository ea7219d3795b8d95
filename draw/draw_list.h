#pragma once
// The draw list: one frame of the game as a flat list of draw commands, built from the scene
// by the scene drawer (scene_drawer.h) and executed by a back-end (the SDL2 window today, a
// browser canvas later). It is a plain value: no back-end types, no pointers into the scene,
// and only the parts of C++ and its library that every compiler we build with provides.
//
// The contract a back-end keeps:
//  - Coordinates are logical surface pixels of the 1280 x 720 screen: origin top left, x to
//    the right, y down. The back-end maps that surface onto its window or canvas (bars where
//    the proportions differ).
//  - Commands are executed in order; later ones draw over earlier ones. Nothing is sorted or
//    merged by the back-end in a way that changes what shows (batching neighbours is fine).
//  - Colours are 8-bit RGBA with straight (not premultiplied) alpha. Drawing blends
//    source-over: dst = src * a + dst * (1 - a) in colour; a picture is multiplied channel by
//    channel by its command's colour first (white 255,255,255,255 leaves it as it is). The
//    back-ends here blend in premultiplied alpha, which gives the same colours and filters
//    soft edges without dark fringes. A frame starts black.
//  - A clip command limits every later command to its rectangle (whole pixels: the rectangle
//    rounded outwards) until the next clip command; the list starts unclipped and the back-end
//    ends every frame unclipped.
//  - Pictures are referenced by PictureId, an index into the picture table (pictures.h) that
//    tells the back-end where the pixels come from: a generated asset by its resource path,
//    or pixels in memory (glyph atlas pages, avatars) with a version that changes when they do
//    (and the rectangle the latest change touched). Id 0 is no picture. Source rectangles are
//    in the picture's own pixels; the table gives each picture's size.
//  - Pictures are sampled with bilinear filtering; a back-end may copy pixel for pixel where
//    the destination has the source's size at whole pixels (the same picture results).
//  - Text runs arrive laid out: glyph quads cut from glyph atlas pages (text.h lays them out
//    once per text and keeps them until the text changes). A page is a picture in memory:
//    white RGBA whose alpha is the glyphs' coverage, so a glyph tinted by its colour is the
//    text. The pages are published to the picture table before a list is handed over. A
//    back-end draws glyphs as textured quads, or keeps a picture of the whole run under its run
//    id and version and draws that.
//  - Several back-ends execute the same list; each keeps its own resources keyed by ids and
//    versions, so the list itself holds nothing that a back-end must free.
//
// Building a frame's list costs no heap allocation once the vectors have grown to the scene's
// size: Clear() keeps their capacity.
#include <cstdint>
#include <vector>

namespace slots::draw {

// A rectangle on the drawing surface (or in a picture's pixels for source rectangles).
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct Rgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};
inline bool operator==(Rgba p, Rgba q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; }

// An index into the picture table; 0 is none.
using PictureId = std::uint32_t;

enum class CommandType : std::uint8_t {
    // Every later command is clipped to `dst` (or not clipped, with kUnclipped in `flags`).
    Clip,
    // The part `src` of `picture`, stretched over `dst`, multiplied by `colour`, then turned by
    // `angle` degrees (clockwise on the surface) about the surface point `pivot`; with
    // kFlipVertical the picture is mirrored top to bottom inside `dst` before the turn.
    Picture,
    // `dst` filled with `colour`.
    Fill,
    // A one-pixel frame along the inside of `dst`, in `colour`.
    Outline,
    // Plain-coloured triangles: `count` indices from `first` in `indices`, three a triangle,
    // into the list's `vertices`, each vertex with its own colour (a triangle takes the colour
    // of its first vertex). A pixel is covered when its centre is inside. Lines come this way.
    Triangles,
    // A text run: `count` glyphs from `first` in `glyphs`, placed in the run's own pixels
    // (unscaled, y down, origin at the run's anchor). The anchor lands on the surface point
    // `pivot`, the run is scaled by `scale` and turned by `angle` degrees clockwise about the
    // anchor. Each glyph's colour is multiplied by `colour` (black 0,0,0,a draws a shadow).
    // `run` and `runVersion` name the laid-out run: the same pair always means the same
    // glyphs, so a back-end may keep a picture of the run; `dst` is the glyphs' bounding box
    // in run pixels (the size that picture needs).
    Text,
};

// Command flags.
inline constexpr std::uint8_t kUnclipped = 1;     // Clip: no clip rectangle
inline constexpr std::uint8_t kFlipVertical = 2;  // Picture: mirrored top to bottom

struct Point {
    float x = 0, y = 0;
};

struct Command {
    CommandType type = CommandType::Picture;
    std::uint8_t flags = 0;
    Rgba colour;
    std::uint8_t spare[2] = {0, 0};  // so that no byte of a command is padding (they compare whole)
    PictureId picture = 0;
    Rect src;           // Picture: the part of the picture, in its pixels
    Rect dst;           // Clip, Picture, Fill, Outline: surface rectangle; Text: run bounds
    float angle = 0;    // Picture, Text: degrees, clockwise on the surface
    Point pivot;        // Picture: the turn's centre; Text: where the run's anchor lands
    Point scale{1, 1};  // Text: the run's scale on the surface
    std::uint32_t first = 0, count = 0;  // Triangles: indices; Text: glyphs
    std::uint32_t run = 0, runVersion = 0;  // Text: the laid-out run
};

static_assert(sizeof(Command) == 80, "a command has no padding");

struct Vertex {
    float x = 0, y = 0;  // surface pixels
    Rgba colour;
};

// One glyph of a text run: the part `src` of atlas page `page`, with its top-left corner at
// (x, y) in run pixels (src.w x src.h in size), in `colour`.
struct Glyph {
    PictureId page = 0;
    Rect src;
    float x = 0, y = 0;
    Rgba colour;
};

struct DrawList {
    std::vector<Command> commands;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<Glyph> glyphs;

    // Room for a frame of `commands` commands, so that building one allocates nothing.
    void Reserve(std::size_t commandCount) {
        commands.reserve(commandCount);
        vertices.reserve(commandCount);
        indices.reserve(commandCount * 3 / 2);
        glyphs.reserve(commandCount * 8);
    }
    // Empties the list for the next frame and keeps the memory.
    void Clear() {
        commands.clear();
        vertices.clear();
        indices.clear();
        glyphs.clear();
    }

    void Clip(Rect r) {
        Command c;
        c.type = CommandType::Clip;
        c.dst = r;
        commands.push_back(c);
    }
    void Unclip() {
        Command c;
        c.type = CommandType::Clip;
        c.flags = kUnclipped;
        commands.push_back(c);
    }
    void Fill(Rect r, Rgba colour) {
        Command c;
        c.type = CommandType::Fill;
        c.dst = r;
        c.colour = colour;
        commands.push_back(c);
    }
    void Outline(Rect r, Rgba colour) {
        Command c;
        c.type = CommandType::Outline;
        c.dst = r;
        c.colour = colour;
        commands.push_back(c);
    }
};

}  // namespace slots::draw
