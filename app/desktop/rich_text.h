#pragma once
// Rich-text labels: "<color=yellow>JACKPOT:</color> 1,000" split into coloured runs, and those
// runs laid out in lines that fit a width. Pure functions of the text (no fonts, no SDL), so the
// layout can be checked with any measure.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace slots::desktop {

// A stretch of text in one colour; no colour means the label's own.
struct TextRun {
    std::string text;
    std::optional<platform::Color> color;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// A colour by name ("yellow", "red", ...) or as "#RGB", "#RRGGBB" or "#RRGGBBAA"; nullopt for
// anything else.
std::optional<platform::Color> ParseColor(std::string_view value);

// Splits rich text into runs. <color=...> tags nest; </color> returns to the colour outside.
// Bold, italic and size tags are dropped (one face, one size). Anything that is not a
// well-formed tag, and any tag when `rich` is false, stays as literal text.
std::vector<TextRun> ParseRichText(std::string_view text, bool rich = true);

// A piece of one line: consecutive text of one run.
struct LaidPiece {
    std::string text;
    std::optional<platform::Color> color;
    int line = 0;
    float x = 0;  // from the line's left end
    float width = 0;
};

struct TextLayout {
    std::vector<LaidPiece> pieces;
    std::vector<float> lineWidths;  // one per line; an empty text has one empty line
};

// Lays runs out in lines no wider than maxWidth, breaking at spaces and at '\n'. A word wider
// than maxWidth gets a line of its own and overflows it. `measure` gives a string's width.
using MeasureFn = std::function<float(std::string_view)>;
TextLayout LayoutText(const std::vector<TextRun>& runs, float maxWidth, const MeasureFn& measure);

}  // namespace slots::desktop
