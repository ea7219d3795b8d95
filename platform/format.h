#pragma once
// Number texts as the game shows them.
#include <string>

namespace platform {

// "#,##0": rounded to a whole number (halves away from zero), grouped by thousands with the
// group separator of the user's locale ("," when the locale sets none).
std::string FormatMoney(double value);
// Overrides the separator (tests, or a front-end that knows better); "" restores the locale's.
void SetGroupSeparator(const std::string& sep);
const std::string& GroupSeparator();

// General decimal text of a double with up to 15 significant digits ("6000000", "0.5").
std::string FormatGeneral(double value);
// Parses a whole decimal number text; false when it is not one.
bool ParseDouble(const std::string& text, double& out);

}  // namespace platform
