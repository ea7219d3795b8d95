/*
 * Parses rich-text labels into coloured runs and breaks those runs into lines. ParseRichText keeps
 * a stack of open colours and cuts the text at each tag it accepts, with ParseColor deciding
 * whether a colour value is valid. LayoutText then collects characters into words that may span
 * several runs, places each word with the spaces before it, and finally joins neighbouring text of
 * one colour into pieces with their positions. Text is handled as bytes and broken only at ASCII
 * characters, so UTF-8 sequences inside a run stay whole.
 */
#include "app/desktop/rich_text.h"

#include <array>
#include <cctype>
#include <limits>
#include <utility>

namespace slots::desktop {

using platform::Color;

namespace {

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

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips one pair of matching quotes; a lone or mismatched quote stays and makes the colour lookup
// fail.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// What a tag does to the colour stack; Literal: not a tag this renderer knows.
enum class TagKind { Literal, PushColor, PopColor, Ignored };

// Sets *color only for a "color=" tag. Matching is done on a lower-case copy of the same length,
// so offset 6 in the original body is where the value starts. An unknown colour makes the tag
// Literal, and the label then shows it as written.
TagKind ClassifyTag(std::string_view body, std::optional<Color>* color) {
    const std::string lower = Lower(body);
    if (lower.starts_with("color=")) {
        *color = ParseColor(Unquote(std::string_view(body).substr(6)));
        return *color ? TagKind::PushColor : TagKind::Literal;
    }
    if (lower == "/color") return TagKind::PopColor;
    if (lower == "b" || lower == "/b" || lower == "i" || lower == "/i" || lower == "/size") return TagKind::Ignored;
    // A bare "size=" without a value is not a tag and stays visible.
    if (lower.starts_with("size=") && lower.size() > 5) return TagKind::Ignored;
    return TagKind::Literal;
}

}  // namespace

std::optional<Color> ParseColor(std::string_view value) {
    if (value.empty()) return std::nullopt;
    if (value.front() == '#') {
        const std::string_view hex = value.substr(1);
        std::array<int, 8> d{};
        // The bound is tested before the digit is stored, so a ninth digit returns nullopt instead
        // of writing past the array.
        for (std::size_t i = 0; i < hex.size(); ++i)
            if (i >= d.size() || (d[i] = HexDigit(hex[i])) < 0) return std::nullopt;
        // A short digit is doubled, which is the same as times 17: in "#fa0" the a gives 10 * 17 =
        // 170, or 0xaa. In the long form "a5" gives 10 * 16 + 5 = 165.
        auto channel = [&](std::size_t i, bool shortForm) {
            const int v = shortForm ? d[i] * 17 : d[2 * i] * 16 + d[2 * i + 1];
            return static_cast<float>(v) / 255.0f;
        };
        if (hex.size() == 3) return Color{channel(0, true), channel(1, true), channel(2, true), 1};
        if (hex.size() == 6) return Color{channel(0, false), channel(1, false), channel(2, false), 1};
        if (hex.size() == 8) return Color{channel(0, false), channel(1, false), channel(2, false), channel(3, false)};
        return std::nullopt;
    }
    const std::string name = Lower(value);
    for (const NamedColor& n : kNames)
        if (name == n.name)
            return Color{static_cast<float>((n.rgb >> 16) & 0xff) / 255.0f, static_cast<float>((n.rgb >> 8) & 0xff) / 255.0f,
                         static_cast<float>(n.rgb & 0xff) / 255.0f, 1};
    return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text, bool rich) {
    std::vector<TextRun> runs;
    std::vector<Color> stack;
    std::string current;
    // Ends the current run in the colour on top of the stack, or in none when the stack is empty.
    // It must run before the stack changes, or the text already read would take the new colour.
    // Equal colours are joined, so "ab<b>cd" gives the single run "abcd".
    auto flush = [&] {
        if (current.empty()) return;
        std::optional<Color> c;
        if (!stack.empty()) c = stack.back();
        if (!runs.empty() && runs.back().color == c)
            runs.back().text += current;
        else
            runs.push_back({current, c});
        current.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (rich && text[i] == '<') {
            const std::size_t close = text.find('>', i + 1);
            const std::size_t nextOpen = text.find('<', i + 1);
            // A tag must close before the next '<'. In "a < b <color=red>" the first '<' is
            // therefore plain text and the second still opens a tag.
            if (close != std::string_view::npos && (nextOpen == std::string_view::npos || nextOpen > close)) {
                std::optional<Color> color;
                const TagKind kind = ClassifyTag(text.substr(i + 1, close - i - 1), &color);
                if (kind == TagKind::PopColor && stack.empty()) {
                    // A close without an open is shown as written.
                } else if (kind != TagKind::Literal) {
                    flush();
                    if (kind == TagKind::PushColor) stack.push_back(*color);
                    if (kind == TagKind::PopColor) stack.pop_back();
                    i = close + 1;
                    continue;
                }
            }
        }
        // Only one character is taken, so a rejected '<' does not swallow what follows it.
        current += text[i++];
    }
    flush();
    return runs;
}

TextLayout LayoutText(const std::vector<TextRun>& runs, float maxWidth, const MeasureFn& measure) {
    // No positive width means no wrapping; only '\n' then starts a line.
    if (maxWidth <= 0) maxWidth = std::numeric_limits<float>::infinity();
    // The run index is kept so that the colour can be looked up once the lines are settled.
    struct Seg {
        std::size_t run;
        std::string text;
    };
    std::vector<std::vector<Seg>> lines(1);
    std::vector<float> widths(1, 0.0f);
    std::vector<Seg> word;
    std::string spaces;  // the spaces before the current word
    std::size_t spaceRun = 0;
    auto newLine = [&] {
        lines.emplace_back();
        widths.push_back(0.0f);
    };
    // Places the pending word and the spaces before it. With no word pending it returns at once
    // and the spaces go on gathering.
    auto flushWord = [&] {
        if (word.empty()) return;
        float ww = 0;
        for (const Seg& s : word) ww += measure(s.text);
        float sw = spaces.empty() ? 0.0f : measure(spaces);
        // With one unit per character and a maxWidth of 10, "hello world" needs 5 + 1 + 5 = 11 and
        // breaks; at 11 it fits. The test for an empty line keeps an overlong word from leaving a
        // blank line before it.
        if (!lines.back().empty() && widths.back() + sw + ww > maxWidth) {
            newLine();
            sw = 0;  // the spaces at a break go
        }
        std::vector<Seg>& line = lines.back();
        // Spaces at the start of the text or after a '\n' are kept as an indent.
        if (sw > 0) {
            line.push_back({spaceRun, spaces});
            widths.back() += sw;
        }
        for (Seg& s : word) line.push_back(std::move(s));
        widths.back() += ww;
        word.clear();
        spaces.clear();
    };

    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (char c : runs[r].text) {
            if (c == '\n') {
                flushWord();
                spaces.clear();
                newLine();
            } else if (c == ' ' || c == '\t') {
                flushWord();
                // A gap that spans two runs takes the colour of the run where it began. A tab
                // counts as one space.
                if (spaces.empty()) spaceRun = r;
                spaces += ' ';
            } else if (!word.empty() && word.back().run == r) {
                word.back().text += c;
            } else {
                // A change of run in mid-word adds a segment, not a word, so "JACK" and "POT" in
                // two colours are never split between lines.
                word.push_back({r, std::string(1, c)});
            }
        }
    }
    // The last word has no space after it to place it. Spaces at the very end are dropped, as no
    // word follows them.
    flushWord();

    TextLayout out;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        // Neighbouring text of one colour becomes one piece.
        std::vector<std::pair<std::optional<Color>, std::string>> merged;
        for (const Seg& s : lines[li]) {
            const auto& c = runs[s.run].color;
            if (!merged.empty() && merged.back().first == c)
                merged.back().second += s.text;
            else
                merged.emplace_back(c, s.text);
        }
        float x = 0;
        for (auto& [color, text] : merged) {
            // Measured again after the merge, since a font may give joined text another width than
            // the sum of its parts. It has to come before the text is moved into the piece.
            const float w = measure(text);
            out.pieces.push_back({std::move(text), color, static_cast<int>(li), x, w});
            x += w;
        }
        out.lineWidths.push_back(x);
    }
    return out;
}

}  // namespace slots::desktop
