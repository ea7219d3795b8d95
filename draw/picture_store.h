#pragma once
// Decoded pictures for a software back-end: the pixels of each PictureId as 32-bit words
// 0xAARRGGBB with premultiplied alpha, loaded on first use and kept while used. Pictures
// drawn again and again at one other size get a scaled copy of that size, which draws as a
// plain copy. When the store grows past its budget, what was used least recently goes (and
// is loaded again when needed).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "draw/pictures.h"
#include "platform/picture.h"

namespace slots::draw {

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;  // premultiplied, rows from the top
    bool opaque = false;              // no pixel with alpha below 255
    // A rectangle of only opaque pixels (empty when there is no large one): what the picture
    // hides of whatever lies below it.
    int insideX = 0, insideY = 0, insideW = 0, insideH = 0;
    std::uint32_t version = 0;        // the picture table's version it was made from
};

// Finds the opaque rectangle of `p` (its inside* members).
void FindOpaqueInside(Pixels& p);

// Premultiplied pixels of straight-alpha RGBA.
void ToPixels(const platform::Picture& picture, Pixels& out);

class PictureStore {
public:
    // Decodes the picture file of an asset (nullopt when it cannot).
    using AssetLoader = std::function<std::optional<platform::Picture>(const std::string& path)>;
    PictureStore(const PictureTable& table, AssetLoader loader, std::size_t budgetBytes = std::size_t{112} << 20);

    // The pixels of `id`, or nullptr when it has none.
    const Pixels* Get(PictureId id);
    // `id` scaled to w x h, once that size has been asked for on a few frames; nullptr until
    // then, and for a size that keeps changing (a zoom): draw the picture itself, scaled.
    const Pixels* Scaled(PictureId id, int w, int h);
    // Ends a frame: drops what the table released and, while over budget, what was used least
    // recently (never what this frame drew).
    void EndFrame();

    // Whether the pixels of `id` are decoded and kept (a later Get of them decodes nothing).
    bool Holds(PictureId id) const;
    std::size_t bytes() const { return bytes_; }
    // Pictures decoded (or converted from memory) so far, scaled copies included.
    std::uint64_t decoded() const { return decoded_; }
    std::size_t count() const { return pictures_.size() + scaled_.size(); }

private:
    struct Entry {
        Pixels pixels;
        std::uint64_t lastUsed = 0;
        bool failed = false;
    };
    struct SizeKey {
        PictureId id;
        int w, h;
        bool operator==(const SizeKey& o) const { return id == o.id && w == o.w && h == o.h; }
    };
    struct SizeHash {
        std::size_t operator()(const SizeKey& k) const {
            return (static_cast<std::size_t>(k.id) * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::size_t>(k.w) << 20) ^
                   static_cast<std::size_t>(k.h);
        }
    };
    void Account(const Pixels& p, bool add);

    const PictureTable& table_;
    AssetLoader loader_;
    std::size_t budget_;
    std::unordered_map<PictureId, Entry> pictures_;
    std::unordered_map<SizeKey, Entry, SizeHash> scaled_;
    // On how many frames each size was asked for lately (several pictures of one size in one
    // frame count once: three like symbols growing together are no size that stays): a fixed
    // table, so asking allocates nothing.
    struct Ask {
        SizeKey key{0, 0, 0};
        int count = 0;
        std::uint64_t frame = 0;  // the last frame that counted
    };
    std::vector<Ask> asks_;
    std::size_t bytes_ = 0;
    std::uint64_t decoded_ = 0;
    std::uint64_t frame_ = 1;
};

// A bilinear scaled copy of premultiplied pixels (texel centres sampled, edges clamped).
void ScalePixels(const Pixels& source, int width, int height, Pixels& out);

}  // namespace slots::draw
