#include "core/pay_data.h"

namespace slots {

const char* ToString(TyleStyle style) {
    switch (style) {
        case TyleStyle::Normal: return "Normal";
        case TyleStyle::Scatter: return "Scatter";
        case TyleStyle::Wild: return "Wild";
        case TyleStyle::Bonus: return "Bonus";
        case TyleStyle::Other: return "Other";
    }
    return "Normal";
}

}  // namespace slots
