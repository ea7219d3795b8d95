#include "core/pay_table.h"

namespace slots {


static_assert(static_cast<int>(SymbolKind::Other) == static_cast<int>(rules::SymbolKind::Other) &&
              static_cast<int>(SymbolKind::Bonus) == static_cast<int>(rules::SymbolKind::Bonus) &&
              static_cast<int>(SymbolKind::Wild) == static_cast<int>(rules::SymbolKind::Wild) &&
              static_cast<int>(SymbolKind::Scatter) == static_cast<int>(rules::SymbolKind::Scatter));

rules::SymbolTable SymbolTableOf(const std::vector<SettingPay>& settingPays) {
    std::vector<rules::Symbol> symbols;
    symbols.reserve(settingPays.size());
    for (const SettingPay& s : settingPays) symbols.push_back({static_cast<rules::SymbolKind>(s.kind), s.pays});
    return rules::SymbolTable(std::move(symbols));
}

platform::GameObject* PayTable::FeatureScreen(SymbolKind kind) const {
    for (auto& b : settingBonus)
        if (b.kind == kind && b.bonusObj) return b.bonusObj;
    return nullptr;
}

}  // namespace slots
