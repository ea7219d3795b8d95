#pragma once
// A machine's symbol records, rule pages and feature pages, and the symbol index lookup.
#include <string>
#include <vector>

#include "core/pay_data.h"
#include "platform/object.h"
#include "rules/symbols.h"
#include "platform/sound.h"
#include "platform/sprite.h"

namespace slots {

// One symbol; its position in the list is its index everywhere.
struct SettingPay {
    std::string name;               // the symbol's name in the content (for dumps and logs)
    platform::SpriteRef sprite;     // picture on the reels and in the pay table
    SymbolKind kind = SymbolKind::Normal;
    std::string gifPath;            // frame sequence played in a marked cell's choice frame
    platform::GameObject* fxSquare = nullptr;  // optional effect template made in every cell of this symbol
    platform::ClipRef soundCash;    // optional; for the first record of a kind also its feature sound
    std::vector<int> pays;       // entry n-1: line bets paid for n in a row; <= 0 does not pay
};

// One page of rules text.
struct SettingRule {
    platform::SpriteRef sprite;
    std::string description;
};

// One feature page, binding a symbol kind to the screen of its feature.
struct SettingBonus {
    SymbolKind kind = SymbolKind::Normal;
    std::string description;
    platform::GameObject* bonusObj = nullptr;  // optional
};

// The symbols as the rules see them: kinds and pays, in list order.
rules::SymbolTable SymbolTableOf(const std::vector<SettingPay>& settingPays);

class PayTable : public platform::Behaviour<PayTable> {
public:
    std::vector<SettingPay> settingPays;
    std::vector<SettingRule> settingRules;
    std::vector<SettingBonus> settingBonus;

    // Its screen: presentation/pay_table_pages.h.

    // The screen of the first feature page of this kind that has one; nullptr: no such feature.
    platform::GameObject* FeatureScreen(SymbolKind kind) const;
};

}  // namespace slots
