// Text: rich-text parsing and line breaking with fixed advances, then runs laid out with the
// game's own face (laid out once, again only when the text changes, and without allocating).
#include "draw/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>

#include "app/desktop/alloc_count.h"

namespace slots::draw {
namespace {

// The exact values the parser must give for "yellow" and for both "red" and "#ff0000". kRed
// doubles as the changed label colour in the run test further down.
const Rgba kYellow{255, 255, 0, 255};
const Rgba kRed{255, 0, 0, 255};

// A run of text in one colour (none: the label's own).
struct Piece {
    std::string text;
    std::optional<Rgba> colour;
    // Whether both have a colour is compared first, so the colours are dereferenced only when both
    // exist. A piece in the label's own colour differs from one tagged with that same colour.
    friend bool operator==(const Piece& a, const Piece& b) {
        return a.text == b.text && a.colour.has_value() == b.colour.has_value() && (!a.colour || *a.colour == *b.colour);
    }
    // Failure messages show that a piece is coloured but not in which colour.
    friend void PrintTo(const Piece& r, std::ostream* os) { *os << '"' << r.text << '"' << (r.colour ? " coloured" : ""); }
};

// Parses the text and folds the per-character items back into pieces, so the cases can be written
// as short strings. Tags that change no colour leave no seam: "<b>bold</b> <i>and</i>" comes back
// as one piece. Text without items gives no pieces at all.
std::vector<Piece> Runs(std::string_view text, bool rich = true) {
    std::vector<TextItem> items;
    std::vector<Rgba> colours;
    ParseRichText(text, rich, items, colours);
    std::vector<Piece> out;
    for (const TextItem& it : items) {
        std::optional<Rgba> c;
        // A negative index means the label's own colour. at() throws on an index outside the list,
        // so a wrong index fails the test instead of reading past the end.
        if (it.colour >= 0) c = colours.at(static_cast<std::size_t>(it.colour));
        // A piece starts at the first character and wherever the colour differs from the last
        // piece's. Colours are compared by value, not by index, so neighbouring tags of one colour
        // would merge.
        if (out.empty() || !(out.back().colour.has_value() == c.has_value() && (!c || *out.back().colour == *c))) out.push_back({"", c});
        // The narrowing keeps ASCII code points intact, which is all that the cases use.
        out.back().text += static_cast<char>(it.codePoint);
    }
    return out;
}

struct ParseCase {
    const char* text;
    std::vector<Piece> runs;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class ParseRichTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRichTextTest, SplitsIntoColouredRuns) { EXPECT_EQ(Runs(GetParam().text), GetParam().runs); }

// Closing a tag returns to the colour around it: in the nested case "a" is red, "b" yellow, "c"
// red again and "d" the label's own. A colour left open runs to the end of the text, while a
// closing tag with nothing to close stays visible.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRichTextTest,
    ::testing::Values(ParseCase{"plain", {{"plain", std::nullopt}}},
                      ParseCase{"<color=yellow>JACKPOT:</color> 1,000", {{"JACKPOT:", kYellow}, {" 1,000", std::nullopt}}},
                      ParseCase{"<color=#ff0000>a<color=yellow>b</color>c</color>d",
                                {{"a", kRed}, {"b", kYellow}, {"c", kRed}, {"d", std::nullopt}}},
                      ParseCase{"<color=\"red\">quoted</color>", {{"quoted", kRed}}},
                      ParseCase{"<b>bold</b> <i>and</i> <size=40>big</size>", {{"bold and big", std::nullopt}}},
                      // Not tags: shown as written.
                      ParseCase{"a < b > c", {{"a < b > c", std::nullopt}}},
                      ParseCase{"<color=nocolour>x</color>", {{"<color=nocolour>x</color>", std::nullopt}}},
                      ParseCase{"x</color>", {{"x</color>", std::nullopt}}},
                      ParseCase{"<color=red>open", {{"open", kRed}}},
                      ParseCase{"", {}}));

TEST(RichText, PlainTextKeepsTagsAsWritten) {
    EXPECT_EQ(Runs("<color=red>x</color>", false), (std::vector<Piece>{{"<color=red>x</color>", std::nullopt}}));
}

TEST(RichText, ColoursByNameAndByHex) {
    using platform::Color;
    // Names match whatever their case.
    EXPECT_EQ(ParseColor("YELLOW"), (Color{1, 1, 0, 1}));
    // In the three-digit form each digit counts twice, so "f00" reads as "ff0000".
    EXPECT_EQ(ParseColor("#f00"), (Color{1, 0, 0, 1}));
    // The last two of eight digits are the alpha: hexadecimal 80 is 128, hence 128/255.
    EXPECT_EQ(ParseColor("#FF000080"), (Color{1, 0, 0, 128.0f / 255.0f}));
    EXPECT_FALSE(ParseColor("#ff00"));
    EXPECT_FALSE(ParseColor("#gg0000"));
    EXPECT_FALSE(ParseColor("chartreuse-ish"));
    EXPECT_FALSE(ParseColor(""));
}

// Lines of a text whose every character is ten pixels wide.
std::vector<std::string> Lines(std::string_view text, float width, std::vector<float>* widths = nullptr) {
    std::vector<TextItem> items;
    std::vector<Rgba> colours;
    ParseRichText(text, true, items, colours);
    // Set after parsing and before breaking, because the breaker measures lines by these advances.
    // Fixed values keep the expected breaks independent of a font.
    for (TextItem& it : items) it.advance = 10;
    std::vector<TextLine> lines;
    BreakLines(items, width, lines);
    std::vector<std::string> out;
    for (const TextLine& l : lines) {
        out.emplace_back();
        // A line is the half-open range from first to end. Spaces dropped at a break lie outside
        // the ranges, so they don't show up here.
        for (std::size_t k = l.first; k < l.end; ++k) out.back() += static_cast<char>(items[k].codePoint);
        if (widths) widths->push_back(l.width);
    }
    return out;
}

struct LayoutCase {
    const char* text;
    float width;
    std::vector<std::string> lines;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << '"' << c.text << "\" in " << c.width; }
};

class BreakLinesTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BreakLinesTest, BreaksAtSpacesToFitTheWidth) {
    std::vector<float> widths;
    const auto lines = Lines(GetParam().text, GetParam().width, &widths);
    EXPECT_EQ(lines, GetParam().lines);
    // Ten pixels for each kept character: "three scatters" must measure 140, so a dropped space
    // that still counted would give 150 and fail.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(widths[i], 10.0f * static_cast<float>(lines[i].size())) << "line " << i;
}

// At 150, "three scatters" takes 140 and adding " give" would make 190, so the line breaks. A line
// exactly as wide as the box still fits: "cd ef" takes 50 of 50. Width 0 means no limit, and an
// empty text still gives one empty line.
INSTANTIATE_TEST_SUITE_P(Cases, BreakLinesTest,
                         ::testing::Values(LayoutCase{"one line", 200, {"one line"}},
                                           LayoutCase{"three scatters give free spins", 150, {"three scatters", "give free spins"}},
                                           LayoutCase{"a\nb\n\nc", 200, {"a", "b", "", "c"}},
                                           // A word wider than the box overflows its own line.
                                           LayoutCase{"x extraordinarily y", 60, {"x", "extraordinarily", "y"}},
                                           // Spaces where a line breaks are dropped; inner ones are kept.
                                           LayoutCase{"ab  cd ef", 50, {"ab", "cd ef"}},
                                           LayoutCase{"ab  cd ef", 100, {"ab  cd ef"}},
                                           LayoutCase{"  indented\n  too", 200, {"  indented", "  too"}},
                                           LayoutCase{"no limit at all here", 0, {"no limit at all here"}},
                                           // A word of two colours stays together.
                                           LayoutCase{"aa <color=red>b</color>c dd", 40, {"aa", "bc", "dd"}},
                                           LayoutCase{"", 100, {""}}));

// ---- runs in the game's face -------------------------------------------------------------------

std::string FontBytes() {
    std::ifstream in(SLOTS_TEST_FONT, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TextRunTest : public ::testing::Test {
protected:
    // The fixture's members are built before this runs, so the font has already been read.
    // Skipping here keeps the test bodies from running without it.
    void SetUp() override {
        if (!font.ok()) GTEST_SKIP() << "no DejaVu Sans (" << SLOTS_TEST_FONT << ")";
    }
    Font font{FontBytes()};
    PictureTable pictures;
    // Declared after the font and the pictures because it is constructed from both.
    TextLayouts layouts{font, pictures};
};

TEST_F(TextRunTest, ARunIsLaidOutOnceAndAgainOnlyWhenItsTextChanges) {
    std::string label = "1,000";
    TextStyle style;
    style.fontSize = 32;
    const TextRun& first = layouts.Get(&label, label, style);
    // Copied out, because the label keeps its run: after the next layout the reference may already
    // show the new version.
    const std::uint32_t id = first.id, version = first.version;
    EXPECT_EQ(first.glyphs.size(), 5u) << "a glyph for each character";
    for (int frame = 0; frame < 5; ++frame) {
        layouts.Get(&label, label, style);
        layouts.EndFrame();
    }
    EXPECT_EQ(layouts.layoutsMade(), 1u);
    // Changed in place, so the address passed to Get stays the same and only the contents differ.
    label = "2,000";
    const TextRun& second = layouts.Get(&label, label, style);
    EXPECT_EQ(layouts.layoutsMade(), 2u);
    EXPECT_EQ(second.id, id) << "the label keeps its run";
    EXPECT_NE(second.version, version) << "back-ends that keep a picture of the run see it changed";
    style.colour = kRed;
    layouts.Get(&label, label, style);
    EXPECT_EQ(layouts.layoutsMade(), 3u) << "a new colour is a new run";
}

TEST_F(TextRunTest, GlyphsTakeTheirTagsColourAndSitOnOneBaselineCentredInTheBox) {
    const std::string text = "<color=yellow>AB</color>C";
    TextStyle style;
    style.fontSize = 40;
    style.colour = {10, 20, 30, 255};
    const TextRun& run = layouts.Get(&text, text, style);
    ASSERT_EQ(run.glyphs.size(), 3u);
    EXPECT_EQ(run.glyphs[0].colour, kYellow);
    EXPECT_EQ(run.glyphs[1].colour, kYellow);
    EXPECT_EQ(run.glyphs[2].colour, style.colour);
    // Capitals of one face stand on the baseline: their tops level, left to right.
    EXPECT_FLOAT_EQ(run.glyphs[0].y, run.glyphs[2].y);
    EXPECT_LT(run.glyphs[0].x, run.glyphs[1].x);
    EXPECT_LT(run.glyphs[1].x, run.glyphs[2].x);
    // The line is centred on the box's centre, the run's origin.
    EXPECT_NEAR(run.bounds.x + run.bounds.w / 2, 0, 3);
    EXPECT_NEAR(run.bounds.y + run.bounds.h / 2, 0, 8);
    // Each glyph's picture lies in its atlas page.
    for (const RunGlyph& g : run.glyphs) {
        const PictureEntry* page = pictures.Find(g.page);
        // Stops the test here, since the checks below dereference the page.
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->inMemory);
        EXPECT_LE(g.src.x + g.src.w, static_cast<float>(page->width));
        EXPECT_GT(g.src.w, 0);
    }
}

TEST_F(TextRunTest, LongTextWrapsIntoLinesOfTheBoxWidth) {
    const std::string text = "THREE SCATTERS GIVE TEN FREE SPINS";
    TextStyle style;
    style.fontSize = 20;
    style.boxWidth = 150;
    const TextRun& run = layouts.Get(&text, text, style);
    EXPECT_LE(run.bounds.w, 150);
    // The line count is judged from the height, measured in line skips.
    EXPECT_GE(run.bounds.h, 2.5f * static_cast<float>(run.lineSkip)) << "three lines at least";
    // The same label is laid out again under a new style, so the checks on the wrapped run come
    // before this.
    style.boxWidth = 0;
    const TextRun& one = layouts.Get(&text, text, style);
    EXPECT_LT(one.bounds.h, 1.2f * static_cast<float>(one.lineSkip)) << "no limit: one line";
}

TEST_F(TextRunTest, ACountingLabelAllocatesNothingOnceItsRunHasRoom) {
    if (!desktop::CountingAllocations()) GTEST_SKIP() << "allocations are not counted under the sanitizers";
    std::string label;
    TextStyle style;
    style.fontSize = 64;
    // The first values bring every digit into the atlas and give the run its room.
    for (int v = 1000000; v < 1000010; ++v) {
        // The last digit runs from 0 to 9, and each value has seven digits, like those counted
        // below.
        label = std::to_string(v);
        layouts.Get(&label, label, style);
    }
    // Room made before counting starts, so that assigning to the label can't allocate.
    label.reserve(32);
    char digits[16];
    const auto before = desktop::AllocationsSoFar().ours;
    for (int v = 1234567; v < 1234567 + 600; v += 7) {
        // Formats into a stack buffer, so the test adds no allocation of its own to the count.
        const int n = std::snprintf(digits, sizeof digits, "%d", v);
        label.assign(digits, static_cast<std::size_t>(n));
        layouts.Get(&label, label, style);
        layouts.EndFrame();
    }
    EXPECT_EQ(desktop::AllocationsSoFar().ours - before, 0u);
    // The loop shows 86 different values, so this proves that the label was really laid out anew
    // and the zero above doesn't come from idle calls.
    EXPECT_GE(layouts.layoutsMade(), 80u);
}

}  // namespace
}  // namespace slots::draw
