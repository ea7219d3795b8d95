#pragma once
// Pictures in memory: decoding (JPEG, PNG), within bounds and off the main thread for pictures
// from outside, scaled copies, JPEG encoding, centre crops, and sprites made from pictures at run
// time (downloaded or picked avatars).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sprite.h"

namespace platform {

// RGBA pixels, 4 bytes each, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Picture() = default;
    // A picture of the given size, every pixel transparent black.
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {}
    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* At(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4]; }
    const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4]; }
};

// The largest side a decoded picture may have; bigger ones are refused rather than allocated.
inline constexpr int kMaxPictureSide = 8192;

// Decodes a JPEG or PNG picture; nullopt when the bytes are neither, are damaged, or larger
// than kMaxPictureSide on a side.
std::optional<Picture> DecodePicture(std::string_view bytes);

// What a picture from outside (a downloaded avatar) may be. A JPEG scan costs a pass over every
// block of the picture, so the number of scans bounds the decoding time as much as the size does;
// with these bounds one decode takes at most about a second and 128 MB (a 4096-pixel square with
// 32 scans), and an ordinary avatar well under a millisecond. The game's server applies the same
// bounds to uploads and serves only its own small baseline encodings.
struct PictureBounds {
    std::size_t maxBytes = std::size_t{1} << 20;
    int maxSide = 4096;
    int maxScans = 32;
    int maxSegments = 512;  // JPEG marker segments
};
inline constexpr PictureBounds kAvatarBounds{};

// Why `bytes` are not a picture within `bounds`, read from their structure without decoding
// them: their size, a JPEG's markers (one 8-bit Huffman-coded frame of 1 or 3 components, its
// sides, scans and segments) or a PNG's header; nothing when they are within.
std::optional<std::string> PictureBoundsProblem(std::string_view bytes, const PictureBounds& bounds);
// Decodes a JPEG or PNG picture that PictureBoundsProblem finds within `bounds`; nullopt otherwise.
std::optional<Picture> DecodePicture(std::string_view bytes, const PictureBounds& bounds);

// A picture being decoded within bounds on the engine's decoding thread, so that the frame loop
// goes on meanwhile. Where there are no threads (the browser build) the picture is decoded at
// once, in DecodePictureInBackground, and the bounds are what keep that short.
class PictureDecode {
public:
    PictureDecode() = default;
    PictureDecode(const PictureDecode&) = delete;
    PictureDecode& operator=(const PictureDecode&) = delete;

    // True once the decode has ended.
    bool done() const;
    // The picture, or nullopt when the bytes were refused or do not decode; waits for the
    // decode if it is still running. Call once.
    std::optional<Picture> Take();
    // Whether the picture was decoded on the decoding thread rather than by the caller.
    bool ranInBackground() const;

    // For the decoding thread.
    void Finish(std::optional<Picture> picture, bool background);

private:
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool background_ = false;
    std::optional<Picture> picture_;
};

// Starts decoding `bytes` within `bounds` (queued for the decoding thread, one picture after
// another).
std::shared_ptr<PictureDecode> DecodePictureInBackground(std::string bytes, const PictureBounds& bounds);

// A scaled copy drawn with bilinear filtering (texel centres sampled, edges clamped), as a
// drawing target of that size would hold it. A size below 1 gives an empty picture.
Picture ResizeBilinear(const Picture& source, int width, int height);

// The largest square at the centre of the picture.
Picture CropCenterSquare(const Picture& source);

// JPEG bytes at `quality` (1 to 100, 4:2:0); empty when the picture is empty.
std::string EncodeJpeg(const Picture& picture, int quality);
// PNG bytes (lossless, with alpha); empty when the picture is empty.
std::string EncodePng(const Picture& picture);

// A sprite showing the whole picture, pivot at its centre, 100 pixels per unit. Its path
// ("Runtime/Picture/N") is unique; PictureOf gives its pixels back while the sprite lives.
SpriteRef SpriteFromPicture(std::shared_ptr<const Picture> picture);
// The pixels of a sprite made by SpriteFromPicture, or nullptr for any other sprite.
std::shared_ptr<const Picture> PictureOf(const Sprite& sprite);

}  // namespace platform
