/*
 * Turns pictures from the table into premultiplied pixels and keeps them between frames. Get
 * decodes on first use and again when the table's version moves on; Scaled builds on Get and adds
 * copies for sizes that keep being asked for. Both stamp what they hand out with the current frame
 * number. EndFrame, due once after each frame's drawing, uses those stamps to choose what to drop
 * and then advances the number.
 */
#include "draw/picture_store.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace slots::draw {

namespace {
constexpr int kAsksBeforeCopy = 3;
constexpr std::size_t kAskSlots = 256;
constexpr int kMaxScaledSide = 4096;

// Adding 127 rounds to the nearest value: red 200 at alpha 128 gives 25727 / 255 = 100. No channel
// ends up above the alpha.
std::uint32_t Premultiply(const std::uint8_t* c) {
    const std::uint32_t a = c[3];
    auto mul = [a](std::uint32_t v) { return (v * a + 127) / 255; };
    return a << 24 | mul(c[0]) << 16 | mul(c[1]) << 8 | mul(c[2]);
}
}  // namespace

void ToPixels(const platform::Picture& picture, Pixels& out) {
    out.width = picture.width;
    out.height = picture.height;
    const std::size_t n = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    out.argb.resize(n);
    bool opaque = true;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* c = &picture.rgba[i * 4];
        opaque = opaque && c[3] == 255;
        out.argb[i] = Premultiply(c);
    }
    out.opaque = opaque;
    FindOpaqueInside(out);
}

void FindOpaqueInside(Pixels& p) {
    p.insideX = p.insideY = p.insideW = p.insideH = 0;
    if (p.opaque) {
        p.insideW = p.width;
        p.insideH = p.height;
        return;
    }
    int l = 0, t = 0, r = p.width, b = p.height;
    auto solid = [&](int x, int y) { return (p.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)] >> 24) == 255; };
    // A picture that is not opaque in its middle hides nothing worth the search.
    if (r <= 0 || b <= 0 || !solid(r / 2, b / 2)) return;
    // From the whole picture, each edge that still holds a pixel that is not opaque moves in
    // by one until none does: for a panel with round corners, its body.
    auto rowSolid = [&](int y) {
        for (int x = l; x < r; ++x)
            if (!solid(x, y)) return false;
        return true;
    };
    auto columnSolid = [&](int x) {
        for (int y = t; y < b; ++y)
            if (!solid(x, y)) return false;
        return true;
    };
    // All four edges are tested on the same rectangle before any moves. A 10 x 10 picture with
    // only its corner pixels clear fails on every side once, shrinks to 8 x 8 and passes.
    while (l < r && t < b) {
        const bool top = rowSolid(t), bottom = rowSolid(b - 1), left = columnSolid(l), right = columnSolid(r - 1);
        if (top && bottom && left && right) break;
        if (!top) ++t;
        // When one row is left, the step above may already have emptied the rectangle; the check
        // keeps b from falling below t.
        if (!bottom && b > t) --b;
        if (!left) ++l;
        if (!right && r > l) --r;
    }
    // Only a large part is worth hiding things behind.
    if (r - l <= 0 || b - t <= 0 || static_cast<long long>(r - l) * (b - t) * 4 < static_cast<long long>(p.width) * p.height) return;
    // Reached only when the rectangle covers at least a quarter of the picture; otherwise the
    // inside stays empty.
    p.insideX = l;
    p.insideY = t;
    p.insideW = r - l;
    p.insideH = b - t;
}

PictureStore::PictureStore(const PictureTable& table, AssetLoader loader, std::size_t budgetBytes)
    : table_(table), loader_(std::move(loader)), budget_(budgetBytes), asks_(kAskSlots) {}

void PictureStore::Account(const Pixels& p, bool add) {
    const std::size_t b = p.argb.size() * sizeof(std::uint32_t);
    if (add) bytes_ += b;
    else bytes_ -= std::min(bytes_, b);
}

// The pointer survives later loads, because map nodes do not move, but not the EndFrame that drops
// the entry.
const Pixels* PictureStore::Get(PictureId id) {
    const PictureEntry* entry = table_.Find(id);
    if (!entry || entry->missing) return nullptr;
    auto [it, fresh] = pictures_.try_emplace(id);
    Entry& e = it->second;
    e.lastUsed = frame_;
    // A failure is remembered too, so a file that cannot be read is not tried again on every draw.
    if (!fresh && (e.failed || e.pixels.version == entry->version)) return e.failed ? nullptr : &e.pixels;
    // New, or pixels in memory that changed since.
    ++decoded_;
    // The table keeps only the latest changed rectangle. From version 4 to 5 it covers the whole
    // difference; from 3 to 5 the earlier change would be lost, so everything is converted.
    if (!fresh && entry->inMemory && !e.failed && e.pixels.version + 1 == entry->version && entry->changedW > 0) {
        // One change behind (a glyph atlas page that gained glyphs): only its rectangle.
        auto pixels = entry->pixels.lock();
        if (pixels && pixels->width == e.pixels.width && pixels->height == e.pixels.height) {
            const int x1 = std::min(entry->changedX + entry->changedW, pixels->width);
            const int y1 = std::min(entry->changedY + entry->changedH, pixels->height);
            for (int y = std::max(0, entry->changedY); y < y1; ++y)
                for (int x = std::max(0, entry->changedX); x < x1; ++x)
                    e.pixels.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels->width) + static_cast<std::size_t>(x)] =
                        Premultiply(pixels->At(x, y));
            e.pixels.version = entry->version;
            return &e.pixels;
        }
    }
    // The old size comes off before the pixels are replaced; a new entry takes off 0.
    Account(e.pixels, false);
    if (entry->inMemory) {
        auto pixels = entry->pixels.lock();
        e.failed = !pixels || pixels->empty();
        if (!e.failed) ToPixels(*pixels, e.pixels);
    } else {
        auto picture = loader_ ? loader_(entry->path) : std::nullopt;
        e.failed = !picture || picture->empty();
        if (!e.failed) ToPixels(*picture, e.pixels);
    }
    e.pixels.version = entry->version;
    if (e.failed) {
        e.pixels = Pixels{};
        return nullptr;
    }
    Account(e.pixels, true);
    return &e.pixels;
}

bool PictureStore::Holds(PictureId id) const {
    const auto it = pictures_.find(id);
    return it != pictures_.end() && !it->second.failed;
}

const Pixels* PictureStore::Scaled(PictureId id, int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxScaledSide || h > kMaxScaledSide) return nullptr;
    const PictureEntry* entry = table_.Find(id);
    // Pictures made at run time change or go: they are scaled as they are drawn.
    if (!entry || entry->inMemory) return nullptr;
    const SizeKey key{id, w, h};
    if (auto it = scaled_.find(key); it != scaled_.end()) {
        it->second.lastUsed = frame_;
        return &it->second.pixels;
    }
    // Sizes that hash to one slot push each other out, which only delays a copy.
    Ask& ask = asks_[SizeHash{}(key) % kAskSlots];
    if (!(ask.key == key)) ask = {key, 0, 0};
    // Counts once a frame: a size first asked for on frame 10, then on 11 and 12, gets its copy on
    // 12. The frames need not be consecutive.
    if (ask.frame == frame_) return nullptr;
    ask.frame = frame_;
    if (++ask.count < kAsksBeforeCopy) return nullptr;
    ask = {};
    // Fetched before the entry is made, so a failed source leaves no empty copy behind.
    const Pixels* source = Get(id);
    if (!source) return nullptr;
    Entry& e = scaled_[key];
    ++decoded_;
    ScalePixels(*source, w, h, e.pixels);
    e.lastUsed = frame_;
    Account(e.pixels, true);
    return &e.pixels;
}

void PictureStore::EndFrame() {
    for (PictureId id : table_.released())
        if (auto it = pictures_.find(id); it != pictures_.end()) {
            Account(it->second.pixels, false);
            pictures_.erase(it);
        }
    if (bytes_ > budget_) {
        // Oldest first; what this frame drew stays.
        std::vector<std::tuple<std::uint64_t, bool, SizeKey>> byAge;
        // Pictures stamped with this frame are left out, so the store can stay over budget when
        // one frame needs more than that.
        for (auto& [id, e] : pictures_)
            if (e.lastUsed < frame_) byAge.emplace_back(e.lastUsed, false, SizeKey{id, 0, 0});
        for (auto& [key, e] : scaled_)
            if (e.lastUsed < frame_) byAge.emplace_back(e.lastUsed, true, key);
        std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        for (auto& [used, scaled, key] : byAge) {
            // Goes down to three quarters, 84 MiB of the default 112, so that the next few loads
            // do not start another round.
            if (bytes_ <= budget_ * 3 / 4) break;
            if (scaled) {
                auto it = scaled_.find(key);
                Account(it->second.pixels, false);
                scaled_.erase(it);
            } else {
                auto it = pictures_.find(key.id);
                Account(it->second.pixels, false);
                pictures_.erase(it);
            }
        }
    }
    // Sizes asked for only now and then (a zoom passing through) are forgotten.
    if (frame_ % 120 == 0) std::fill(asks_.begin(), asks_.end(), Ask{});
    // Comes last, since the age tests above need the number of the frame just drawn.
    ++frame_;
}

}  // namespace slots::draw
