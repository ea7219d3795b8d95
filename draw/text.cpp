/*
 * Turns strings into positioned, coloured glyphs and keeps both the layouts and the glyph images
 * between frames. Layout runs the steps in order: ParseRichText makes items with colours, the font
 * adds glyph, advance and kerning, BreakLines forms the lines, and GlyphAtlas supplies each
 * visible glyph's place on a shared page. Get keeps one run per owner and repeats this only when
 * the text or style changes; Trial does it without keeping the result. The item, colour and line
 * vectors are scratch shared by the calls. EndFrame must follow each frame to publish new glyph
 * pixels and drop unused runs.
 */
#include "draw/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace slots::draw {

using platform::Color;

namespace {

// The colour is packed as 0xRRGGBB, which ParseColor takes apart by shifting.
struct NamedColor {
    const char* name;
    unsigned rgb;
};
// The colour names rich text knows.
constexpr std::array<NamedColor, 22> kNames{{
    {"aqua", 0x00ffff},     {"black", 0x000000},   {"blue", 0x0000ff},   {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},     {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},     {"gray", 0x808080},    {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff},  {"maroon", 0x800000},  {"navy", 0x000080},   {"olive", 0x808000},
    {"orange", 0xffa500},   {"purple", 0x800080},  {"red", 0xff0000},    {"silver", 0xc0c0c0},
    {"white", 0xffffff},    {"yellow", 0xffff00},
}};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Changes only the ASCII capitals, so bytes of longer UTF-8 characters pass through untouched.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The second argument must already be in lower case, as only the first is converted.
bool EqualsLower(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (Lower(s[i]) != lower[i]) return false;
    return true;
}

bool StartsWithLower(std::string_view s, std::string_view lower) {
    return s.size() >= lower.size() && EqualsLower(s.substr(0, lower.size()), lower);
}

// Removes one pair of matching quotes; a lone or mixed quote stays and makes the colour
// unreadable, so its tag shows as text.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

std::uint8_t Channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The next code point of UTF-8 text at `i` (moved past it); U+FFFD for a broken sequence.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    // Needs i to be inside the text. It moves on by at least one byte even when the sequence is
    // broken, so a loop over it ends.
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // The first byte tells how many follow. One from 0x80 to 0xbf can only continue a character,
    // so it is broken here.
    int extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
    if (extra < 0) return 0xfffd;
    // Keeps the payload bits of the first byte. For C3 A9: C3 & 1F is 3, then 3 * 64 + 0x29 gives
    // 233.
    char32_t cp = b & (0x3f >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed; the next call reads it as a start of
        // its own.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return 0xfffd;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
    }
    return cp;
}

// Get uses this to decide on a new layout, so a field added to the style that affects the glyphs
// must be compared here too.
bool operator==(const TextStyle& a, const TextStyle& b) {
    return a.fontSize == b.fontSize && a.rich == b.rich && a.boxWidth == b.boxWidth && a.alignLeft == b.alignLeft &&
           a.colour == b.colour;
}

}  // namespace

// Accepts '#' with 3, 6 or 8 hex digits, or a name in any case. Whatever else comes, including a
// lone '#', gives no value, and the rich text parser then shows the tag as written.
std::optional<Color> ParseColor(std::string_view value) {
    if (value.empty()) return std::nullopt;
    if (value.front() == '#') {
        const std::string_view hex = value.substr(1);
        std::array<int, 8> d{};
        // The length test comes first and stops a long value before it writes past the eight
        // digits.
        for (std::size_t i = 0; i < hex.size(); ++i)
            if (i >= d.size() || (d[i] = HexDigit(hex[i])) < 0) return std::nullopt;
        auto channel = [&](std::size_t i, bool shortForm) {
            // A short digit stands for itself twice, and 17 times a digit does that: #f80 gives
            // 255, 136, 0.
            const int v = shortForm ? d[i] * 17 : d[2 * i] * 16 + d[2 * i + 1];
            return static_cast<float>(v) / 255.0f;
        };
        if (hex.size() == 3) return Color{channel(0, true), channel(1, true), channel(2, true), 1};
        if (hex.size() == 6) return Color{channel(0, false), channel(1, false), channel(2, false), 1};
        if (hex.size() == 8) return Color{channel(0, false), channel(1, false), channel(2, false), channel(3, false)};
        return std::nullopt;
    }
    for (const NamedColor& n : kNames)
        if (EqualsLower(value, n.name))
            return Color{static_cast<float>((n.rgb >> 16) & 0xff) / 255.0f, static_cast<float>((n.rgb >> 8) & 0xff) / 255.0f,
                         static_cast<float>(n.rgb & 0xff) / 255.0f, 1};
    return std::nullopt;
}

// ---- glyph atlas -----------------------------------------------------------------------------

GlyphAtlas::GlyphAtlas(const Font& font, PictureTable& pictures) : font_(font), pictures_(pictures) {}

// Returns the glyph's place on a page, rasterising it on first use. Pixels written here reach the
// picture table only with Publish.
const GlyphAtlas::Entry& GlyphAtlas::Get(int glyph, int size) {
    // Size in the upper 32 bits, glyph in the lower, so the same glyph at two sizes has two
    // entries.
    const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(size)) << 32 | static_cast<std::uint32_t>(glyph);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    Entry e;
    font_.Rasterise(glyph, size, scratch_);
    e.left = static_cast<float>(scratch_.left);
    e.top = static_cast<float>(scratch_.top);
    const int w = scratch_.width, h = scratch_.height;
    // Glyphs without pixels, such as a space, and those too large for a page get no place. The
    // entry is stored all the same, so they are not rasterised again, and Layout leaves them out.
    if (w > 0 && h > 0 && w < kPageSize && h < kPageSize) {
        // Shelves, a pixel apart so that filtering never reaches a neighbour.
        Page* page = pages_.empty() ? nullptr : &pages_.back();
        // The row is full, so a new shelf starts below its tallest glyph: one at 0 with height 20
        // is followed by one at 21. Only the last page is filled; space left on earlier ones is
        // not used again.
        if (page && page->x + w + 1 > kPageSize) {
            page->shelfY += page->shelfHeight + 1;
            page->x = 0;
            page->shelfHeight = 0;
        }
        if (!page || page->shelfY + h + 1 > kPageSize) {
            Page fresh;
            fresh.pixels = std::make_shared<platform::Picture>(kPageSize, kPageSize);
            // The colour is white all over and only alpha carries the glyph's shape, so one image
            // serves each text colour.
            for (std::size_t i = 0; i < fresh.pixels->rgba.size(); i += 4)
                fresh.pixels->rgba[i] = fresh.pixels->rgba[i + 1] = fresh.pixels->rgba[i + 2] = 255;
            fresh.id = pictures_.AddPixels(fresh.pixels);
            pages_.push_back(std::move(fresh));
            // Taken again after the push, since the vector may have moved its pages.
            page = &pages_.back();
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                page->pixels->At(page->x + x, page->shelfY + y)[3] =
                    scratch_.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
        e.page = page->id;
        e.src = {static_cast<float>(page->x), static_cast<float>(page->shelfY), static_cast<float>(w), static_cast<float>(h)};
        // The first change since the last Publish sets the rectangle; later ones widen it to hold
        // both.
        if (!page->changed) {
            page->changedX0 = page->x, page->changedY0 = page->shelfY;
            page->changedX1 = page->x + w, page->changedY1 = page->shelfY + h;
        } else {
            page->changedX0 = std::min(page->changedX0, page->x), page->changedY0 = std::min(page->changedY0, page->shelfY);
            page->changedX1 = std::max(page->changedX1, page->x + w), page->changedY1 = std::max(page->changedY1, page->shelfY + h);
        }
        page->x += w + 1;
        page->shelfHeight = std::max(page->shelfHeight, h);
        page->changed = true;
    }
    return entries_.emplace(key, e).first->second;
}

// Reports one rectangle per changed page, covering all glyphs added since the last call. Pages
// without new glyphs cost nothing.
void GlyphAtlas::Publish() {
    for (Page& p : pages_)
        if (p.changed) {
            pictures_.Touch(p.id, p.changedX0, p.changedY0, p.changedX1 - p.changedX0, p.changedY1 - p.changedY0);
            p.changed = false;
        }
}

// ---- layouts -----------------------------------------------------------------------------------

TextLayouts::TextLayouts(const Font& font, PictureTable& pictures) : font_(font), atlas_(font, pictures) {
    items_.reserve(1024);
    colours_.reserve(64);
    lines_.reserve(64);
}

// The owner is only a key and is never read through. If another text turns up under the same
// address, the comparison notices and lays it out again. The returned run stays valid until
// EndFrame drops its entry.
const TextRun& TextLayouts::Get(const void* owner, std::string_view text, const TextStyle& style) {
    auto [it, fresh] = runs_.try_emplace(owner);
    Entry& e = it->second;
    // Marks the run as in use, which is what keeps EndFrame from dropping it.
    e.lastUsed = frame_;
    if (fresh) e.run.id = nextId_++;
    if (fresh || e.text != text || !(e.style == style)) {
        // The text is copied, since the caller's string may change or go before the next
        // comparison.
        e.text.assign(text.data(), text.size());
        e.style = style;
        Layout(text, style, e.run);
        ++e.run.version;
        ++layoutsMade_;
    }
    return e.run;
}

// Splits the text into one item per code point and removes the tags it understands. With rich off,
// each character is taken literally. The outputs are cleared but keep their capacity.
void ParseRichText(std::string_view text, bool rich, std::vector<TextItem>& items_, std::vector<Rgba>& colours_) {
    items_.clear();
    colours_.clear();
    // The colour stack: indices into colours_. Deeper nesting than this shows as text.
    std::array<int, 32> stack{};
    std::size_t depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (rich && text[i] == '<') {
            const std::size_t close = text.find('>', i + 1);
            const std::size_t nextOpen = text.find('<', i + 1);
            // A tag must close before the next '<' opens. In "1 <2 <b>x" the first '<' is
            // therefore plain text and only <b> is a tag.
            if (close != std::string_view::npos && (nextOpen == std::string_view::npos || nextOpen > close)) {
                const std::string_view body = text.substr(i + 1, close - i - 1);
                bool tag = false;
                if (StartsWithLower(body, "color=")) {
                    // An unknown colour or a full stack leaves tag false, and the whole tag is
                    // shown as text.
                    if (auto c = ParseColor(Unquote(body.substr(6))); c && depth < stack.size()) {
                        colours_.push_back({Channel(c->r), Channel(c->g), Channel(c->b), Channel(c->a)});
                        stack[depth++] = static_cast<int>(colours_.size()) - 1;
                        tag = true;
                    }
                } else if (EqualsLower(body, "/color")) {
                    // A close without an open is shown as written.
                    if (depth > 0) {
                        --depth;
                        tag = true;
                    }
                } else if (EqualsLower(body, "b") || EqualsLower(body, "/b") || EqualsLower(body, "i") ||
                           EqualsLower(body, "/i") || EqualsLower(body, "/size") ||
                           (StartsWithLower(body, "size=") && body.size() > 5)) {
                    // Bold, italic and size tags are swallowed without changing the glyphs, so the
                    // text doesn't show them.
                    tag = true;
                }
                if (tag) {
                    i = close + 1;
                    continue;
                }
            }
        }
        TextItem item;
        item.codePoint = NextCodePoint(text, i);
        if (item.codePoint == '\t') item.codePoint = ' ';
        // An index into the colours, or -1 for the style's own colour.
        item.colour = depth > 0 ? stack[depth - 1] : -1;
        items_.push_back(item);
    }
}

// Breaks greedily at spaces, using the advances and kerning Layout has filled in. Each line is a
// half-open range of items. There is at least one line, even for an empty text, and a newline at
// the end adds an empty one.
void BreakLines(const std::vector<TextItem>& items_, float maxWidthOrNone, std::vector<TextLine>& lines_) {
    // Zero or less means no limit, so only newlines break.
    const float maxWidth = maxWidthOrNone > 0 ? maxWidthOrNone : std::numeric_limits<float>::infinity();
    lines_.clear();
    lines_.push_back({0, 0, 0});
    bool lineEmpty = true;
    std::size_t spaceStart = 0, spaceCount = 0;
    float spaceWidth = 0;
    std::size_t wordStart = 0;
    float wordWidth = 0;
    bool inWord = false;
    auto flushWord = [&](std::size_t wordEnd) {
        if (!inWord) return;
        TextLine& line = lines_.back();
        if (!lineEmpty && line.width + spaceWidth + wordWidth > maxWidth) {
            lines_.push_back({wordStart, wordEnd, wordWidth});
        } else {
            // Spaces at the start of the text or after a newline are kept as indentation.
            if (lineEmpty) line.first = spaceCount > 0 ? spaceStart : wordStart;
            line.end = wordEnd;
            line.width += spaceWidth + wordWidth;
        }
        lineEmpty = false;
        inWord = false;
        spaceCount = 0;
        spaceWidth = 0;
    };
    for (std::size_t k = 0; k < items_.size(); ++k) {
        const TextItem& it = items_[k];
        if (it.codePoint == '\n') {
            flushWord(k);
            // Spaces between the last word and the newline are dropped, so they don't shift a
            // centred line.
            spaceCount = 0;
            spaceWidth = 0;
            lines_.push_back({k + 1, k + 1, 0});
            lineEmpty = true;
        } else if (it.codePoint == ' ') {
            // Ends the word first, which also resets the count of spaces, so the run of spaces
            // starts at this item.
            flushWord(k);
            if (spaceCount == 0) spaceStart = k;
            ++spaceCount;
            spaceWidth += it.advance;
        } else {
            if (!inWord) {
                inWord = true;
                wordStart = k;
                wordWidth = 0;
            } else {
                // The first letter's kerning is left out, as the word may come to start a line.
                wordWidth += it.kern;
            }
            wordWidth += it.advance;
        }
    }
    flushWord(items_.size());
    // The pen's walk gives the width the glyphs really take.
    for (TextLine& line : lines_) {
        float pen = 0;
        // Must walk as Layout does, with no kerning before a line's first glyph, or centred lines
        // would sit off centre.
        for (std::size_t k = line.first; k < line.end; ++k) pen += items_[k].advance + (k > line.first ? items_[k].kern : 0.0f);
        line.width = pen;
    }
}

// Positions are relative to the centre of the text's box, x to the right and y down. Replaces the
// run's glyphs, metrics and bounds but leaves its id and version to Get.
void TextLayouts::Layout(std::string_view text, const TextStyle& style, TextRun& run) {
    const int size = std::clamp(style.fontSize, 4, 256);
    ParseRichText(text, style.rich, items_, colours_);
    for (std::size_t k = 0; k < items_.size(); ++k) {
        TextItem& it = items_[k];
        // A newline has no glyph and no advance; BreakLines uses it up.
        if (it.codePoint == '\n') continue;
        it.glyph = font_.GlyphOf(it.codePoint);
        it.advance = font_.Advance(it.glyph, size);
        const TextItem* before = k > 0 ? &items_[k - 1] : nullptr;
        // Kerning applies only between two visible neighbours, not across a space or a line break.
        it.kern = before && before->codePoint != ' ' && before->codePoint != '\n' && it.codePoint != ' '
                      ? font_.Kerning(before->glyph, it.glyph, size)
                      : 0.0f;
    }
    BreakLines(items_, style.boxWidth, lines_);

    // Glyphs, each line centred (or from the box's left edge), the block centred vertically.
    const Font::LineMetrics m = font_.Lines(size);
    run.glyphs.clear();
    run.lineSkip = m.lineSkip;
    // Three lines with a skip of 20 start at -30, so their tops are at -30, -10 and 10.
    const float blockTop = -static_cast<float>(m.lineSkip) * static_cast<float>(lines_.size()) / 2;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (std::size_t li = 0; li < lines_.size(); ++li) {
        const TextLine& line = lines_[li];
        // Left alignment starts from the box's edge, so it needs a real box width; centring uses
        // the line's own width.
        const float left = style.alignLeft ? -style.boxWidth / 2 : -line.width / 2;
        const float top = blockTop + static_cast<float>(li) * static_cast<float>(m.lineSkip);
        float pen = left;
        for (std::size_t k = line.first; k < line.end; ++k) {
            const TextItem& it = items_[k];
            if (k > line.first) pen += it.kern;
            if (it.codePoint != ' ') {
                const GlyphAtlas::Entry& g = atlas_.Get(it.glyph, size);
                if (g.page) {
                    RunGlyph rg;
                    rg.page = g.page;
                    rg.src = g.src;
                    // Only the drawn position is rounded to a whole pixel. The pen keeps its
                    // fraction, so rounding errors don't add up along the line.
                    rg.x = std::round(pen) + g.left;
                    rg.y = top + static_cast<float>(m.ascent) + g.top;
                    rg.colour = style.colour;
                    if (it.colour >= 0) {
                        const Rgba own = colours_[static_cast<std::size_t>(it.colour)];
                        // A tag's colour replaces the style's, but its alpha is multiplied by the
                        // style's: 128 and 128 give (16384 + 127) / 255 = 64.
                        rg.colour = {own.r, own.g, own.b, static_cast<std::uint8_t>((own.a * style.colour.a + 127) / 255)};
                    }
                    // The first glyph sets the bounds; starting from zero would always draw the
                    // box's centre into them.
                    if (!any) {
                        minX = rg.x, minY = rg.y, maxX = rg.x + g.src.w, maxY = rg.y + g.src.h;
                        any = true;
                    } else {
                        minX = std::min(minX, rg.x), minY = std::min(minY, rg.y);
                        maxX = std::max(maxX, rg.x + g.src.w), maxY = std::max(maxY, rg.y + g.src.h);
                    }
                    run.glyphs.push_back(rg);
                }
            }
            pen += it.advance;
        }
        // Overwritten line by line, so the last line's values remain; the input field puts its
        // caret there.
        run.endX = pen;
        run.lineTop = top;
    }
    run.bounds = {minX, minY, maxX - minX, maxY - minY};
}

// Reuses a single run, so the result holds only until the next call. No owner's run is touched,
// but the glyphs of each size tried do enter the atlas.
const TextRun& TextLayouts::Trial(std::string_view text, const TextStyle& style) {
    Layout(text, style, trial_);
    return trial_;
}

// Width and height of the text as one unwrapped line, with tags counted as plain characters. It
// overwrites the shared item and colour vectors but makes no run and rasterises no glyph.
platform::Vec2 TextLayouts::Measure(std::string_view text, int fontSize) {
    const int size = std::clamp(fontSize, 4, 256);
    ParseRichText(text, false, items_, colours_);
    float pen = 0;
    int previous = -1;
    for (const TextItem& it : items_) {
        const int g = font_.GlyphOf(it.codePoint);
        if (previous >= 0) pen += font_.Kerning(previous, g, size);
        pen += font_.Advance(g, size);
        previous = it.codePoint == ' ' ? -1 : g;
    }
    return {pen, static_cast<float>(font_.Lines(size).lineSkip)};
}

// Sweeps every 60th frame and drops runs not asked for in more than 120: one last used in frame
// 100 survives the sweep at 180 and goes at 240. References from Get to such a run end here.
void TextLayouts::EndFrame() {
    atlas_.Publish();
    // Counting labels show a new text every frame in the same run; a label gone for two
    // seconds gives its run back.
    if (frame_ % 60 == 0)
        for (auto it = runs_.begin(); it != runs_.end();)
            it = it->second.lastUsed + 120 < frame_ ? runs_.erase(it) : std::next(it);
    ++frame_;
}

}  // namespace slots::draw
