/*
 * Reads the asset manifest line by line into plain lists, then registers what they hold. Reading
 * and registering are separate steps: LoadAssetManifest starts to register only after
 * ReadAssetManifest has accepted the whole file, so a bad last line leaves nothing half
 * registered. Clip lengths also go into one process-wide map under a mutex, which AssetClipLength
 * reads later.
 */
#include "platform/assets.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/sound.h"
#include "platform/sprite.h"

namespace platform {

namespace {
std::mutex clipMu;
// Callers hold clipMu while they use the returned map; the lock is not taken here.
std::map<std::string, float>& ClipLengths() {
    static std::map<std::string, float> lengths;
    return lengths;
}

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// One manifest line into the manifest; false when it is neither a picture nor a sound entry.
bool ParseLine(const std::string& line, AssetManifest& m) {
    std::istringstream words(line);
    std::string kind, name, rest;
    words >> kind >> name;
    if (name.empty()) return false;
    if (kind == "picture") {
        AssetPicture p{name, 0, 0};
        // The last read has to fail: a further word after the height rejects the line. "picture
        // ui/coin 64 32" gives a picture 64 wide and 32 high.
        if (!(words >> p.width >> p.height) || p.width <= 0 || p.height <= 0 || (words >> rest)) return false;
        m.pictures.push_back(std::move(p));
        return true;
    }
    if (kind == "sound") {
        AssetClip c{name, 0, false};
        if (!(words >> c.length) || !(c.length > 0)) return false;
        // The one optional word is "loop", with nothing after it: "sound theme 12.5 loop" gives a
        // looping clip of 12.5 seconds.
        if (words >> rest) {
            if (rest != "loop" || (words >> rest)) return false;
            c.loop = true;
        }
        m.clips.push_back(std::move(c));
        return true;
    }
    return false;
}
}  // namespace

const AssetPicture* AssetManifest::FindPicture(const std::string& path) const {
    for (auto& p : pictures)
        if (p.path == path) return &p;
    return nullptr;
}

const AssetClip* AssetManifest::FindClip(const std::string& name) const {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

std::string AssetManifest::PictureFile(const std::string& path) const { return folder + "/" + path + ".png"; }

std::string AssetManifest::SoundFile(const std::string& name) const { return folder + "/sounds/" + name + ".wav"; }

std::optional<AssetManifest> ReadAssetManifest(const std::string& manifestPath, std::string* error) {
    std::ifstream in(manifestPath);
    if (!in) {
        Fail(error, manifestPath + ": cannot be read");
        return std::nullopt;
    }
    AssetManifest m;
    // The folder beside the manifest ("." for a bare file name), made as a path: assigning a
    // literal to the string here makes GCC 12 at -O3 see an overlapping copy that is not there.
    std::filesystem::path folder = std::filesystem::path(manifestPath).parent_path();
    // With an empty folder, PictureFile would build "/name.png", a path at the root of the file
    // system.
    if (folder.empty()) folder = ".";
    m.folder = folder.string();
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // With Windows line ends a blank line arrives as a lone '\r'; it would not count as empty
        // and would fail the whole read.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (!ParseLine(line, m)) {
            Fail(error, manifestPath + ":" + std::to_string(number) + ": not a picture or sound entry: " + line);
            return std::nullopt;
        }
    }
    return m;
}

std::optional<AssetManifest> LoadAssetManifest(const std::string& manifestPath, std::string* error) {
    std::optional<AssetManifest> m = ReadAssetManifest(manifestPath, error);
    if (!m) return m;
    for (auto& p : m->pictures) RegisterResource(p.path, p.width, p.height);
    std::lock_guard lock(clipMu);
    for (auto& c : m->clips) {
        // A clip listed again by a later manifest overwrites the earlier length here.
        ClipLengths()[c.name] = c.length;
        GetClip(c.name, c.length);
    }
    return m;
}

std::optional<float> AssetClipLength(const std::string& name) {
    std::lock_guard lock(clipMu);
    auto it = ClipLengths().find(name);
    if (it == ClipLengths().end()) return std::nullopt;
    return it->second;
}

}  // namespace platform
