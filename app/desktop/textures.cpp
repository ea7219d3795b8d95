/*
 * Keeps SDL textures for sprites in two maps, one for pictures at their own size and one for
 * copies at the size they are drawn, with one byte total for both. Get loads on a miss, from the
 * sprite's run-time picture or else from a file, and both ways end in FromSurface, which also
 * looks for transparent pixels. ScaledCopy works from a texture the caller already has. Each use
 * stamps the entry with the frame number, and EndFrame evicts by that stamp, so a returned pointer
 * should not be kept past EndFrame.
 */
#include "app/desktop/textures.h"

#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

#include "platform/engine.h"

namespace slots::desktop {

TextureCache::TextureCache(SDL_Renderer* renderer, std::string assetFolder, const platform::AssetManifest* manifest,
                           std::size_t budgetBytes)
    : renderer_(renderer), folder_(std::move(assetFolder)), manifest_(manifest), budget_(budgetBytes) {}

TextureCache::~TextureCache() {
    for (auto* m : {&entries_, &scaled_})
        for (auto& [path, e] : *m)
            if (e.texture) SDL_DestroyTexture(e.texture);
}

SDL_Texture* TextureCache::ScaledCopy(const platform::Sprite& sprite, SDL_Texture* texture, int w, int h) {
    // Copies are keyed by path and hold no link to the picture, so a copy of a run-time picture
    // could not be dropped when that picture goes.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || sprite.path.starts_with("Runtime/")) return nullptr;
    const std::string key = sprite.path + '|' + std::to_string(w) + '|' + std::to_string(h);
    if (auto it = scaled_.find(key); it != scaled_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    // The first two requests return nullptr and the third makes the copy. Calls are counted, so
    // two uses in one frame count twice.
    if (++asked_[key] < kAsksBeforeCopy) return nullptr;
    asked_.erase(key);
    // Drawn once with filtering into a picture of its own.
    SDL_Texture* copy = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!copy) return nullptr;
    // The current target is put back below, so that drawing goes on where it was.
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, copy);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // Without blending, tint or fade, the pixels are copied with their own alpha. Otherwise the
    // texture's last tint would be baked into the copy.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_RenderCopy(renderer_, texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, before);
    // Restores the blend mode changed for the copy. The copy takes the same mark, as scaling
    // opaque pixels leaves them opaque.
    MarkOpaque(texture, IsOpaque(texture));
    MarkOpaque(copy, IsOpaque(texture));
    SDL_SetTextureScaleMode(copy, SDL_ScaleModeLinear);
    Entry& e = scaled_[key];
    e.texture = copy;
    e.bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    e.lastUsed = frame_;
    bytes_ += e.bytes;
    return copy;
}

SDL_Texture* TextureCache::Get(const platform::Sprite& sprite) {
    // A path noted as missing is not looked up again while the cache lives.
    if (sprite.path.empty() || missing_.count(sprite.path)) return nullptr;
    Entry& e = entries_[sprite.path];
    e.lastUsed = frame_;
    if (e.texture) {
        // A run-time picture lives only as long as its sprite; a new one may reuse nothing.
        if (e.picture.expired() && sprite.path.starts_with("Runtime/")) {
            SDL_DestroyTexture(e.texture);
            // Subtracted before the entry is reset, which clears its byte count. Load then adds
            // the new size.
            bytes_ -= e.bytes;
            e = Entry{nullptr, 0, frame_, {}};
        } else {
            return e.texture;
        }
    }
    SDL_Texture* t = Load(sprite, e);
    if (!t) {
        // The lookup above created an empty entry. It must go, since EndFrame expects a texture in
        // each one.
        entries_.erase(sprite.path);
        missing_.insert(sprite.path);
        if (platform::Engine::HasCurrent()) platform::Log().Info("no picture for \"" + sprite.path + "\"");
    }
    return t;
}

SDL_Texture* TextureCache::FromSurface(SDL_Surface* s) {
    // In the window's own pixel format, so drawing is a straight blend (no conversion per pixel).
    SDL_Surface* native = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!native) return nullptr;
    bool opaque = true;
    if (SDL_LockSurface(native) == 0) {
        for (int y = 0; y < native->h && opaque; ++y) {
            // Rows are stepped by pitch, which may be larger than width times 4.
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(native->pixels) + y * native->pitch);
            // Alpha is the top byte in ARGB8888, so 0x80ff0000 is half transparent. One such pixel
            // ends the search.
            for (int x = 0; x < native->w; ++x)
                if ((row[x] >> 24) != 0xff) {
                    opaque = false;
                    break;
                }
        }
        SDL_UnlockSurface(native);
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, native);
    SDL_FreeSurface(native);
    if (!t) return nullptr;
    MarkOpaque(t, opaque);
    return t;
}

SDL_Texture* TextureCache::FromPicture(const platform::Picture& p) {
    // The surface borrows the picture's pixels without copying them, so the picture must live
    // until the surface is freed. FromSurface only reads them, which is why the const cast does no
    // harm.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba.data()), p.width, p.height, 32,
                                                        p.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_Texture* t = FromSurface(s);
    SDL_FreeSurface(s);
    return t;
}

namespace {
// Only its address matters, never its value.
char opaqueMark;  // the user data of a texture without transparent pixels
}

void MarkOpaque(SDL_Texture* t, bool opaque) {
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureUserData(t, opaque ? &opaqueMark : nullptr);
}

bool IsOpaque(SDL_Texture* t) { return SDL_GetTextureUserData(t) == &opaqueMark; }

SDL_Texture* TextureCache::Load(const platform::Sprite& sprite, Entry& e) {
    SDL_Texture* t = nullptr;
    if (auto picture = platform::PictureOf(sprite)) {
        t = FromPicture(*picture);
        // Held weakly, so the cache does not keep the picture alive and Get can tell when it is
        // gone.
        e.picture = picture;
    } else {
        std::string file = manifest_ && manifest_->FindPicture(sprite.path) ? manifest_->PictureFile(sprite.path)
                                                                           : folder_ + "/" + sprite.path + ".png";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
        SDL_Surface* s = IMG_Load(file.c_str());
        if (!s) return nullptr;
        t = FromSurface(s);
        SDL_FreeSurface(s);
    }
    if (!t) return nullptr;
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    int w = 0, h = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    e.texture = t;
    // Counted at 4 bytes per pixel: 512 x 512 is 1,048,576 bytes.
    e.bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    bytes_ += e.bytes;
    return t;
}

void TextureCache::EndFrame() {
    if (bytes_ > budget_) {
        // Oldest first; what this frame drew stays.
        std::vector<std::tuple<std::uint64_t, std::map<std::string, Entry>*, std::string>> byAge;
        for (auto* m : {&entries_, &scaled_})
            for (auto& [key, e] : *m)
                if (e.lastUsed < frame_) byAge.emplace_back(e.lastUsed, m, key);
        // The tuple starts with the last use, so the oldest entries of both maps come first.
        std::sort(byAge.begin(), byAge.end());
        for (auto& [used, m, key] : byAge) {
            // Evicting down to three quarters, from 160 MiB to 120 MiB by default, leaves room for
            // new loads before the next eviction.
            if (bytes_ <= budget_ * 3 / 4) break;
            Entry& e = (*m)[key];
            SDL_DestroyTexture(e.texture);
            bytes_ -= e.bytes;
            m->erase(key);
        }
    }
    // Sizes asked for only now and then (a zoom passing through) are forgotten.
    if (frame_ % 120 == 0) asked_.clear();
    // Advanced last, so that during the eviction above a stamp equal to frame_ means used in this
    // frame.
    ++frame_;
}

}  // namespace slots::desktop
