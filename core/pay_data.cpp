/*
 * Gives each symbol kind its name as text; a value outside the listed cases comes back as
 * "Normal".
 */
#include "core/pay_data.h"

namespace slots {

const char* ToString(SymbolKind style) {
    switch (style) {
        case SymbolKind::Normal: return "Normal";
        case SymbolKind::Scatter: return "Scatter";
        case SymbolKind::Wild: return "Wild";
        case SymbolKind::Bonus: return "Bonus";
        case SymbolKind::Other: return "Other";
    }
    return "Normal";
}

}  // namespace slots
