#pragma once
// Pictures by resource path ("Symbols/Game/Cherry", "Cards/Hearts7"). Headless they are names
// with a size; a front-end loads their pixels from the generated asset folder.
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Sprite {
    std::string path;  // resource path, without extension
    int width = 128;
    int height = 128;
};
using SpriteRef = std::shared_ptr<const Sprite>;

// The sprite at a resource path (one shared object per path).
SpriteRef GetSprite(const std::string& path, int width = 128, int height = 128);

// Resource folders: the pictures registered under a folder path, in name order.
void RegisterResource(const std::string& path, int width = 128, int height = 128);
std::vector<SpriteRef> LoadAll(const std::string& folder);

// Every resource path asked for so far (GetSprite or RegisterResource), in name order; for
// checking that the generated pictures cover what the scenes use.
std::vector<std::string> KnownSpritePaths();

}  // namespace platform
