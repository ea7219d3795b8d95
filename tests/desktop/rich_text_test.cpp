/*
 * Checks how marked-up text becomes coloured runs and how those runs are broken into lines.
 * ParseRichText turns a string into runs of text with an optional colour, and LayoutText places
 * them as pieces on lines, using a measuring function passed in. The tests pass a fixed-width
 * measure instead of a real font, so expected widths can be worked out by counting characters.
 * Tables of cases cover the common rules, and single tests cover colours, positions and words that
 * span two runs.
 */
#include "app/desktop/rich_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace slots::desktop {
namespace {

using platform::Color;

const Color kYellow{1, 1, 0, 1};
const Color kRed{1, 0, 0, 1};

// A run with std::nullopt has no colour of its own. PrintTo is found by GoogleTest through the
// argument's type and makes a failure show the text itself.
struct ParseCase {
    const char* text;
    std::vector<TextRun> runs;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class ParseRichTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRichTextTest, SplitsIntoColouredRuns) {
    EXPECT_EQ(ParseRichText(GetParam().text), GetParam().runs);
}

// Colours nest: after the inner yellow ends, "c" is red again. Tags for bold, italic and size
// vanish and leave one joined run, a colour left open lasts to the end, and empty text gives no
// runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRichTextTest,
    ::testing::Values(
        ParseCase{"plain", {{"plain", std::nullopt}}},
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
    EXPECT_EQ(ParseRichText("<color=red>x</color>", false), (std::vector<TextRun>{{"<color=red>x</color>", std::nullopt}}));
}

TEST(RichText, ColoursByNameAndByHex) {
    EXPECT_EQ(ParseColor("YELLOW"), kYellow);
    // In the short form each digit is doubled, so #f00 equals #ff0000.
    EXPECT_EQ(ParseColor("#f00"), kRed);
    // Eight digits add the alpha: hexadecimal 80 is 128, out of 255.
    EXPECT_EQ(ParseColor("#FF000080"), (Color{1, 0, 0, 128.0f / 255.0f}));
    // Four digits are not an accepted length, and the next line has the right length but a letter
    // that is no hexadecimal digit.
    EXPECT_FALSE(ParseColor("#ff00"));
    EXPECT_FALSE(ParseColor("#gg0000"));
    EXPECT_FALSE(ParseColor("chartreuse-ish"));
    EXPECT_FALSE(ParseColor(""));
}

// Ten pixels a character.
float Measure(std::string_view s) { return 10.0f * static_cast<float>(s.size()); }

// Joins the pieces of each line again. The result is sized by lineWidths and not by the pieces, so
// a blank line, which may have no piece, still appears as an empty string.
std::vector<std::string> Lines(const TextLayout& l) {
    std::vector<std::string> out(l.lineWidths.size());
    for (const LaidPiece& p : l.pieces) out[static_cast<std::size_t>(p.line)] += p.text;
    return out;
}

struct LayoutCase {
    const char* text;
    float width;
    std::vector<std::string> lines;
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << '"' << c.text << "\" in " << c.width; }
};

class LayoutTextTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTextTest, BreaksAtSpacesToFitTheWidth) {
    const TextLayout l = LayoutText(ParseRichText(GetParam().text), GetParam().width, Measure);
    EXPECT_EQ(Lines(l), GetParam().lines);
    // The reported width must match the text that is left, so spaces dropped at a break must not
    // be counted.
    for (std::size_t i = 0; i < l.lineWidths.size(); ++i)
        EXPECT_EQ(l.lineWidths[i], Measure(Lines(l)[i])) << "line " << i;
}

// At 150 pixels "three scatters" takes 140 and adding " give" would take 190, so the line breaks;
// "give free spins" takes exactly 150 and still fits. A width of 0 means no limit, and empty text
// still gives one empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTextTest,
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
                      LayoutCase{"", 100, {""}}));

TEST(RichText, LayoutKeepsColoursAndPlacesPiecesSideBySide) {
    const TextLayout l = LayoutText(ParseRichText("<color=yellow>JACKPOT:</color> 5"), 500, Measure);
    ASSERT_EQ(l.pieces.size(), 2u);
    EXPECT_EQ(l.pieces[0].text, "JACKPOT:");
    EXPECT_EQ(l.pieces[0].color, kYellow);
    EXPECT_EQ(l.pieces[0].x, 0);
    EXPECT_EQ(l.pieces[1].text, " 5");
    EXPECT_FALSE(l.pieces[1].color);
    // The first piece has 8 characters, so the second starts at 80. The space belongs to the
    // second piece, whose 20 pixels bring the line to 100.
    EXPECT_EQ(l.pieces[1].x, 80);
    EXPECT_EQ(l.lineWidths, std::vector<float>{100});
}

TEST(RichText, AWordOfTwoColoursStaysTogether) {
    // "aa b" would fit the 40 pixels exactly, so a break at the colour change would split the
    // word. Measured whole, "aa bc" needs 50, and "bc" moves down together.
    const TextLayout l = LayoutText(ParseRichText("aa <color=red>b</color>c dd"), 40, Measure);
    EXPECT_EQ(Lines(l), (std::vector<std::string>{"aa", "bc", "dd"}));
}

}  // namespace
}  // namespace slots::desktop
