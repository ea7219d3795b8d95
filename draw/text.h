#pragma once
// Text laid out once and kept: a label's run of glyphs is made when its text or style first
// shows and made again only when one of them changes. Glyphs come from glyph atlas pages,
// pictures in memory that gain glyphs as new ones are needed.
//
// Rich text: "<color=yellow>JACKPOT:</color> 1,000" colours a part; colour tags nest and
// </color> returns to the colour outside. Bold, italic and size tags are dropped (one face,
// one size). Anything that is not a well-formed tag, and any tag in plain text, shows as
// written. Lines break at spaces and at '\n' to fit the box's width; a word wider than the
// box gets a line of its own and overflows it; the spaces at a break go.
//
// Laying out a changed text reuses the run's memory: a counting label allocates nothing once
// its run has room for its longest text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "draw/draw_list.h"
#include "draw/font.h"
#include "draw/pictures.h"
#include "platform/math.h"

namespace slots::draw {

// A colour by name ("yellow", "red", ...) or as "#RGB", "#RRGGBB" or "#RRGGBBAA"; nullopt for
// anything else.
std::optional<platform::Color> ParseColor(std::string_view value);

// Glyphs of one face packed into pages of 1024 x 1024 pixels (white, with the coverage as
// alpha), registered in a picture table.
class GlyphAtlas {
public:
    static constexpr int kPageSize = 1024;

    GlyphAtlas(const Font& font, PictureTable& pictures);

    struct Entry {
        PictureId page = 0;
        Rect src;              // in the page; empty for a glyph without pixels (a space)
        float left = 0, top = 0;  // the bitmap's corner from the pen on the baseline
    };
    // A glyph at a size, rasterised and packed the first time it is asked for.
    const Entry& Get(int glyph, int size);
    // Tells the picture table which pages gained glyphs since the last call.
    void Publish();
    std::size_t pages() const { return pages_.size(); }
    std::size_t glyphs() const { return entries_.size(); }

private:
    struct Page {
        std::shared_ptr<platform::Picture> pixels;
        PictureId id = 0;
        int shelfY = 0, shelfHeight = 0, x = 0;
        bool changed = false;
        int changedX0 = 0, changedY0 = 0, changedX1 = 0, changedY1 = 0;  // since the last Publish
    };
    const Font& font_;
    PictureTable& pictures_;
    std::vector<Page> pages_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    Font::Bitmap scratch_;
};

// The steps of laying text out, apart so that they can be checked with any advances.
//
// One code point of a text: its colour (an index into the colours its tags name; -1: the
// label's own), and once a font has measured it, its glyph, its advance and the kerning
// between it and the code point before it.
struct TextItem {
    char32_t codePoint = 0;
    int colour = -1;
    int glyph = 0;
    float advance = 0;
    float kern = 0;
};
// Splits rich text into items and the colours of its tags (see the top of this file); plain
// text keeps every tag as written. Tabs become spaces; broken UTF-8 shows as U+FFFD.
void ParseRichText(std::string_view text, bool rich, std::vector<TextItem>& items, std::vector<Rgba>& colours);

// A line: the items [first, end) and how wide they are.
struct TextLine {
    std::size_t first = 0, end = 0;
    float width = 0;
};
// Breaks measured items into lines no wider than maxWidth (0 or less: no limit), at spaces
// and at '\n'; a word wider than that gets a line of its own; the spaces at a break go.
void BreakLines(const std::vector<TextItem>& items, float maxWidth, std::vector<TextLine>& lines);

struct TextStyle {
    int fontSize = 28;
    bool rich = true;
    float boxWidth = 200;    // where lines wrap; 0 or less: they never do
    bool alignLeft = false;  // lines start at the box's left edge (else each is centred)
    Rgba colour;             // the label's colour; a tag's colour takes its place, times its alpha
};

// One glyph of a laid-out run, in run pixels: the origin is the centre of the label's box.
struct RunGlyph {
    PictureId page = 0;
    Rect src;
    float x = 0, y = 0;
    Rgba colour;
};

struct TextRun {
    std::uint32_t id = 0;
    std::uint32_t version = 0;  // moves on whenever the glyphs change
    std::vector<RunGlyph> glyphs;
    Rect bounds;        // of every glyph, in run pixels
    float endX = 0;     // where the last line ends (a caret's place), in run pixels
    float lineTop = 0;  // the last line's top, in run pixels
    int lineSkip = 0;
};

class TextLayouts {
public:
    TextLayouts(const Font& font, PictureTable& pictures);

    // The run that shows `text` in `style` for the label `owner` (the address of the text it
    // shows: the key under which the run is kept).
    const TextRun& Get(const void* owner, std::string_view text, const TextStyle& style);
    // The width and height of one line of plain text.
    platform::Vec2 Measure(std::string_view text, int fontSize);
    // `text` laid out in `style` only to be measured: kept in scratch room that the next call
    // reuses (so that trying sizes keeps no run and, once the room has grown, allocates nothing).
    const TextRun& Trial(std::string_view text, const TextStyle& style);
    // Tells the picture table which atlas pages gained glyphs: call it once a frame's list is
    // built and before a back-end draws it, or new glyphs show from pages it has not seen change.
    void Publish() { atlas_.Publish(); }
    // Ends a frame: runs not asked for during the last two seconds' frames are forgotten (and
    // anything not yet published is).
    void EndFrame();

    const Font& font() const { return font_; }
    std::size_t runs() const { return runs_.size(); }
    // How many times a run was laid out (for tests: a label that keeps its text is not).
    std::uint64_t layoutsMade() const { return layoutsMade_; }

private:
    struct Entry {
        std::string text;
        TextStyle style;
        TextRun run;
        std::uint64_t lastUsed = 0;
    };
    void Layout(std::string_view text, const TextStyle& style, TextRun& run);

    const Font& font_;
    GlyphAtlas atlas_;
    std::unordered_map<const void*, Entry> runs_;
    std::uint32_t nextId_ = 1;
    std::uint64_t frame_ = 1;
    std::uint64_t layoutsMade_ = 0;
    // Scratch of Layout, kept to reuse its memory.
    std::vector<TextItem> items_;
    std::vector<Rgba> colours_;
    std::vector<TextLine> lines_;
    TextRun trial_;
};

}  // namespace slots::draw
