/*
 * Copies the kind and pays of each symbol record, in list order, into the table the rules compute
 * with, and finds feature screens by scanning the pages.
 */
#include "core/pay_table.h"

namespace slots {

rules::SymbolTable SymbolTableOf(const std::vector<SettingPay>& settingPays) {
    std::vector<rules::Symbol> symbols;
    symbols.reserve(settingPays.size());
    for (const SettingPay& s : settingPays) symbols.push_back({s.kind, s.pays});
    return rules::SymbolTable(std::move(symbols));
}

platform::GameObject* PayTable::FeatureScreen(SymbolKind kind) const {
    for (auto& b : settingBonus)
        if (b.kind == kind && b.bonusObj) return b.bonusObj;
    return nullptr;
}

}  // namespace slots
