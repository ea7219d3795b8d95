/*
 * Draws a draw list into 32-bit premultiplied pixels on the processor, and works out which
 * rectangles of the screen differ between two lists. Rasterizer::Draw first runs Prepare, which
 * fills arrays parallel to the commands (bounds, clip, resolved picture, opaque cover); it then
 * makes the areas disjoint, cuts them into jobs, and the calling thread and the workers take these
 * by an atomic counter. DrawArea draws one job back to front through the row kernels, with a
 * Scratch of its own. DamageTracker keeps last frame's commands and records and matches the new
 * ones against them; both sides rely on BoundsOf to enclose what a command writes.
 */
#include "draw/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace slots::draw {

namespace {

constexpr float kDegToRad = 0.0174532925f;

// x * y / 255, rounded (x, y in 0..255).
inline std::uint32_t Mul8(std::uint32_t x, std::uint32_t y) {
    // Exact rounding without a division: 128 * 128 gives t = 16512, then (16512 + 64) >> 8 = 64.
    // 255 * 255 gives t = 65153 and (65153 + 254) >> 8 = 255, so full times full stays full.
    const std::uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Premultiplied `s` over the premultiplied pixel `d` (all four channels, so that a picture
// drawn onto transparent black keeps its alpha: the scaled copies).
inline std::uint32_t Over(std::uint32_t s, std::uint32_t d) {
    // Half-transparent white 0x80808080 over opaque black 0xff000000: ia is 127, the target's
    // alpha becomes 127, and the sum is 0xff808080.
    const std::uint32_t ia = 255 - (s >> 24);
    // Two channels share one word, 16 bits apart. 255 * 255 + 128 = 65153 still fits in 16 bits,
    // so blue cannot carry into red.
    std::uint32_t rb = (d & 0xff00ff) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    std::uint32_t ag = ((d >> 8) & 0xff00ff) * ia + 0x800080;
    ag = ((ag + ((ag >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    // A plain addition with no clamp: it needs `s` premultiplied. A source channel is then at most
    // the alpha and the faded target at most 255 - alpha, so no byte passes 255. A source with a
    // channel above its alpha would carry into the next channel.
    return s + (rb | ag << 8);
}

// A colour that multiplies premultiplied pixels: each colour channel by its value times the
// alpha, the alpha by the alpha.
struct Tint {
    std::uint32_t r = 255, g = 255, b = 255, a = 255;
    // White leaves a pixel as it is, so the multiplication can be left out.
    bool white() const { return r == 255 && g == 255 && b == 255 && a == 255; }
    // Equal factors, as from white with an alpha: {255, 255, 255, 128} becomes {128, 128, 128,
    // 128}. Such a tint only fades. White counts as grey too, so BlendRow asks for white first.
    bool grey() const { return r == a && g == a && b == a; }
};

// The colour channels are premultiplied here, so none exceeds the alpha: (200, 100, 50) with alpha
// 128 becomes (100, 50, 25) with 128.
Tint TintOf(Rgba c) { return {Mul8(c.r, c.a), Mul8(c.g, c.a), Mul8(c.b, c.a), c.a}; }
Tint TintOf(Rgba c, Rgba d) {
    // The two colours are multiplied as straight colours, alpha included, and premultiplied once
    // at the end.
    return TintOf(Rgba{static_cast<std::uint8_t>(Mul8(c.r, d.r)), static_cast<std::uint8_t>(Mul8(c.g, d.g)),
                       static_cast<std::uint8_t>(Mul8(c.b, d.b)), static_cast<std::uint8_t>(Mul8(c.a, d.a))});
}

inline std::uint32_t Apply(std::uint32_t s, const Tint& t) {
    // A premultiplied pixel times a tint from TintOf stays premultiplied, since both factors of a
    // colour channel are at most those of the alpha. Over relies on this.
    return Mul8(s >> 24, t.a) << 24 | Mul8((s >> 16) & 0xff, t.r) << 16 | Mul8((s >> 8) & 0xff, t.g) << 8 | Mul8(s & 0xff, t.b);
}



// Row kernels: `n` source pixels onto `n` target pixels, four at a time where the processor
// has the vector instructions for it.
#if defined(__SSE2__)
// x / 255, rounded, in each of eight 16-bit lanes (x at most 255 * 255).
inline __m128i Div255(__m128i x) {
    // The lanes count as unsigned: 255 * 255 + 128 = 65153 does not wrap, and the logical shifts
    // keep the top bit a value rather than a sign. The rounding is that of Mul8, so vector and
    // single pixels agree.
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
// Unaligned access, because a row may begin at any pixel of a picture or a surface.
inline __m128i Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(std::uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Four premultiplied pixels over four others.
inline __m128i Over4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
    // The shift leaves the alpha in the low 16 bits of each pixel's lane; the next step copies it
    // to the high 16, and unpacking a with itself then gives one alpha for each of the four
    // channels.
    __m128i a = _mm_srli_epi32(s, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));  // each pixel's alpha in both of its halves
    const __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(k255, _mm_unpacklo_epi32(a, a))));
    const __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(k255, _mm_unpackhi_epi32(a, a))));
    // This byte addition wraps rather than saturates; as in Over, premultiplied sources are what
    // keep it within 255.
    return _mm_add_epi8(s, _mm_packus_epi16(lo, hi));
}
// Four pixels times a factor for each channel (lanes in memory order: blue, green, red, alpha).
inline __m128i Times4(__m128i s, __m128i factors) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), factors)),
                            Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), factors)));
}
inline __m128i Factors(const Tint& t) {
    // The set call takes the highest lane first, so blue ends in lane 0, where the lowest byte of
    // a pixel unpacks to. The four factors stand twice, for the two pixels a half holds.
    return _mm_set_epi16(static_cast<short>(t.a), static_cast<short>(t.r), static_cast<short>(t.g), static_cast<short>(t.b),
                         static_cast<short>(t.a), static_cast<short>(t.r), static_cast<short>(t.g), static_cast<short>(t.b));
}
#endif

// The rows must not overlap, which __restrict promises to the compiler. The vector loop stops when
// fewer than four pixels are left, and the single loop finishes with the same arithmetic, so a
// pixel's result does not depend on its place in the row. The other row kernels follow this
// pattern.
void RowOver(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) Store(d + i, Over4(Load(s + i), Load(d + i)));
#endif
    for (; i < n; ++i) d[i] = Over(s[i], d[i]);
}
void RowTintOver(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n, Tint t) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i f = Factors(t);
    // The tint comes before the blend: the target must be faded by the tinted alpha, not by the
    // picture's own.
    for (; i + 4 <= n; i += 4) Store(d + i, Over4(Times4(Load(s + i), f), Load(d + i)));
#endif
    for (; i < n; ++i) d[i] = Over(Apply(s[i], t), d[i]);
}
#if !defined(__SSE2__)
// All four channels by one factor, two at a time.
inline std::uint32_t Fade(std::uint32_t s, std::uint32_t k) {
    // The packed arithmetic of Over, with the factor k in place of the inverse alpha.
    std::uint32_t rb = (s & 0xff00ff) * k + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    std::uint32_t ag = ((s >> 8) & 0xff00ff) * k + 0x800080;
    ag = ((ag + ((ag >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    return rb | ag << 8;
}
#endif

void RowFadeOver(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n, std::uint32_t k) {
#if defined(__SSE2__)
    // With vector instructions a fade costs the same as a tint, as four factors are multiplied
    // either way, so it has no kernel of its own here.
    RowTintOver(d, s, n, Tint{k, k, k, k});
#else
    for (int i = 0; i < n; ++i) d[i] = Over(Fade(s[i], k), d[i]);
#endif
}
void RowTintCopy(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n, Tint t) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i f = Factors(t);
    // The target is not read: this is for sources whose tinted pixels stay opaque, a condition
    // BlendRow checks.
    for (; i + 4 <= n; i += 4) Store(d + i, Times4(Load(s + i), f));
#endif
    for (; i < n; ++i) d[i] = Apply(s[i], t);
}

// One row of a picture onto the target, with the picture's tint.
void BlendRow(std::uint32_t* d, const std::uint32_t* s, int n, const Tint& t, bool opaque) {
    // Cases go from cheapest to dearest and their order matters. A copy needs both an opaque
    // picture and a tint alpha of 255: an opaque picture tinted with alpha 128 falls through to
    // the fade or the tinted blend. A wrong `opaque` would overwrite the target with pixels that
    // should have let it show through.
    if (t.white()) {
        if (opaque) std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
        else RowOver(d, s, n);
    } else if (t.a == 255 && opaque) {
        RowTintCopy(d, s, n, t);
    } else if (t.grey()) {
        RowFadeOver(d, s, n, t.a);
    } else {
        RowTintOver(d, s, n, t);
    }
}

void FillRow(std::uint32_t* d, int n, std::uint32_t premultiplied) {
    // An opaque colour hides what was there, so it is stored without reading the target.
    if ((premultiplied >> 24) == 255) {
        std::fill(d, d + n, premultiplied);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i s = _mm_set1_epi32(static_cast<int>(premultiplied));
    for (; i + 4 <= n; i += 4) Store(d + i, Over4(s, Load(d + i)));
#endif
    for (; i < n; ++i) d[i] = Over(premultiplied, d[i]);
}

std::uint32_t Premultiplied(Rgba c) { return c.a << 24 | Mul8(c.r, c.a) << 16 | Mul8(c.g, c.a) << 8 | Mul8(c.b, c.a); }

inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    // Two channels at a time, weights adding up to 256: at most 255 * 256 = 65280 in 16 bits, so
    // no carry. It truncates: 100 and 200 with w = 64 give (19200 + 12800) >> 8 = 125. Two bytes
    // of 255 give 255 for any weight, so a mix of opaque pixels stays opaque.
    const std::uint32_t rb = (((a & 0xff00ff) * (256 - w) + (b & 0xff00ff) * w) >> 8) & 0xff00ff;
    // These products are already in the upper byte of each half, where alpha and green belong, so
    // they are masked and not shifted back.
    const std::uint32_t ag = (((a >> 8) & 0xff00ff) * (256 - w) + ((b >> 8) & 0xff00ff) * w) & 0xff00ff00;
    return rb | ag;
}

// Each byte of two rows mixed by the weight w of 256 given to the second: a vertical filter.
void MixRows(std::uint8_t* __restrict out, const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, std::size_t bytes,
             std::uint32_t w) {
    // The sum stays within 65280, as in Lerp, whose truncation this shares. Channels need no
    // telling apart here because the whole row has one weight.
    const auto wb = static_cast<std::uint16_t>(w), wa = static_cast<std::uint16_t>(256 - w);
    for (std::size_t j = 0; j < bytes; ++j)
        out[j] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(a[j] * wa) + static_cast<std::uint16_t>(b[j] * wb)) >> 8);
}

// Two sets of four pixels mixed pixel by pixel by weights of 256 given to the second.
#if defined(__SSE2__)
// `weights`: four 32-bit weights of 256, one a pixel.
inline __m128i Mix4(__m128i p, __m128i q, __m128i weights) {
    const __m128i zero = _mm_setzero_si128(), k256 = _mm_set1_epi16(256);
    const __m128i both = _mm_or_si128(weights, _mm_slli_epi32(weights, 16));  // each weight in both halves
    // Doubles each pixel's weight to its four channels; pixels 0 and 1 go in the low half, 2 and 3
    // in the high one, matching how the bytes are unpacked below.
    const __m128i wl = _mm_unpacklo_epi32(both, both), wh = _mm_unpackhi_epi32(both, both);
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), _mm_sub_epi16(k256, wl)),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), wl)),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), _mm_sub_epi16(k256, wh)),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), wh)),
                                      8);
    return _mm_packus_epi16(lo, hi);
}
inline __m128i Set4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // The arguments are reversed because the set call takes the highest lane first: `a` becomes
    // the first pixel in memory.
    return _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b), static_cast<int>(a));
}
#endif

// Pixels whose centres lie in [a, b): the first and one past the last.
inline int FirstCentre(float a) { return static_cast<int>(std::ceil(a - 0.5f)); }

// A pixel belongs to the rectangle when its centre does, left and top edges included, right and
// bottom not. Rectangles that share an edge therefore neither overlap nor leave a gap. With x =
// 10.4 and w = 3 the pixels are 10, 11 and 12; with x = 10.6 and w = 0.3 no centre lies inside and
// the width is 0.
PixelRect CentresIn(const Rect& r) {
    const int x0 = FirstCentre(r.x), y0 = FirstCentre(r.y);
    const int x1 = FirstCentre(r.x + r.w), y1 = FirstCentre(r.y + r.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Every pixel the box touches, even by a sliver, unlike CentresIn. A box turned inside out gets
// size 0.
PixelRect Outward(float x0, float y0, float x1, float y1) {
    const int l = static_cast<int>(std::floor(x0)), t = static_cast<int>(std::floor(y0));
    const int r = static_cast<int>(std::ceil(x1)), b = static_cast<int>(std::ceil(y1));
    return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

// Whether a lies within b (an empty a lies anywhere).
bool Inside(const PixelRect& a, const PixelRect& b) {
    // An empty `b` holds nothing but an empty `a`. DrawArea relies on this: a command without an
    // occluder has an empty one, which must not pass for a cover.
    return a.Empty() || (!b.Empty() && a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h);
}

// The corners of a rectangle turned by `degrees` about a point: their bounding box.
PixelRect TurnedBounds(const Rect& r, float degrees, Point pivot, float margin) {
    // The upright case leaves out the sine and cosine, whose rounding could push an edge over a
    // whole pixel.
    if (degrees == 0) return Outward(r.x - margin, r.y - margin, r.x + r.w + margin, r.y + r.h + margin);
    const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks the right side, bit 1 the bottom, which gives the four corners.
        // Relative to the pivot, a turn of 90 degrees takes (10, 0) to (0, 10).
        const float x = (k & 1 ? r.x + r.w : r.x) - pivot.x, y = (k & 2 ? r.y + r.h : r.y) - pivot.y;
        const float tx = pivot.x + x * c - y * s, ty = pivot.y + x * s + y * c;
        minX = std::min(minX, tx), minY = std::min(minY, ty), maxX = std::max(maxX, tx), maxY = std::max(maxY, ty);
    }
    // The margin is added after the turn, in surface pixels, so it is the same on all four sides
    // whatever the angle.
    return Outward(minX - margin, minY - margin, maxX + margin, maxY + margin);
}

// Where a text glyph lands on the surface, before its command's turn (about the anchor).
Rect GlyphRect(const Command& c, const Glyph& g) {
    return {c.pivot.x + g.x * c.scale.x, c.pivot.y + g.y * c.scale.y, g.src.w * c.scale.x, g.src.h * c.scale.y};
}

// A picture part drawn as a transformed quad: from surface pixels back into the picture.
struct Mapping {
    float cosA = 1, sinA = 0;
    Point pivot;
    Rect dst, src;
    bool flip = false;
    // The picture coordinates (texel units) of the surface point (x, y).
    void At(float x, float y, float& u, float& v) const {
        // The inverse of the turn in TurnedBounds: the same angle with the sine's signs exchanged
        // takes the surface point back to the upright rectangle.
        const float dx = x - pivot.x, dy = y - pivot.y;
        const float qx = pivot.x + dx * cosA + dy * sinA, qy = pivot.y - dx * sinA + dy * cosA;
        const float lx = qx - dst.x;
        // The mirror works within the upright rectangle, after the turn is undone, so a mirrored
        // picture still turns the same way.
        const float ly = flip ? dst.y + dst.h - qy : qy - dst.y;
        // Divides by the target size, so dst must not be empty; DrawQuad returns before this for
        // such a quad. With a part 50 wide drawn 100 wide, lx = 20 lands 10 texels into the part.
        u = src.x + lx * src.w / dst.w;
        v = src.y + ly * src.h / dst.h;
    }
};

}  // namespace

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    const int l = std::max(x, o.x), t = std::max(y, o.y);
    const int r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
    // Rectangles that do not meet give size 0, not a negative one, so the result can be
    // intersected again.
    return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

PixelRect PixelRect::Union(const PixelRect& o) const {
    // An empty rectangle is left out rather than joined: its corner, often (0, 0), would stretch
    // the box. The union of two others is their bounding box and may hold pixels that are in
    // neither.
    if (Empty()) return o;
    if (o.Empty()) return *this;
    const int l = std::min(x, o.x), t = std::min(y, o.y);
    const int r = std::max(x + w, o.x + o.w), b = std::max(y + h, o.y + o.h);
    return {l, t, r - l, b - t};
}

// The box must enclose whatever the drawing writes. DrawArea clips to it, so a box too small cuts
// the command off, and DamageTracker redraws by it, so it would also leave old pixels standing. A
// change to how a command type is drawn has to be matched here.
PixelRect BoundsOf(const DrawList& list, const Command& c) {
    switch (c.type) {
        case CommandType::Clip: return {};
        case CommandType::Picture:
            // Upright and at its own size a picture is copied pixel for pixel. Otherwise the box
            // gets a pixel of margin, for turned edges that fade out just beyond the rectangle.
            if (c.angle == 0 && !(c.flags & kFlipVertical) && c.dst.w == c.src.w && c.dst.h == c.src.h)
                return CentresIn(c.dst);
            return TurnedBounds(c.dst, c.angle, c.pivot, 1);
        case CommandType::Fill:
        case CommandType::Outline: return CentresIn(c.dst);
        case CommandType::Triangles: {
            float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
            for (std::uint32_t k = c.first; k < c.first + c.count && k < list.indices.size(); ++k) {
                const std::uint32_t vi = list.indices[k];
                // Skips a bad index on its own, while DrawTriangles drops the whole triangle; the
                // box can thus be larger than what is drawn, which does no harm.
                if (vi >= list.vertices.size()) continue;
                const Vertex& v = list.vertices[vi];
                minX = std::min(minX, v.x), minY = std::min(minY, v.y), maxX = std::max(maxX, v.x), maxY = std::max(maxY, v.y);
            }
            // No usable vertex leaves the starting values in place, minimum above maximum: nothing
            // to draw.
            return minX > maxX ? PixelRect{} : Outward(minX, minY, maxX, maxY);
        }
        case CommandType::Text: {
            // The text's box is given relative to the anchor and before scaling, like the glyphs
            // in GlyphRect. The margin of 1 also covers the rounding of upright glyphs to whole
            // pixels, which moves them by at most half a pixel.
            const Rect local{c.pivot.x + c.dst.x * c.scale.x, c.pivot.y + c.dst.y * c.scale.y, c.dst.w * c.scale.x,
                             c.dst.h * c.scale.y};
            return TurnedBounds(local, c.angle, c.pivot, 1);
        }
    }
    return {};
}

// ---- drawing -----------------------------------------------------------------------------------

void Rasterizer::DrawArea(const DrawList& list, const Surface& t, PixelRect area, Scratch& scratch) const {
    area = area.Intersect({0, 0, t.width, t.height});
    if (area.Empty()) return;
    const std::size_t n = list.commands.size();
    // What a later opaque command hides is not drawn: nothing at all below the last one that
    // hides the whole area (not even the black underneath), and no command that lies wholly
    // under one of the largest that come after it.
    std::size_t start = 0;
    bool covered = false;
    // From the last command back, so the first hit is the topmost cover. Drawing starts with it,
    // and what lies below is not even looked at.
    for (std::size_t i = n; i-- > 0;)
        if (Inside(area, occluders_[i])) {
            start = i;
            covered = true;
            break;
        }
    scratch.hidden.assign(n, 0);
    scratch.over.clear();
    // Walks from the top down, so that `over` holds covers of later commands alone. A command is
    // tested before its own cover is added, or it would hide itself.
    for (std::size_t i = n; i-- > start;) {
        const PixelRect reach = bounds_[i].Intersect(clips_[i]).Intersect(area);
        for (const PixelRect& o : scratch.over)
            if (Inside(reach, o)) {
                scratch.hidden[i] = 1;
                break;
            }
        // A hidden command adds no cover: its own lies within its reach, and so within the one
        // that hides it.
        if (scratch.hidden[i]) continue;
        const PixelRect o = occluders_[i].Intersect(area);
        // Small covers seldom hide a whole command and would take up one of the eight places: 16 x
        // 16 is just large enough.
        if (o.Area() < 256) continue;
        if (scratch.over.size() < 8) {
            scratch.over.push_back(o);
        } else {
            auto smallest = std::min_element(scratch.over.begin(), scratch.over.end(),
                                             [](const PixelRect& a, const PixelRect& b) { return a.Area() < b.Area(); });
            // Each command is compared with the whole list, so the list is kept at eight, the
            // largest found so far. Leaving a cover out costs drawing time, not correctness.
            if (smallest->Area() < o.Area()) *smallest = o;
        }
    }
    // Each area starts from opaque black, so the result does not depend on what the surface held
    // before. With a full cover the clearing would be painted over at once.
    if (!covered)
        for (int y = area.y; y < area.y + area.h; ++y)
            std::fill(t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + area.x,
                      t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + area.x + area.w, 0xff000000u);
    // The Clip commands before `start` are skipped, so the clip in force there is taken from
    // Prepare's array. That array is empty for an empty list, which still has to clear its area.
    PixelRect clip = area.Intersect(clips_.empty() ? area : clips_[start]);
    for (std::size_t i = start; i < n; ++i) {
        const Command& c = list.commands[i];
        // Must come before the hidden test: a Clip command has empty bounds, which lie inside any
        // cover, so it is often marked hidden. Skipping it would leave the commands after it with
        // the wrong clip.
        if (c.type == CommandType::Clip) {
            clip = area.Intersect(clips_[i]);
            continue;
        }
        if (scratch.hidden[i]) continue;
        const PixelRect reach = bounds_[i].Intersect(clip);
        if (reach.Empty()) continue;
        // Counted per area: a command that spans three bands adds three.
        ++scratch.stats.commands;
        switch (c.type) {
            case CommandType::Picture: DrawPicture(c, resolved_[i], t, reach, scratch); break;
            case CommandType::Fill: {
                const std::uint32_t p = Premultiplied(c.colour);
                // Fully transparent: blending would leave each pixel as it is.
                if ((p >> 24) == 0) break;
                for (int y = reach.y; y < reach.y + reach.h; ++y)
                    FillRow(t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + reach.x, reach.w, p);
                scratch.stats.pixels += reach.Area();
                break;
            }
            case CommandType::Outline: {
                const std::uint32_t p = Premultiplied(c.colour);
                const PixelRect r = CentresIn(c.dst);
                // One pixel thick, inside the rectangle. The side edges leave out the top and
                // bottom rows, so a translucent corner is not blended by a horizontal and a
                // vertical edge both. For low rectangles their height is 0 or less, which the
                // intersection below turns into nothing.
                const PixelRect edges[4] = {{r.x, r.y, r.w, 1}, {r.x, r.y + r.h - 1, r.w, 1}, {r.x, r.y + 1, 1, r.h - 2},
                                            {r.x + r.w - 1, r.y + 1, 1, r.h - 2}};
                for (const PixelRect& e : edges) {
                    const PixelRect part = e.Intersect(reach);
                    for (int y = part.y; y < part.y + part.h; ++y)
                        FillRow(t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + part.x, part.w, p);
                }
                break;
            }
            case CommandType::Triangles: DrawTriangles(list, c, t, reach, scratch); break;
            case CommandType::Text: DrawGlyphs(list, c, t, reach, scratch); break;
            case CommandType::Clip: break;
        }
    }
}

namespace {

// Draws the part `src` of `pixels` over `dst` (turned about `pivot`), tinted, into the
// target within `clip`. Returns the pixels written.
struct Quad {
    // Borrowed, not owned: the picture has to stay in place while DrawQuad runs.
    const Pixels* pixels;
    Rect src, dst;
    float angle = 0;
    Point pivot;
    bool flip = false;
    Tint tint;
};

#if defined(__x86_64__) && defined(__GNUC__)
// The same eight at a time with the gathers of AVX2, where the processor has them (chosen
// when the program runs).
__attribute__((target("avx2"))) inline __m256i Mix8(__m256i p, __m256i q, __m256i weights) {
    const __m256i zero = _mm256_setzero_si256(), k256 = _mm256_set1_epi16(256);
    const __m256i both = _mm256_or_si256(weights, _mm256_slli_epi32(weights, 16));
    // Unpacking and packing both work within the 128-bit halves of a register, so the pixels come
    // back in their first order and need no permutation.
    const __m256i wl = _mm256_unpacklo_epi32(both, both), wh = _mm256_unpackhi_epi32(both, both);
    const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), _mm256_sub_epi16(k256, wl)),
                                                          _mm256_mullo_epi16(_mm256_unpacklo_epi8(q, zero), wl)),
                                         8);
    const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), _mm256_sub_epi16(k256, wh)),
                                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(q, zero), wh)),
                                         8);
    return _mm256_packus_epi16(lo, hi);
}

// Eight samples of a row; returns how many it did (a multiple of eight, stopping before a
// group that reaches outside the picture, which the caller samples one by one).
__attribute__((target("avx2"))) int SampleTurned8(const Pixels& p, int sx0, int sy0, int sx1, int sy1, std::int32_t uf,
                                                 std::int32_t vf, std::int32_t du, std::int32_t dv, std::uint32_t* out, int n) {
    // The gathers take int pointers; the bits of the pixels are not changed by this.
    const int* px = reinterpret_cast<const int*>(p.argb.data());
    const int pw = p.width;
    const __m256i steps = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    // Lane k starts at uf + k * du, as `steps` counts up from 0 in the lowest lane.
    __m256i U = _mm256_add_epi32(_mm256_set1_epi32(uf), _mm256_mullo_epi32(steps, _mm256_set1_epi32(du)));
    __m256i V = _mm256_add_epi32(_mm256_set1_epi32(vf), _mm256_mullo_epi32(steps, _mm256_set1_epi32(dv)));
    const __m256i stepU = _mm256_set1_epi32(8 * du), stepV = _mm256_set1_epi32(8 * dv);
    const __m256i one = _mm256_set1_epi32(1), lowByte = _mm256_set1_epi32(0xff), width = _mm256_set1_epi32(pw);
    // The bounds are set for strict comparisons: X > sx0 - 1 and X < sx1 - 1 means X runs from sx0
    // to sx1 - 2, so the neighbour at X + 1 is inside too. The same goes for Y and the row below.
    const __m256i minX = _mm256_set1_epi32(sx0 - 1), maxX = _mm256_set1_epi32(sx1 - 1), minY = _mm256_set1_epi32(sy0 - 1),
                  maxY = _mm256_set1_epi32(sy1 - 1);
    int i = 0;
    for (; i + 8 <= n; i += 8, U = _mm256_add_epi32(U, stepU), V = _mm256_add_epi32(V, stepV)) {
        const __m256i X = _mm256_sub_epi32(_mm256_srai_epi32(U, 16), one), Y = _mm256_sub_epi32(_mm256_srai_epi32(V, 16), one);
        const __m256i in = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(X, minX), _mm256_cmpgt_epi32(maxX, X)),
                                            _mm256_and_si256(_mm256_cmpgt_epi32(Y, minY), _mm256_cmpgt_epi32(maxY, Y)));
        // One lane outside ends the run before anything is gathered, since a gather at a bad index
        // would read beyond the picture.
        if (_mm256_movemask_epi8(in) != -1) break;
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(Y, width), X);
        const __m256i below = _mm256_add_epi32(index, width);
        // The four corners of the texel square: a and b are the upper pair, c and d the pair one
        // row below. The scale of 4 turns pixel indices into bytes.
        const __m256i a = _mm256_i32gather_epi32(px, index, 4), b = _mm256_i32gather_epi32(px + 1, index, 4);
        const __m256i c = _mm256_i32gather_epi32(px, below, 4), d = _mm256_i32gather_epi32(px + 1, below, 4);
        // The upper 8 of the 16 fraction bits are the weight, 0 to 255 of 256.
        const __m256i wx = _mm256_and_si256(_mm256_srli_epi32(U, 8), lowByte), wy = _mm256_and_si256(_mm256_srli_epi32(V, 8), lowByte);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Mix8(Mix8(a, b, wx), Mix8(c, d, wx), wy));
    }
    return i;
}

bool HasAvx2() {
    // Asked once and remembered; the initialisation of a local static is safe when several bands
    // arrive here together.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// `n` bilinear samples along a row of a turned picture, at fixed-point texel positions (16
// bits of fraction, a texel ahead) that step by du, dv. Texels outside [sx0, sx1) x [sy0, sy1)
// are transparent.
void SampleTurned(const Pixels& p, int sx0, int sy0, int sx1, int sy1, std::int32_t uf, std::int32_t vf, std::int32_t du,
                  std::int32_t dv, std::uint32_t* out, int n) {
    const std::uint32_t* px = p.argb.data();
    const int pw = p.width;
    auto texel = [&](int x, int y) -> std::uint32_t {
        // Bounded by the part, not by the picture: in an atlas the neighbouring glyph would
        // otherwise bleed into the edges.
        return x < sx0 || y < sy0 || x >= sx1 || y >= sy1 ? 0u : px[static_cast<std::ptrdiff_t>(y) * pw + x];
    };
    auto one = [&](std::int32_t u, std::int32_t v) {
        // Takes off the texel the positions are ahead by. For u = 3.25 in fixed point (212992) x0
        // is 3 - 1 = 2 and the weight (212992 >> 8) & 255 = 64, a quarter of the way to texel 3.
        const int x0 = (u >> 16) - 1, y0 = (v >> 16) - 1;
        const auto wx = static_cast<std::uint32_t>((u >> 8) & 0xff), wy = static_cast<std::uint32_t>((v >> 8) & 0xff);
        return Lerp(Lerp(texel(x0, y0), texel(x0 + 1, y0), wx), Lerp(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), wx), wy);
    };
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) {
        // Eight at a time while they lie inside; the rest four at a time and one by one.
        for (;;) {
            // Called again after each group that was sampled singly, so a row that enters the
            // picture late still gets its middle done eight at a time. The start is reckoned from
            // the unchanged uf and vf, which move on after the loop.
            const int done = SampleTurned8(p, sx0, sy0, sx1, sy1, uf + i * du, vf + i * dv, du, dv, out + i, n - i);
            i += done;
            // Fewer than eight are left, and they go to the loops below. Otherwise the group
            // stopped at an edge and is sampled one by one.
            if (i + 8 > n) break;
            for (int k = 0; k < 8 && i < n; ++k, ++i) out[i] = one(uf + i * du, vf + i * dv);
        }
        uf += i * du;
        vf += i * dv;
    }
#endif
#if defined(__SSE2__)
    // Four pixels at a time: positions, weights and the check that all four texel squares lie
    // inside the picture worked out in vector lanes; only the texel loads are one by one.
    __m128i U = _mm_set_epi32(uf + 3 * du, uf + 2 * du, uf + du, uf), V = _mm_set_epi32(vf + 3 * dv, vf + 2 * dv, vf + dv, vf);
    const __m128i stepU = _mm_set1_epi32(4 * du), stepV = _mm_set1_epi32(4 * dv);
    const __m128i one16 = _mm_set1_epi32(1), lowByte = _mm_set1_epi32(0xff);
    const __m128i minX = _mm_set1_epi32(sx0 - 1), maxX = _mm_set1_epi32(sx1 - 1), minY = _mm_set1_epi32(sy0 - 1),
                  maxY = _mm_set1_epi32(sy1 - 1);
    // The multiply-add takes the low half of a lane, x, times 1 and the high half, y, times the
    // width: with width 100, x = 7 and y = 3 give 307.
    const __m128i rowStep = _mm_set1_epi32(pw << 16 | 1);
    alignas(16) std::int32_t index[4];
    for (; i + 4 <= n; i += 4, U = _mm_add_epi32(U, stepU), V = _mm_add_epi32(V, stepV)) {
        const __m128i X = _mm_sub_epi32(_mm_srai_epi32(U, 16), one16), Y = _mm_sub_epi32(_mm_srai_epi32(V, 16), one16);
        const __m128i in = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(X, minX), _mm_cmplt_epi32(X, maxX)),
                                         _mm_and_si128(_mm_cmpgt_epi32(Y, minY), _mm_cmplt_epi32(Y, maxY)));
        // One lane outside sends all four through `one`, which checks each texel. The index below
        // also needs this test passed first: a negative x would fill the half that holds y.
        if (_mm_movemask_epi8(in) != 0xffff) {
            alignas(16) std::int32_t us[4], vs[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(us), U);
            _mm_store_si128(reinterpret_cast<__m128i*>(vs), V);
            for (int k = 0; k < 4; ++k) out[i + k] = one(us[k], vs[k]);
            continue;
        }
        // y * width + x, in 16-bit halves (pictures are far narrower than 32768).
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_madd_epi16(_mm_or_si128(X, _mm_slli_epi32(Y, 16)), rowStep));
        // Each points to the upper left texel of its pixel's square: [1] is its right neighbour,
        // [pw] the one below.
        const std::uint32_t* r0 = px + index[0];
        const std::uint32_t* r1 = px + index[1];
        const std::uint32_t* r2 = px + index[2];
        const std::uint32_t* r3 = px + index[3];
        const __m128i wx = _mm_and_si128(_mm_srli_epi32(U, 8), lowByte), wy = _mm_and_si128(_mm_srli_epi32(V, 8), lowByte);
        const __m128i top = Mix4(Set4(r0[0], r1[0], r2[0], r3[0]), Set4(r0[1], r1[1], r2[1], r3[1]), wx);
        const __m128i bottom = Mix4(Set4(r0[pw], r1[pw], r2[pw], r3[pw]), Set4(r0[pw + 1], r1[pw + 1], r2[pw + 1], r3[pw + 1]), wx);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Mix4(top, bottom, wy));
    }
    {
        // The lanes carried the positions: the last few pixels go on from them.
        alignas(16) std::int32_t us[4], vs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(us), U);
        _mm_store_si128(reinterpret_cast<__m128i*>(vs), V);
        uf = us[0];
        vf = vs[0];
    }
#endif
    for (; i < n; ++i, uf += du, vf += dv) out[i] = one(uf, vf);
}

// Draws by one of three ways: a copy row by row when upright at its own size, a filtered scaling
// when upright at another size, and a mapping of each pixel back into the picture when turned or
// mirrored. All three build or find a source row and hand it to BlendRow. `row`, `columns` and
// `mix` are working memory the caller keeps between calls; what they hold does not matter.
long long DrawQuad(const Quad& q, const Surface& t, const PixelRect& clip, std::vector<std::uint32_t>& row,
                   std::vector<Column>& columns, std::vector<std::uint32_t>& mix) {
    const Pixels& p = *q.pixels;
    // Empty or negative sizes end here, before the divisions by the sizes further down.
    if (q.dst.w <= 0 || q.dst.h <= 0 || q.src.w <= 0 || q.src.h <= 0) return 0;
    // The part of the picture that may be read.
    const int sx0 = std::clamp(static_cast<int>(std::floor(q.src.x)), 0, p.width);
    // The part is widened to whole texels, then held within the picture, so a part that reaches
    // beyond it reads nothing outside.
    const int sy0 = std::clamp(static_cast<int>(std::floor(q.src.y)), 0, p.height);
    const int sx1 = std::clamp(static_cast<int>(std::ceil(q.src.x + q.src.w)), 0, p.width);
    const int sy1 = std::clamp(static_cast<int>(std::ceil(q.src.y + q.src.h)), 0, p.height);
    if (sx1 <= sx0 || sy1 <= sy0) return 0;
    long long written = 0;

    if (q.angle == 0 && !q.flip) {
        // Tests pixel centres, so upright pictures side by side neither overlap nor leave a seam.
        const PixelRect cover = CentresIn(q.dst).Intersect(clip);
        if (cover.Empty()) return 0;
        const bool exact = q.dst.w == q.src.w && q.dst.h == q.src.h;
        if (exact) {
            // Pixel for pixel.
            const int ox = static_cast<int>(std::lround(q.src.x - q.dst.x)), oy = static_cast<int>(std::lround(q.src.y - q.dst.y));
            // ox and oy lead from a target pixel to its texel: a part from src.y = 20 drawn at
            // dst.y = 100 gives oy = -80, and row 105 reads texel row 25.
            for (int y = cover.y; y < cover.y + cover.h; ++y) {
                const int sy = y + oy;
                if (sy < sy0 || sy >= sy1) continue;
                // Cut on both sides so that x + ox stays within [sx0, sx1); what lies outside the
                // part is left undrawn.
                int x0 = std::max(cover.x, sx0 - ox), x1 = std::min(cover.x + cover.w, sx1 - ox);
                if (x1 <= x0) continue;
                BlendRow(t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + x0,
                         &p.argb[static_cast<std::size_t>(sy) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x0 + ox)],
                         x1 - x0, q.tint, p.opaque);
                written += x1 - x0;
            }
            return written;
        }
        // Scaled: each row sampled (bilinear, edges clamped to the part) before it is blended.
        // The columns' texels and weights are worked out once for every row.
        const float kx = q.src.w / q.dst.w, ky = q.src.h / q.dst.h;
        const auto n = static_cast<std::size_t>(cover.w);
        row.resize(n);
        columns.resize(n);
        for (int x = cover.x; x < cover.x + cover.w; ++x) {
            // Maps centre to centre: half a pixel on before scaling, half a texel back after it.
            // At twice the size (kx = 0.5) pixel 3 gives 3.5 * 0.5 - 0.5 = 1.25: texels 1 and 2
            // with weight 64. Pixel 0 gives -0.25, held at 0, so an edge repeats its texel instead
            // of fading.
            const float u = std::clamp(q.src.x + (static_cast<float>(x) + 0.5f - q.dst.x) * kx - 0.5f, static_cast<float>(sx0),
                                       static_cast<float>(sx1 - 1));
            const int x0 = static_cast<int>(u);
            Column& col = columns[static_cast<std::size_t>(x - cover.x)];
            col.first = x0;
            // At the last texel both neighbours are the same one, so the pair never reaches beyond
            // the part.
            col.second = std::min(x0 + 1, sx1 - 1);
            col.weight = static_cast<std::uint32_t>((u - static_cast<float>(x0)) * 256.0f);
        }
        for (int y = cover.y; y < cover.y + cover.h; ++y) {
            const float v = std::clamp(q.src.y + (static_cast<float>(y) + 0.5f - q.dst.y) * ky - 0.5f, static_cast<float>(sy0),
                                       static_cast<float>(sy1 - 1));
            const int y0 = static_cast<int>(v), y1 = std::min(y0 + 1, sy1 - 1);
            const auto wy = static_cast<std::uint32_t>((v - static_cast<float>(y0)) * 256.0f);
            // The two rows mixed first (over the columns read), then each column from the mix.
            const int base = columns[0].first, span = columns[n - 1].second - base + 1;
            // The columns run left to right, so the first one's `first` and the last one's
            // `second` bound what is read. Mixing just this span keeps a narrow clip cheap.
            const std::uint32_t* r0 = &p.argb[static_cast<std::size_t>(y0) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(base)];
            const std::uint32_t* mixed = r0;
            // Exactly on a row, or at the bottom edge where both rows are one, the picture's own
            // row is used and no mix is needed.
            if (wy != 0 && y1 != y0) {
                mix.resize(static_cast<std::size_t>(span));
                const std::uint32_t* r1 =
                    &p.argb[static_cast<std::size_t>(y1) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(base)];
                MixRows(reinterpret_cast<std::uint8_t*>(mix.data()), reinterpret_cast<const std::uint8_t*>(r0),
                        reinterpret_cast<const std::uint8_t*>(r1), static_cast<std::size_t>(span) * 4, wy);
                mixed = mix.data();
            }
            std::uint32_t* out = row.data();
            const Column* cols = columns.data();
            std::size_t i = 0;
#if defined(__SSE2__)
            const std::uint32_t* m = mixed - base;
            for (; i + 4 <= n; i += 4) {
                const Column &c0 = cols[i], &c1 = cols[i + 1], &c2 = cols[i + 2], &c3 = cols[i + 3];
                const __m128i left = Set4(m[c0.first], m[c1.first], m[c2.first], m[c3.first]);
                const __m128i right = Set4(m[c0.second], m[c1.second], m[c2.second], m[c3.second]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Mix4(left, right, Set4(c0.weight, c1.weight, c2.weight, c3.weight)));
            }
#endif
            // `mixed` begins at texel column `base`, so the column numbers are counted from there.
            for (; i < n; ++i) out[i] = Lerp(mixed[cols[i].first - base], mixed[cols[i].second - base], cols[i].weight);
            // The picture's opaque flag still holds for the filtered row, as mixing opaque pixels
            // gives alpha 255.
            BlendRow(t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + cover.x, out, cover.w, q.tint, p.opaque);
        }
        return cover.Area();
    }

    // Turned or mirrored: every covered pixel mapped back into the picture; texels outside the
    // part count as transparent, so the edges come out smooth.
    Mapping m;
    m.cosA = std::cos(q.angle * kDegToRad);
    m.sinA = std::sin(q.angle * kDegToRad);
    m.pivot = q.pivot;
    m.dst = q.dst;
    m.src = q.src;
    m.flip = q.flip;
    // The extra pixel around the turned box takes in the soft edge, where the filter mixes the
    // outermost texels with transparency.
    const PixelRect cover = TurnedBounds(q.dst, q.angle, q.pivot, 1).Intersect(clip);
    if (cover.Empty()) return 0;
    row.resize(static_cast<std::size_t>(cover.w));
    for (int y = cover.y; y < cover.y + cover.h; ++y) {
        // Along the row u and v move linearly: find where they stay within a texel of the part.
        float u0, v0, u1, v1;
        // Sampled at two neighbouring pixel centres. The mapping is linear, so their difference is
        // the step for the whole row.
        m.At(static_cast<float>(cover.x) + 0.5f, static_cast<float>(y) + 0.5f, u0, v0);
        m.At(static_cast<float>(cover.x) + 1.5f, static_cast<float>(y) + 0.5f, u1, v1);
        const float du = u1 - u0, dv = v1 - v0;
        float lo = 0, hi = static_cast<float>(cover.w);
        auto limit = [&](float start, float step, float min, float max) {
            // Hardly any movement along this axis: the row lies wholly in or out, and a division
            // by the step would blow up. Setting hi below lo makes the range empty, and the second
            // call cannot widen it again.
            if (std::fabs(step) < 1e-9f) {
                if (start < min || start > max) hi = lo - 1;
                return;
            }
            // Solves start + step * k for both limits. From -2.5 in steps of 0.5, with limits -0.5
            // and 10.5, k runs from 4 to 26, and hi becomes 27, one past the last. A negative step
            // gives the two in reverse order, hence the swap.
            float a = (min - start) / step, b = (max - start) / step;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, a);
            hi = std::min(hi, b + 1);
        };
        // Half a texel beyond the part on both sides: the filter still reaches an edge texel up to
        // there, and further out the samples would be fully transparent.
        limit(u0, du, static_cast<float>(sx0) - 0.5f, static_cast<float>(sx1) + 0.5f);
        limit(v0, dv, static_cast<float>(sy0) - 0.5f, static_cast<float>(sy1) + 0.5f);
        const int first = std::max(0, static_cast<int>(std::floor(lo)));
        const int last = std::min(cover.w, static_cast<int>(std::ceil(hi)));
        if (last <= first) continue;
        // Fixed point, a texel ahead so that the sums stay positive: 16 bits of fraction.
        constexpr float kOne = 65536.0f;
        auto fixed = [](float f) { return static_cast<std::int32_t>(std::lround(f * kOne)); };
        // Half a texel back to the texel centres and one texel ahead make + 0.5: u = 2.5, the
        // centre of texel 2, becomes 3.0 and samples texel 2 alone. A 32-bit value with 16 bits of
        // fraction holds positions below 32768.
        std::int32_t uf = fixed(u0 + du * static_cast<float>(first) + 0.5f), vf = fixed(v0 + dv * static_cast<float>(first) + 0.5f);
        const std::int32_t duf = fixed(du), dvf = fixed(dv);
        SampleTurned(p, sx0, sy0, sx1, sy1, uf, vf, duf, dvf, &row[static_cast<std::size_t>(first)], last - first);
        // Blended as not opaque even for an opaque picture: the samples at its edges are partly
        // transparent, and a copy would write them over the target.
        BlendRow(t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + cover.x + first, row.data() + first, last - first, q.tint,
                 false);
        written += last - first;
    }
    return written;
}

}  // namespace

void ScalePixels(const Pixels& source, int width, int height, Pixels& out) {
    out.width = width;
    out.height = height;
    // The target starts transparent, so blending leaves exactly the source's samples in it, alpha
    // included. A width or height below 0 gives no pixels.
    out.argb.assign(static_cast<std::size_t>(std::max(0, width)) * static_cast<std::size_t>(std::max(0, height)), 0);
    out.opaque = source.opaque;
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) return;
    // Drawn as the rasteriser draws it scaled, onto transparent black: the same pixels.
    const Surface target{out.argb.data(), width, height, width};
    const Quad q{&source, {0, 0, static_cast<float>(source.width), static_cast<float>(source.height)},
                 {0, 0, static_cast<float>(width), static_cast<float>(height)}, 0, {}, false, Tint{}};
    std::vector<std::uint32_t> row, mix;
    std::vector<Column> columns;
    DrawQuad(q, target, {0, 0, width, height}, row, columns, mix);
    FindOpaqueInside(out);
}

void Rasterizer::DrawPicture(const Command& c, const Resolved& r, const Surface& t, const PixelRect& clip, Scratch& scratch) const {
    if (!r.pixels || c.colour.a == 0) return;
    // Takes the part from the resolved picture, not from the command: for a scaled copy it is the
    // whole copy, as large as dst, and DrawQuad then copies pixel for pixel.
    const Quad q{r.pixels, r.src, c.dst, c.angle, c.pivot, (c.flags & kFlipVertical) != 0, TintOf(c.colour)};
    scratch.stats.pixels += DrawQuad(q, t, clip, scratch.row, scratch.columns, scratch.mix);
}

const Pixels* Rasterizer::Page(PictureId id) const {
    // A search through the few glyph pages Prepare found for this frame. It changes nothing, so
    // the bands may call it side by side.
    for (const auto& [page, pixels] : pages_)
        if (page == id) return pixels;
    return nullptr;
}

void Rasterizer::DrawGlyphs(const DrawList& list, const Command& c, const Surface& t, const PixelRect& clip, Scratch& scratch) const {
    const Pixels* page = nullptr;
    PictureId pageId = 0;
    const bool plain = c.angle == 0 && c.scale.x == 1 && c.scale.y == 1;
    for (std::uint32_t k = c.first; k < c.first + c.count && k < list.glyphs.size(); ++k) {
        const Glyph& g = list.glyphs[k];
        // Glyphs that follow one another mostly share a page, so the last one looked up is kept.
        // Page 0 starts out as no page, and its glyphs are skipped.
        if (g.page != pageId) {
            pageId = g.page;
            page = Page(g.page);
        }
        if (!page) continue;
        Rect dst = GlyphRect(c, g);
        // At scale 1 the target is as large as the glyph's part, so on whole pixels DrawQuad
        // copies it without filtering. Scaled or turned text keeps its fractions and moves
        // smoothly.
        if (plain) {
            // Glyphs sit on whole pixels, as they were rasterised.
            dst.x = std::round(dst.x);
            dst.y = std::round(dst.y);
        }
        // The glyph's own colour is multiplied by the command's, so fading the command fades text
        // of several colours as one.
        const Quad q{page, g.src, dst, c.angle, c.pivot, false, TintOf(g.colour, c.colour)};
        scratch.stats.pixels += DrawQuad(q, t, clip, scratch.row, scratch.columns, scratch.mix);
    }
}

void Rasterizer::DrawTriangles(const DrawList& list, const Command& c, const Surface& t, const PixelRect& clip, Scratch& scratch) const {
    for (std::size_t k = c.first; k + 3 <= static_cast<std::size_t>(c.first) + c.count && k + 3 <= list.indices.size(); k += 3) {
        const std::uint32_t ia = list.indices[k], ib = list.indices[k + 1], ic = list.indices[k + 2];
        if (ia >= list.vertices.size() || ib >= list.vertices.size() || ic >= list.vertices.size()) continue;
        const Vertex* v[3] = {&list.vertices[ia], &list.vertices[ib], &list.vertices[ic]};
        // The whole triangle has the colour of its first listed vertex. This is read before the
        // sort, which changes which vertex comes first.
        const std::uint32_t colour = Premultiplied(v[0]->colour);
        if ((colour >> 24) == 0) continue;
        // From top to bottom: the edge from v[0] to v[2] then spans all rows, and the other two
        // share them, changing over at v[1].
        std::sort(v, v + 3, [](const Vertex* a, const Vertex* b) { return a->y < b->y; });
        const int yStart = std::max(clip.y, FirstCentre(v[0]->y)), yEnd = std::min(clip.y + clip.h, FirstCentre(v[2]->y));
        for (int y = yStart; y < yEnd; ++y) {
            const float yc = static_cast<float>(y) + 0.5f;
            // No division by zero: the row centres lie in [v[0].y, v[2].y), and the short edge
            // chosen for a centre has its ends strictly apart in height. Flat triangles have no
            // rows at all.
            auto edgeX = [yc](const Vertex* a, const Vertex* b) { return a->x + (b->x - a->x) * (yc - a->y) / (b->y - a->y); };
            const float xLong = edgeX(v[0], v[2]);
            const float xShort = yc < v[1]->y ? edgeX(v[0], v[1]) : edgeX(v[1], v[2]);
            const float l = std::min(xLong, xShort), r = std::max(xLong, xShort);
            // For (0, 0), (10, 0), (0, 10) the row y = 2 has its centre at 2.5 and runs from 0 to
            // 7.5: pixels 0 to 6. Triangles that share an edge give each pixel along it to one of
            // them, so translucent shapes show no seam.
            const int x0 = std::max(clip.x, FirstCentre(l)), x1 = std::min(clip.x + clip.w, FirstCentre(r));
            if (x1 <= x0) continue;
            FillRow(t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + x0, x1 - x0, colour);
            scratch.stats.pixels += x1 - x0;
        }
    }
}

// ---- a frame ----------------------------------------------------------------------------------

// The pixels a picture command covers with opaque ones: its picture's opaque inside, where it
// lands (a pixel in from the edge when scaled, where the filter reaches across).
PixelRect Rasterizer::Hidden(const Command& c, const Resolved& r) {
    const Pixels* p = r.pixels;
    // Whatever might let something show through gives no cover: no opaque inside, a turn, a mirror
    // or a colour that is not fully opaque. The answer may be too small, never too large, as
    // DrawArea leaves out what it hides.
    if (!p || p->insideW <= 0 || c.angle != 0 || (c.flags & kFlipVertical) || c.colour.a != 255 || r.src.w <= 0 || r.src.h <= 0)
        return {};
    const float ix0 = std::max(static_cast<float>(p->insideX), r.src.x), iy0 = std::max(static_cast<float>(p->insideY), r.src.y);
    const float ix1 = std::min(static_cast<float>(p->insideX + p->insideW), r.src.x + r.src.w);
    const float iy1 = std::min(static_cast<float>(p->insideY + p->insideH), r.src.y + r.src.h);
    if (ix1 <= ix0 || iy1 <= iy0) return {};
    // Surface pixels per texel, the inverse of the factors of the same name in DrawQuad.
    const float kx = c.dst.w / r.src.w, ky = c.dst.h / r.src.h;
    const bool exact = kx == 1 && ky == 1;
    // Drawn at twice the size the inset is 1 + 2 = 3: an inside from texel 10 to 90 covers 23 to
    // 177 instead of 20 to 180. That keeps out pixels whose filter reaches a texel beyond the
    // inside.
    const float inset = exact ? 0.0f : 1.0f + std::max(kx, ky);
    const float x0 = c.dst.x + (ix0 - r.src.x) * kx + inset, y0 = c.dst.y + (iy0 - r.src.y) * ky + inset;
    const float x1 = c.dst.x + (ix1 - r.src.x) * kx - inset, y1 = c.dst.y + (iy1 - r.src.y) * ky - inset;
    if (x1 <= x0 || y1 <= y0) return {};
    return CentresIn({x0, y0, x1 - x0, y1 - y0});
}

Rasterizer::Rasterizer(PictureStore& store, int threads) : store_(store) {
    // A negative count means as many as the processor has, from 1 to 8; the inner maximum is there
    // because the library may answer 0 when it does not know.
    if (threads < 0) threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    // The calling thread counts as one: 4 threads start 3 workers, numbered 1 to 3, and
    // scratch_[0] is the caller's. A worker waits for a new generation before it touches its
    // scratch, so the array can be sized after the threads start.
    for (int i = 1; i < threads; ++i) workers_.emplace_back(&Rasterizer::Work, this, i);
    scratch_.resize(static_cast<std::size_t>(std::max(1, threads)));
    resolved_.reserve(4096);
    bounds_.reserve(4096);
    clips_.reserve(4096);
    occluders_.reserve(4096);
    jobs_.reserve(256);
    pages_.reserve(16);
    for (Scratch& s : scratch_) {
        s.hidden.reserve(4096);
        s.over.reserve(8);
        s.row.reserve(4096);
        s.columns.reserve(4096);
        s.mix.reserve(4096);
    }
}

Rasterizer::~Rasterizer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so that a worker between testing its condition and falling asleep
        // cannot miss the wake-up and hang the join.
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& w : workers_) w.join();
}

void Rasterizer::Prepare(const DrawList& list, const PixelRect* areas, std::size_t count) {
    // Every picture the frame draws is fetched (and counted as used) once, here: the bands
    // that draw in parallel then only read.
    const std::size_t n = list.commands.size();
    // Fresh entries for each frame: a command skipped below must have neither a picture nor a
    // cover left over from the last one.
    resolved_.assign(n, Resolved{});
    bounds_.resize(n);
    clips_.resize(n);
    occluders_.assign(n, PixelRect{});
    pages_.clear();
    PixelRect reach;
    for (std::size_t k = 0; k < count; ++k) reach = reach.Union(areas[k]);
    // Stands for no clip, with numbers small enough that x + w cannot overflow an int in the
    // rectangle sums.
    const PixelRect everywhere{-(1 << 20), -(1 << 20), 1 << 21, 1 << 21};
    PixelRect clip = everywhere;
    for (std::size_t i = 0; i < n; ++i) {
        const Command& c = list.commands[i];
        if (c.type == CommandType::Clip)
            clip = (c.flags & kUnclipped) ? everywhere : Outward(c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h);
        // Clip and bounds are filled in for every command, before the skip below, because DrawArea
        // reads both for commands outside the areas too.
        clips_[i] = clip;
        bounds_[i] = BoundsOf(list, c);
        // Out of reach of all the areas: its picture is not fetched, and so does not count as used
        // in this frame.
        if (bounds_[i].Intersect(reach).Empty()) continue;
        if (c.type == CommandType::Fill && c.colour.a == 255) occluders_[i] = CentresIn(c.dst).Intersect(clip);
        if (c.type == CommandType::Picture) {
            const Pixels* p = store_.Get(c.picture);
            Resolved& r = resolved_[i];
            r.pixels = p;
            r.src = c.src;
            // No pixels yet: the picture is not drawn, so it must not be given a cover that hides
            // what lies below.
            if (!p) continue;
            // A whole picture drawn at another size, again and again: a scaled copy draws as a copy.
            const bool whole = c.src.x == 0 && c.src.y == 0 && c.src.w == static_cast<float>(p->width) &&
                               c.src.h == static_cast<float>(p->height);
            // A copy can stand in only for an upright, unmirrored picture of a whole-pixel size.
            // Where the store gives none, the picture itself stays resolved and is filtered as it
            // is drawn.
            if (whole && c.angle == 0 && !(c.flags & kFlipVertical) && (c.dst.w != c.src.w || c.dst.h != c.src.h) &&
                c.dst.w == std::round(c.dst.w) && c.dst.h == std::round(c.dst.h))
                if (const Pixels* scaled = store_.Scaled(c.picture, static_cast<int>(c.dst.w), static_cast<int>(c.dst.h))) {
                    r.pixels = scaled;
                    // The part changes together with the pixels: Hidden below and DrawPicture
                    // later take both from here, and an old part would address the wrong texels of
                    // the copy.
                    r.src = {0, 0, c.dst.w, c.dst.h};
                }
            occluders_[i] = Hidden(c, r).Intersect(clip);
        } else if (c.type == CommandType::Text) {
            for (std::uint32_t k = c.first; k < c.first + c.count && k < list.glyphs.size(); ++k) {
                const PictureId page = list.glyphs[k].page;
                // Asks the store once for a page however many glyphs use it.
                if (Page(page) == nullptr)
                    if (const Pixels* p = store_.Get(page)) pages_.emplace_back(page, p);
            }
        }
    }
}

void Rasterizer::Draw(const DrawList& list, const Surface& target, const PixelRect* areas, std::size_t count) {
    // A worker that woke late for the last frame may still be on its way out.
    if (!workers_.empty()) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return inside_ == 0; });
    }
    stats_ = {};
    Prepare(list, areas, count);
    // The areas may overlap, and each job draws its part from black: two jobs over the same
    // pixels, drawn side by side, could clear what the other had drawn. Overlapping areas are
    // drawn as one, their union, so that the pieces are disjoint.
    pieces_.clear();
    for (std::size_t k = 0; k < count; ++k) {
        PixelRect r = areas[k].Intersect({0, 0, target.width, target.height});
        if (r.Empty()) continue;
        for (std::size_t i = 0; i < pieces_.size();) {
            if (pieces_[i].Intersect(r).Empty()) {
                ++i;
                continue;
            }
            // Joining can make r touch a piece it cleared before, so the search starts over. Each
            // join removes a piece, so this ends, and afterwards no two pieces share a pixel.
            r = r.Union(pieces_[i]);  // may now reach pieces passed over: look again
            pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        }
        pieces_.push_back(r);
    }
    // Large pieces are cut into bands of rows, drawn side by side.
    jobs_.clear();
    const int threads = static_cast<int>(scratch_.size());
    for (const PixelRect& a : pieces_) {
        if (a.Empty()) continue;
        // With 8 threads, 1920 x 1080 gives min(67, 24) = 24 bands of 45 rows. Three bands a
        // thread even out rows that cost more than others. An area less than 16 rows high gives 0
        // bands here, which the next line treats as one.
        const int bands = threads > 1 && a.Area() > 40000 ? std::min(a.h / 16, threads * 3) : 1;
        const int step = bands > 1 ? (a.h + bands - 1) / bands : a.h;
        // The last band takes the rows that are left, which may be fewer.
        for (int y = a.y; y < a.y + a.h; y += step) jobs_.push_back({a.x, y, a.w, std::min(step, a.y + a.h - y)});
    }
    for (Scratch& s : scratch_) s.stats = {};
    // A single job is drawn right here; waking the workers would gain nothing.
    if (jobs_.size() <= 1 || workers_.empty()) {
        for (const PixelRect& j : jobs_) DrawArea(list, target, j, scratch_[0]);
    } else {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            list_ = &list;
            target_ = target;
            next_ = 0;
            completed_ = 0;
            // Raised last, under the same lock as the fields above, so a worker that sees the new
            // generation also sees the list, the target and the counters that belong to it.
            ++generation_;
        }
        wake_.notify_all();
        // This thread draws bands too, and waits only for bands a worker has begun: a worker
        // the system has not woken yet takes none (on a busy machine, it may wake too late).
        RunJobs(scratch_[0]);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return completed_ == jobs_.size(); });
    }
    // Each thread counted in its own scratch without locking; the sums are taken once all jobs are
    // completed.
    for (const Scratch& s : scratch_) {
        stats_.commands += s.stats.commands;
        stats_.pixels += s.stats.pixels;
    }
}

void Rasterizer::RunJobs(Scratch& scratch) {
    const std::size_t n = jobs_.size();
    // The counter gives each job to one thread. Every thread draws one number too many to find out
    // that there is none left, so next_ ends above the number of jobs.
    for (std::size_t j = next_.fetch_add(1); j < n; j = next_.fetch_add(1)) {
        DrawArea(*list_, target_, jobs_[j], scratch);
        // Counted after the drawing, so completed_ reaching n means the pixels are in place.
        // Whoever finishes last takes the lock before notifying, so that Draw cannot miss it
        // between its test and its sleep.
        if (completed_.fetch_add(1) + 1 == n) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
    }
}

void Rasterizer::Work(int index) {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The generation, not the wake-up itself, says that there is work: a worker woken for
            // no reason sleeps on, and one that slept through several frames joins just the
            // latest.
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            // Counted in under the lock that showed the new generation, and out again below, so
            // that Draw can tell when no worker is inside RunJobs.
            ++inside_;
        }
        RunJobs(scratch_[static_cast<std::size_t>(index)]);
        std::lock_guard<std::mutex> lock(mutex_);
        if (--inside_ == 0) done_.notify_all();
    }
}

// ---- damage ------------------------------------------------------------------------------------

namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    // The old hash goes into the step shifted, so the order of the values matters: the same
    // numbers in other fields give another hash.
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
std::uint64_t Bits(float f) {
    std::uint32_t b;
    // Takes the bits as they are. 0.0 and -0.0 compare equal but hash differently, which at worst
    // redraws something that did not change.
    std::memcpy(&b, &f, sizeof b);
    return b;
}
std::uint64_t Bits(Rgba c) { return static_cast<std::uint64_t>(c.r) << 24 | c.g << 16 | c.b << 8 | c.a; }

bool SameCommand(const Command& a, const Command& b) {
    // `first` is left out on purpose of the comparison: a command added earlier shifts it without
    // changing what is drawn. Triangles are compared vertex by vertex in Same, text by its run and
    // runVersion.
    return a.type == b.type && a.flags == b.flags && a.colour == b.colour && a.picture == b.picture && a.src.x == b.src.x &&
           a.src.y == b.src.y && a.src.w == b.src.w && a.src.h == b.src.h && a.dst.x == b.dst.x && a.dst.y == b.dst.y &&
           a.dst.w == b.dst.w && a.dst.h == b.dst.h && a.angle == b.angle && a.pivot.x == b.pivot.x && a.pivot.y == b.pivot.y &&
           a.scale.x == b.scale.x && a.scale.y == b.scale.y && a.count == b.count && a.run == b.run && a.runVersion == b.runVersion;
}

}  // namespace

void DamageTracker::Records(const DrawList& list, const PictureTable& table, PixelRect screen, std::vector<Record>& out) const {
    out.clear();
    PixelRect clip = screen;
    for (const Command& c : list.commands) {
        Record r;
        if (c.type == CommandType::Clip)
            clip = (c.flags & kUnclipped) ? screen : screen.Intersect(Outward(c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h));
        r.clip = clip;
        // A Clip command has no area of its own. When it changes, the commands after it carry the
        // new clip in their records and so count as changed.
        r.bounds = c.type == CommandType::Clip ? PixelRect{} : BoundsOf(list, c).Intersect(clip);
        if (c.type == CommandType::Picture)
            if (const PictureEntry* e = table.Find(c.picture)) r.version = e->version;
        std::uint64_t h = static_cast<std::uint64_t>(c.type) << 8 | c.flags;
        h = Mix(h, c.picture);
        h = Mix(h, Bits(c.colour));
        for (float f : {c.src.x, c.src.y, c.src.w, c.src.h, c.dst.x, c.dst.y, c.dst.w, c.dst.h, c.angle, c.pivot.x, c.pivot.y,
                        c.scale.x, c.scale.y})
            h = Mix(h, Bits(f));
        h = Mix(h, static_cast<std::uint64_t>(c.run) << 32 | c.runVersion);
        h = Mix(h, c.count);
        h = Mix(h, r.version);
        // The clip is part of the hash because a command that is otherwise the same shows
        // different pixels under another clip.
        h = Mix(h, static_cast<std::uint64_t>(clip.x) << 48 ^ static_cast<std::uint64_t>(clip.y) << 32 ^
                       static_cast<std::uint64_t>(clip.w) << 16 ^ static_cast<std::uint64_t>(clip.h));
        if (c.type == CommandType::Triangles)
            for (std::uint32_t k = c.first; k < c.first + c.count && k < list.indices.size(); ++k)
                if (list.indices[k] < list.vertices.size()) {
                    // Hashes the vertices and not their indices, which move when other shapes are
                    // added to the list.
                    const Vertex& v = list.vertices[list.indices[k]];
                    h = Mix(Mix(Mix(h, Bits(v.x)), Bits(v.y)), Bits(v.colour));
                }
        r.hash = h;
        out.push_back(r);
    }
}

bool DamageTracker::Same(std::size_t i, const DrawList& list, std::size_t j) const {
    // i counts in the last frame and j in the new one, so this works only between the swap in
    // Compare and the call of Keep, while previous_ and last_ describe the same frame.
    const Record& ra = previous_[i];
    const Record& rb = current_[j];
    // The hash turns most differing pairs away cheaply. Equal hashes prove nothing, so all fields
    // are compared as well: a collision taken for equality would leave old pixels on the screen.
    if (ra.hash != rb.hash || !(ra.bounds == rb.bounds) || !(ra.clip == rb.clip) || ra.version != rb.version) return false;
    const Command& ca = last_.commands[i];
    const Command& cb = list.commands[j];
    if (!SameCommand(ca, cb)) return false;
    if (ca.type == CommandType::Triangles)
        for (std::uint32_t k = 0; k < ca.count; ++k) {
            const std::uint32_t ka = ca.first + k, kb = cb.first + k;
            // An index out of range counts as a difference: a needless redraw rather than a missed
            // one.
            if (ka >= last_.indices.size() || kb >= list.indices.size()) return false;
            const std::uint32_t va = last_.indices[ka], vb = list.indices[kb];
            if (va >= last_.vertices.size() || vb >= list.vertices.size()) return false;
            const Vertex& x = last_.vertices[va];
            const Vertex& y = list.vertices[vb];
            if (x.x != y.x || x.y != y.y || !(x.colour == y.colour)) return false;
        }
    return true;
}

void DamageTracker::Add(PixelRect r) {
    r = r.Intersect(screen_);
    if (r.Empty()) return;
    // Rectangles whose union wastes little become one (a union of two far apart would draw
    // much that did not change).
    for (;;) {
        bool merged = false;
        for (std::size_t k = 0; k < damage_.size(); ++k) {
            const long long together = damage_[k].Union(r).Area();
            // The union may be a quarter larger than the two together, plus 1024 pixels. Two
            // squares of 100 x 100 with a gap of 50: 25000 * 4 = 100000 is within 20000 * 5 + 4096
            // = 104096, so they merge; with a gap of 100 it is 120000 and they stay apart. The
            // constant lets small ones merge generously.
            if (together * 4 <= (damage_[k].Area() + r.Area()) * 5 + 4096) {
                r = r.Union(damage_[k]);
                damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(k));
                merged = true;
                break;
            }
        }
        // A merged rectangle is larger and may now suit one it was refused before, so the list is
        // gone through again. Each merge shortens it, so the loop ends.
        if (!merged) break;
    }
    damage_.push_back(r);
    // A handful at most: the two whose union grows least are merged.
    constexpr std::size_t kMaxRects = 16;
    while (damage_.size() > kMaxRects) {
        std::size_t bi = 0, bj = 1;
        long long best = -1;
        for (std::size_t i = 0; i < damage_.size(); ++i)
            for (std::size_t j = i + 1; j < damage_.size(); ++j) {
                const long long grow = damage_[i].Union(damage_[j]).Area() - damage_[i].Area() - damage_[j].Area();
                if (best < 0 || grow < best) best = grow, bi = i, bj = j;
            }
        damage_[bi] = damage_[bi].Union(damage_[bj]);
        // bj is always greater than bi, so erasing it does not move the rectangle just enlarged.
        damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(bj));
    }
}

DamageTracker::DamageTracker() {
    previous_.reserve(4096);
    current_.reserve(4096);
    damage_.reserve(32);
    last_.commands.reserve(4096);
    last_.vertices.reserve(1024);
    last_.indices.reserve(1536);
}

const std::vector<PixelRect>& DamageTracker::Compare(const DrawList& list, const PictureTable& table, PixelRect screen) {
    damage_.clear();
    // Must be worked out before screen_ takes the new value in the next line, which Add needs for
    // its clipping.
    const bool whole = invalid_ || !(screen == screen_);
    screen_ = screen;
    // Last frame's records become the previous ones, and the older array is refilled, so both keep
    // their memory.
    std::swap(previous_, current_);
    Records(list, table, screen, current_);
    invalid_ = false;
    if (whole) {
        // Kept even when nothing is compared, or the next frame would be matched against commands
        // that no longer fit its records.
        Keep(list);
        damage_.push_back(screen);
        return damage_;
    }
    const std::vector<Record>& was = previous_;
    const std::vector<Record>& now = current_;
    // Matched in order; at a difference, a short look ahead on either side finds where the
    // lists meet again (a command added or removed in between).
    constexpr std::size_t kLookAhead = 24;
    std::size_t i = 0, j = 0;
    while (i < was.size() && j < now.size()) {
        // Same commands in the same order need no redraw. Going in order also catches two commands
        // that swap places: one of them matches, and the other is damaged where it was and where
        // it is.
        if (Same(i, list, j)) {
            ++i, ++j;
            continue;
        }
        bool found = false;
        for (std::size_t k = 1; k <= kLookAhead && !found; ++k) {
            // Last frame A B C, now A X B C: at B against X, k = 1 finds B one further on, so only
            // X is damaged and the matching goes on from B.
            if (j + k < now.size() && Same(i, list, j + k)) {
                for (std::size_t n = j; n < j + k; ++n) Add(now[n].bounds);
                j += k;
                found = true;
            } else if (i + k < was.size() && Same(i + k, list, j)) {
                // Removed commands are damaged where they used to be, so that what lay beneath
                // them is drawn again.
                for (std::size_t n = i; n < i + k; ++n) Add(was[n].bounds);
                i += k;
                found = true;
            }
        }
        if (!found) {
            // No meeting point nearby: the pair is taken as one command that changed, and both its
            // old and its new place are redrawn. A moved picture is mostly this case.
            Add(was[i++].bounds);
            Add(now[j++].bounds);
        }
    }
    // Whatever remains on either side was removed from the end of the list or added to it.
    for (; i < was.size(); ++i) Add(was[i].bounds);
    for (; j < now.size(); ++j) Add(now[j].bounds);
    // Most of the screen: one rectangle draws it faster than many.
    if (DamagedArea() * 4 > screen.Area() * 3) {
        damage_.clear();
        damage_.push_back(screen);
    }
    // Comes after the matching, because Same still reads last frame's commands from last_.
    Keep(list);
    return damage_;
}

void DamageTracker::Keep(const DrawList& list) {
    // Copies into kept memory: once it has grown, nothing is allocated.
    last_.commands.assign(list.commands.begin(), list.commands.end());
    // Vertices and indices are kept because Same compares them; glyphs are not, as text is judged
    // by its run and runVersion.
    last_.vertices.assign(list.vertices.begin(), list.vertices.end());
    last_.indices.assign(list.indices.begin(), list.indices.end());
}

long long DamageTracker::DamagedArea() const {
    long long a = 0;
    for (const PixelRect& r : damage_) a += r.Area();
    return a;
}

}  // namespace slots::draw
