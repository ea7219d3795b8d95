#pragma once
// Recipes: named ways of drawing a picture or synthesising a sound, with their parameters from
// the catalogue or the machines' content. The plan (plan.h) turns names into recipe calls.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "draw.h"

namespace assetgen {

struct PictureSpec {
    std::string path;  // resource path of the picture
    int width = 0, height = 0;
    int frame = 0, frames = 1;  // position in a frame sequence
    nlohmann::json params;      // the recipe's own settings
};
using PictureRecipe = std::function<void(cairo_t*, const PictureSpec&)>;

struct SoundSpec {
    std::string name;
    double seconds = 1;
    int rate = 22050;
    nlohmann::json params;
};
// Returns mono samples in [-1, 1]; the caller fits them to the length.
using SoundRecipe = std::function<std::vector<float>(const SoundSpec&)>;

// Every recipe by name (built once; safe to read from several threads afterwards).
const std::map<std::string, PictureRecipe>& PictureRecipes();
const std::map<std::string, SoundRecipe>& SoundRecipes();

// The parts of the tables, one per source file.
void AddUiRecipes(std::map<std::string, PictureRecipe>& out);
void AddGameRecipes(std::map<std::string, PictureRecipe>& out);
void AddCardRecipes(std::map<std::string, PictureRecipe>& out);
void AddAvatarRecipes(std::map<std::string, PictureRecipe>& out);
void AddWheelRecipes(std::map<std::string, PictureRecipe>& out);
void AddCharacterRecipes(std::map<std::string, PictureRecipe>& out);
void AddSceneryRecipes(std::map<std::string, PictureRecipe>& out);
void AddEffectSounds(std::map<std::string, SoundRecipe>& out);
void AddMusicSounds(std::map<std::string, SoundRecipe>& out);

// Parameter helpers: a value of the params or a default.
std::string Param(const nlohmann::json& p, const char* key, const std::string& fallback);
double Param(const nlohmann::json& p, const char* key, double fallback);
Rgba ColourParam(const nlohmann::json& p, const char* key, Rgba fallback);

}  // namespace assetgen
