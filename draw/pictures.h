#pragma once
// The picture table: what each PictureId of a draw list stands for, so a back-end can find
// the pixels. Two kinds of picture:
//  - a generated asset, by resource path ("Symbols/Game/Cherry"): the back-end loads it from
//    the asset folder (the manifest's file on the desktop, its own copy in a browser);
//  - pixels in memory (glyph atlas pages, avatars made at run time), held weakly: when the
//    owner lets them go, the id is released and a back-end frees what it made of them.
// An id is never reused for another picture while the table lives.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "draw/draw_list.h"
#include "platform/picture.h"
#include "platform/sprite.h"

namespace slots::draw {

struct PictureEntry {
    std::string path;                               // an asset's resource path; "" for pixels
    std::weak_ptr<const platform::Picture> pixels;  // pixels in memory; empty for an asset
    bool inMemory = false;
    bool missing = false;  // an asset with no picture file: nothing to draw
    std::uint32_t version = 0;  // changes whenever the pixels in memory do
    // What the latest change touched (pixels in memory), so that one version behind a back-end
    // needs to copy only that; empty: all of it.
    int changedX = 0, changedY = 0, changedW = 0, changedH = 0;
    int width = 0, height = 0;  // the picture's size in pixels
};

class PictureTable {
public:
    // Finds the picture file of a resource path: false when there is none, else its size in
    // *width and *height. Without one, every asset is taken to exist at its sprite's size.
    using AssetLookup = std::function<bool(const std::string& path, int* width, int* height)>;
    void SetAssetLookup(AssetLookup lookup) { lookup_ = std::move(lookup); }

    // The id of a sprite's picture: its pixels when it was made at run time, else the asset of
    // its path. The same sprite gives the same id; 0 for a sprite without a path.
    PictureId OfSprite(const platform::Sprite& sprite);
    // The id of the asset at a resource path, as a sprite of that path would get it (a picture
    // a back-end loads before any sprite shows it); `width` x `height` when there is no lookup.
    PictureId OfAsset(const std::string& path, int width = 0, int height = 0);
    // A new id for pixels in memory, held while their owner keeps them.
    PictureId AddPixels(const std::shared_ptr<const platform::Picture>& pixels);
    // The pixels of `id` have changed (its version moves on): all of them, or only the rectangle
    // given.
    void Touch(PictureId id);
    void Touch(PictureId id, int x, int y, int w, int h);
    // nullptr for 0 and for ids not (or no longer) in the table.
    const PictureEntry* Find(PictureId id) const;

    // Drops the entries whose pixels are gone; their ids are listed in released() until the
    // next sweep (a back-end frees what it made of them).
    void Sweep();
    const std::vector<PictureId>& released() const { return released_; }
    std::size_t size() const { return entries_.size(); }
    // Sprites seen for the first time so far (each takes an entry: a frame that meets one is
    // loading, not steady).
    std::uint64_t spritesSeen() const { return spritesSeen_; }
    // Resource paths asked for that have no picture file.
    const std::set<std::string>& missing() const { return missing_; }

private:
    std::unordered_map<PictureId, PictureEntry> entries_;
    std::unordered_map<const platform::Sprite*, PictureId> bySprite_;
    std::unordered_map<std::string, PictureId> byPath_;
    std::vector<PictureId> released_;
    std::set<std::string> missing_;
    AssetLookup lookup_;
    PictureId next_ = 1;
    std::uint64_t spritesSeen_ = 0;
};

}  // namespace slots::draw
