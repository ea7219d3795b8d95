#pragma once
// Pictures in memory: decoding (JPEG, PNG), scaled copies, JPEG encoding, centre crops, and
// sprites made from pictures at run time (downloaded or picked avatars).
#include <cstdint>
#include <memory>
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
