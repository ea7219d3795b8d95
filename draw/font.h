#pragma once
// One TrueType face (DejaVu Sans by default), rasterised by our own code so that every
// back-end shows the same glyphs: sizes are pixels per em, as the labels give them.
//
// The rasteriser is stb_truetype. On the desktop its implementation comes from Debian's
// libstb; a build without that library defines SLOTS_STB_TRUETYPE_IMPLEMENTATION for font.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace slots::draw {

class Font {
public:
    // Takes the bytes of a TrueType file; ok() is false when they are not one.
    explicit Font(std::string bytes);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool ok() const { return ok_; }

    // Whole pixels at a size: from a line's top to its baseline, and from line to line.
    struct LineMetrics {
        int ascent = 0;
        int lineSkip = 0;
    };
    LineMetrics Lines(int size) const;
    // The glyph that shows a code point (0, the missing-glyph box, when the face has none).
    int GlyphOf(char32_t codePoint) const;
    // How far the pen moves after a glyph, and the kerning between two, in pixels at a size.
    float Advance(int glyph, int size) const;
    float Kerning(int left, int right, int size) const;

    // A glyph's coverage, 0 to 255 a pixel, rows from the top; (left, top) is the bitmap's
    // corner from the pen on the baseline (top is negative above it).
    struct Bitmap {
        int width = 0, height = 0;
        int left = 0, top = 0;
        std::vector<std::uint8_t> coverage;
    };
    void Rasterise(int glyph, int size, Bitmap& out) const;

private:
    float Scale(int size) const;

    std::string bytes_;
    struct Face;
    std::unique_ptr<Face> face_;
    bool ok_ = false;
};

}  // namespace slots::draw
