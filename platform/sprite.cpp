#include "platform/sprite.h"

#include <map>
#include <mutex>
#include <set>

namespace platform {
namespace {
std::mutex mu;
std::map<std::string, SpriteRef>& Sprites() {
    static std::map<std::string, SpriteRef> s;
    return s;
}
std::set<std::string>& Resources() {
    static std::set<std::string> r;
    return r;
}
SpriteRef GetLocked(const std::string& path, int w, int h) {
    auto& slot = Sprites()[path];
    if (!slot) slot = std::make_shared<Sprite>(Sprite{path, w, h});
    return slot;
}
}  // namespace

SpriteRef GetSprite(const std::string& path, int width, int height) {
    std::lock_guard lock(mu);
    return GetLocked(path, width, height);
}

void RegisterResource(const std::string& path, int width, int height) {
    std::lock_guard lock(mu);
    Resources().insert(path);
    GetLocked(path, width, height);
}

std::vector<SpriteRef> LoadAll(const std::string& folder) {
    std::lock_guard lock(mu);
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::vector<SpriteRef> out;
    for (auto it = Resources().lower_bound(prefix); it != Resources().end() && it->starts_with(prefix); ++it) {
        // Only the folder's own pictures, not those of sub-folders.
        if (it->find('/', prefix.size()) != std::string::npos) continue;
        out.push_back(GetLocked(*it, 128, 128));
    }
    return out;
}

std::vector<std::string> KnownSpritePaths() {
    std::lock_guard lock(mu);
    std::vector<std::string> out;
    for (auto& [path, sprite] : Sprites()) out.push_back(path);
    return out;
}

}  // namespace platform
