/*
 * Builds the two name-to-recipe tables on first use by passing an empty map through each family's
 * Add function, and reads typed settings from a recipe's JSON with a fallback.
 */
#include "recipes.h"

namespace assetgen {

// The language runs a local static's initialiser once even when several threads arrive together.
const std::map<std::string, PictureRecipe>& PictureRecipes() {
    static const std::map<std::string, PictureRecipe> table = [] {
        std::map<std::string, PictureRecipe> t;
        AddUiRecipes(t);
        AddGameRecipes(t);
        AddCardRecipes(t);
        AddAvatarRecipes(t);
        AddWheelRecipes(t);
        AddCharacterRecipes(t);
        AddSceneryRecipes(t);
        return t;
    }();
    return table;
}

const std::map<std::string, SoundRecipe>& SoundRecipes() {
    static const std::map<std::string, SoundRecipe> table = [] {
        std::map<std::string, SoundRecipe> t;
        AddEffectSounds(t);
        AddMusicSounds(t);
        return t;
    }();
    return table;
}

// A value of the wrong type counts as missing, and find() on null params gives end(), so both
// return the fallback.
std::string Param(const nlohmann::json& p, const char* key, const std::string& fallback) {
    auto it = p.find(key);
    return it != p.end() && it->is_string() ? it->get<std::string>() : fallback;
}

double Param(const nlohmann::json& p, const char* key, double fallback) {
    auto it = p.find(key);
    return it != p.end() && it->is_number() ? it->get<double>() : fallback;
}

Rgba ColourParam(const nlohmann::json& p, const char* key, Rgba fallback) {
    auto it = p.find(key);
    return it != p.end() && it->is_string() ? Hex(it->get<std::string>()) : fallback;
}

}  // namespace assetgen
