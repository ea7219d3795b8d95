/*
 * Answers metrics and rasterises glyphs for one face through stb_truetype. The constructor checks
 * the bytes and sets the flag that the public queries test first, so a bad file yields zeros and
 * empty bitmaps. The library's metrics come in font units and Scale turns them into pixels.
 */
#include "draw/font.h"

#include <algorithm>
#include <cmath>

#ifdef SLOTS_STB_TRUETYPE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#endif
#include <stb_truetype.h>

namespace slots::draw {

struct Font::Face {
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;  // font units
};

// The library keeps a pointer to the data, not a copy, so bytes_ must stay unchanged for as long
// as face_ is used.
Font::Font(std::string bytes) : bytes_(std::move(bytes)), face_(std::make_unique<Face>()) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
    if (bytes_.size() < 12) return;
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&face_->info, data, offset)) return;
    stbtt_GetFontVMetrics(&face_->info, &face_->ascent, &face_->descent, &face_->lineGap);
    ok_ = face_->ascent > 0;
}

// Defined here because destroying the unique_ptr needs the complete Face.
Font::~Font() = default;

float Font::Scale(int size) const { return stbtt_ScaleForMappingEmToPixels(&face_->info, static_cast<float>(size)); }

Font::LineMetrics Font::Lines(int size) const {
    if (!ok_) return {};
    const float s = Scale(size);
    LineMetrics m;
    // The ascent is rounded up so the line's top is not cut. The descent is negative, so
    // subtracting it adds to the skip: 1900, -480 and no gap at 14 / 2048 give 13 and 16.
    m.ascent = static_cast<int>(std::ceil(static_cast<float>(face_->ascent) * s));
    m.lineSkip = static_cast<int>(std::lround(static_cast<float>(face_->ascent - face_->descent + face_->lineGap) * s));
    return m;
}

int Font::GlyphOf(char32_t codePoint) const {
    return ok_ ? stbtt_FindGlyphIndex(&face_->info, static_cast<int>(codePoint)) : 0;
}

float Font::Advance(int glyph, int size) const {
    if (!ok_) return 0;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face_->info, glyph, &advance, &bearing);
    return static_cast<float>(advance) * Scale(size);
}

float Font::Kerning(int left, int right, int size) const {
    if (!ok_) return 0;
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&face_->info, left, right)) * Scale(size);
}

void Font::Rasterise(int glyph, int size, Bitmap& out) const {
    out = Bitmap{};
    if (!ok_) return;
    const float s = Scale(size);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face_->info, glyph, s, s, &x0, &y0, &x1, &y1);
    out.width = std::max(0, x1 - x0);
    out.height = std::max(0, y1 - y0);
    out.left = x0;
    out.top = y0;
    // A glyph without ink, such as a space, has an empty box and no coverage.
    if (out.width == 0 || out.height == 0) return;
    out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    stbtt_MakeGlyphBitmap(&face_->info, out.coverage.data(), out.width, out.height, out.width, s, s, glyph);
}

}  // namespace slots::draw
