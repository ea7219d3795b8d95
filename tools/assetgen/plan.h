#pragma once
// What to generate: every picture and sound that the content and the catalogue name, each with
// the recipe that makes it.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "recipes.h"

namespace assetgen {

struct PictureJob {
    PictureSpec spec;
    const PictureRecipe* recipe = nullptr;
};

struct SoundJob {
    SoundSpec spec;
    bool loop = false;
    const SoundRecipe* recipe = nullptr;
};

struct Plan {
    std::vector<PictureJob> pictures;
    std::vector<SoundJob> sounds;
    std::vector<std::string> warnings;  // things generated with a fallback look
};

// Reads content/machines/*.json under `contentDir`, the game's card list and the catalogue.
// Throws std::runtime_error naming the file and entry when something is wrong.
Plan MakePlan(const std::string& contentDir, const nlohmann::json& catalogue);

}  // namespace assetgen
