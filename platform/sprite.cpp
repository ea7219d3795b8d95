#include "platform/sprite.h"

#include <map>
#include <mutex>
#include <set>

namespace platform {
namespace {
// Which pictures exist (and the size each was first asked for) is shared by every thread;
// the Sprite objects are each thread's own, so that games running side by side on several
// threads (the simulator) never share a reference count.
std::mutex mu;
struct Size {
    int width, height;
};
std::map<std::string, Size>& Sizes() {
    static std::map<std::string, Size> s;
    return s;
}
std::set<std::string>& Resources() {
    static std::set<std::string> r;
    return r;
}
std::map<std::string, SpriteRef>& ThreadSprites() {
    thread_local std::map<std::string, SpriteRef> s;
    return s;
}
// The size a path was first asked for (recorded now when it is new). Call with mu held.
Size SizeLocked(const std::string& path, int w, int h) { return Sizes().emplace(path, Size{w, h}).first->second; }
SpriteRef Make(const std::string& path, Size size) {
    SpriteRef& slot = ThreadSprites()[path];
    if (!slot) slot = std::make_shared<Sprite>(Sprite{path, size.width, size.height});
    return slot;
}
}  // namespace

SpriteRef GetSprite(const std::string& path, int width, int height) {
    auto& mine = ThreadSprites();
    if (auto it = mine.find(path); it != mine.end()) return it->second;
    Size size;
    {
        std::lock_guard lock(mu);
        size = SizeLocked(path, width, height);
    }
    return Make(path, size);
}

void RegisterResource(const std::string& path, int width, int height) {
    Size size;
    {
        std::lock_guard lock(mu);
        Resources().insert(path);
        size = SizeLocked(path, width, height);
    }
    Make(path, size);
}

std::vector<SpriteRef> LoadAll(const std::string& folder) {
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::vector<std::pair<std::string, Size>> found;
    {
        std::lock_guard lock(mu);
        for (auto it = Resources().lower_bound(prefix); it != Resources().end() && it->starts_with(prefix); ++it) {
            // Only the folder's own pictures, not those of sub-folders.
            if (it->find('/', prefix.size()) != std::string::npos) continue;
            found.emplace_back(*it, SizeLocked(*it, 128, 128));
        }
    }
    std::vector<SpriteRef> out;
    for (auto& [path, size] : found) out.push_back(Make(path, size));
    return out;
}

std::vector<std::string> KnownSpritePaths() {
    std::lock_guard lock(mu);
    std::vector<std::string> out;
    for (auto& [path, size] : Sizes()) out.push_back(path);
    return out;
}

}  // namespace platform
