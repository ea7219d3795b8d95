#pragma once
// The generated pictures and sounds, as the asset generator's manifest lists them: every picture
// by resource path with its size, every sound clip by name with its length. Loading a manifest
// registers its pictures as resources, so folders of frames load by path as they do in a game.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct AssetPicture {
    std::string path;  // resource path, without extension
    int width = 0;
    int height = 0;
};

struct AssetClip {
    std::string name;
    float length = 0;  // seconds
    bool loop = false;  // made to loop seamlessly (music)
};

struct AssetManifest {
    std::string folder;  // the folder that holds the manifest and the files
    std::vector<AssetPicture> pictures;
    std::vector<AssetClip> clips;

    // nullptr when the manifest has no such picture or clip.
    const AssetPicture* FindPicture(const std::string& path) const;
    const AssetClip* FindClip(const std::string& name) const;
    // Where the files are: folder/path.png and folder/sounds/name.wav.
    std::string PictureFile(const std::string& path) const;
    std::string SoundFile(const std::string& name) const;
};

// Reads a manifest file; nullopt, with the reason (and line) in *error, when the file cannot be
// read or a line is not a picture or sound entry.
std::optional<AssetManifest> ReadAssetManifest(const std::string& manifestPath, std::string* error = nullptr);

// Reads a manifest and registers every picture with RegisterResource (with its size) and every
// clip with its length (see AssetClipLength). Nothing is registered when reading fails.
std::optional<AssetManifest> LoadAssetManifest(const std::string& manifestPath, std::string* error = nullptr);

// The length of a clip from the last loaded manifests; nullopt for a clip none of them listed.
std::optional<float> AssetClipLength(const std::string& name);

}  // namespace platform
