/*
 * Hands out picture ids for sprites, asset paths and pixels in memory, and records where each
 * one's pixels come from. Assets share one id per path and stay in the table; pixels in memory are
 * only watched, so their owner must keep them alive. Touch announces changed pixels through the
 * version, and Sweep removes entries whose pixels have died and lists their ids for the stores.
 */
#include "draw/pictures.h"

namespace slots::draw {

PictureId PictureTable::OfSprite(const platform::Sprite& sprite) {
    if (sprite.path.empty()) return 0;
    if (auto it = bySprite_.find(&sprite); it != bySprite_.end()) {
        // A sprite made at run time may have died and its address gone to a new one: the path
        // (unique per run-time picture) tells.
        const auto e = entries_.find(it->second);
        if (e != entries_.end() && e->second.path == sprite.path && !(e->second.inMemory && e->second.pixels.expired()))
            return it->second;
        bySprite_.erase(it);
    }
    PictureId id = 0;
    if (auto pixels = platform::PictureOf(sprite)) {
        id = AddPixels(pixels);
        // AddPixels leaves the path empty; without this the check above would fail on every call
        // and add a new entry each time.
        entries_[id].path = sprite.path;
    } else {
        id = OfAsset(sprite.path, sprite.width, sprite.height);
    }
    bySprite_[&sprite] = id;
    ++spritesSeen_;
    return id;
}

PictureId PictureTable::OfAsset(const std::string& path, int width, int height) {
    // The width and height passed in count only when the path is first seen.
    if (auto p = byPath_.find(path); p != byPath_.end() && entries_.count(p->second)) return p->second;
    const PictureId id = next_++;
    PictureEntry& e = entries_[id];
    e.path = path;
    e.width = width;
    e.height = height;
    // A missing asset keeps its id, so the lookup is not repeated for it.
    if (lookup_ && !lookup_(path, &e.width, &e.height)) {
        e.missing = true;
        missing_.insert(path);
    }
    byPath_[path] = id;
    return id;
}

PictureId PictureTable::AddPixels(const std::shared_ptr<const platform::Picture>& pixels) {
    const PictureId id = next_++;
    PictureEntry& e = entries_[id];
    e.pixels = pixels;
    e.inMemory = true;
    e.width = pixels ? pixels->width : 0;
    e.height = pixels ? pixels->height : 0;
    return id;
}

// A changed width of 0 means no known rectangle, so a store converts the whole picture.
void PictureTable::Touch(PictureId id) { Touch(id, 0, 0, 0, 0); }

void PictureTable::Touch(PictureId id, int x, int y, int w, int h) {
    if (auto it = entries_.find(id); it != entries_.end()) {
        ++it->second.version;
        it->second.changedX = x;
        it->second.changedY = y;
        it->second.changedW = w;
        it->second.changedH = h;
        if (auto p = it->second.pixels.lock()) {
            it->second.width = p->width;
            it->second.height = p->height;
        }
    }
}

const PictureEntry* PictureTable::Find(PictureId id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

void PictureTable::Sweep() {
    // The released ids last only until the next Sweep, so a store has to read them before that.
    released_.clear();
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.inMemory && it->second.pixels.expired()) {
            released_.push_back(it->first);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    if (released_.empty()) return;
    // Sprites mapped to a removed id are forgotten as well, so the map does not grow with dead
    // addresses.
    for (auto it = bySprite_.begin(); it != bySprite_.end();)
        it = entries_.count(it->second) ? std::next(it) : bySprite_.erase(it);
}

}  // namespace slots::draw
