#pragma once
// Textures of the game's pictures: the generated PNG files by resource path, and pictures made
// at run time (avatars). Loaded on first use and kept while used; when the cache grows past
// its budget, the textures unused the longest are dropped (and loaded again if needed).
#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/assets.h"
#include "platform/picture.h"
#include "platform/sprite.h"

namespace slots::desktop {

// Textures without a transparent pixel are drawn without blending (a plain copy) while they
// are not faded; the cache marks them when it loads them.
void MarkOpaque(SDL_Texture* t, bool opaque);
bool IsOpaque(SDL_Texture* t);

class TextureCache {
public:
    // `assetFolder` holds <resource path>.png files; `manifest` (may be null) lists them.
    TextureCache(SDL_Renderer* renderer, std::string assetFolder, const platform::AssetManifest* manifest,
                 std::size_t budgetBytes = 160u << 20);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The sprite's texture, or nullptr when it has no picture (a missing file is noted once).
    SDL_Texture* Get(const platform::Sprite& sprite);
    // The sprite's texture scaled to w x h pixels, once that size has been asked for on a few
    // frames: a plain copy draws much faster than a scaled one. nullptr until then (and for a
    // size that keeps changing, as in a zoom): draw the texture itself, scaled.
    SDL_Texture* ScaledCopy(const platform::Sprite& sprite, SDL_Texture* texture, int w, int h);
    // Ends a frame: drops the least recently used textures while over budget.
    void EndFrame();

    std::size_t bytes() const { return bytes_; }
    std::size_t count() const { return entries_.size(); }
    // Resource paths that were asked for and have no picture file.
    const std::set<std::string>& missing() const { return missing_; }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::size_t bytes = 0;
        std::uint64_t lastUsed = 0;
        std::weak_ptr<const platform::Picture> picture;  // run-time pictures: the pixels shown
    };
    SDL_Texture* Load(const platform::Sprite& sprite, Entry& e);
    SDL_Texture* FromPicture(const platform::Picture& p);
    SDL_Texture* FromSurface(SDL_Surface* s);

    SDL_Renderer* renderer_;
    std::string folder_;
    const platform::AssetManifest* manifest_;
    std::size_t budget_;
    std::map<std::string, Entry> entries_;
    std::map<std::string, Entry> scaled_;  // by "path|w|h"
    std::map<std::string, int> asked_;     // sizes asked for since the last reset
    static constexpr int kAsksBeforeCopy = 3;
    std::set<std::string> missing_;
    std::size_t bytes_ = 0;
    std::uint64_t frame_ = 1;
};

}  // namespace slots::desktop
