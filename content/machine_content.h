#pragma once
// A machine's content as its data file describes it, validated on load.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/pay_data.h"

namespace slots::content {

// Content that the game cannot run on; the message names the file and the field.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SymbolDef {
    std::string name;
    SymbolKind kind = SymbolKind::Normal;
    std::vector<int> pays;   // five entries: line bets for 1 to 5 in a row
    std::string sprite;      // picture path
    std::string animation;   // frame-sequence folder shown while the symbol is marked
    std::string sound;       // optional cash sound
    float soundLength = 1.0f;
    std::string effect;      // optional effect template name
};

struct RuleDef {
    std::string picture;
    std::string text;
};

struct FeatureDef {
    SymbolKind kind = SymbolKind::Normal;
    std::string text;
    std::string screen;  // name of the feature screen in the machine scene; empty: none
};

struct WheelRewardDef {
    std::string name;
    double reward = 0;
};

// The machine's return to player and hit frequency as the simulator measured them (in percent),
// and the run that measured them; the pay table shows them to the player.
struct FairInformationDef {
    double returnToPlayer = 0;
    double hitFrequency = 0;
    std::int64_t measuredSpins = 0;
    std::int64_t measuredSeed = 0;
};

struct MachineDef {
    std::string file;     // for messages
    std::string scene;    // "Game", "Game2", "Game3"
    std::string gameID;
    std::string theme;
    int betIndex = 0;
    bool isAuto = false;
    std::string bonusGame;  // "wheel" or "chests"
    std::vector<SymbolDef> symbols;
    std::vector<RuleDef> rules;
    std::vector<FeatureDef> features;
    std::vector<WheelRewardDef> wheelRewards;
    std::vector<std::string> backgrounds;
    std::map<std::string, std::string> sounds;  // role -> clip name
    std::vector<std::string> scatterSounds;
    FairInformationDef fair;
};

// Reads and validates a machine file; throws ContentError.
MachineDef LoadMachineFile(const std::string& path);
MachineDef ParseMachine(std::string_view text, const std::string& file);

// The folder that holds the content (SLOTS_CONTENT_DIR in the environment overrides it).
std::string ContentDir();

// The risk game's deck as its resource folder holds it (picture names): refused with a
// ContentError naming the folder when it holds no card face (the back alone is no deck).
void CheckCardDeck(const std::vector<std::string>& pictureNames, const std::string& folder);

}  // namespace slots::content
