#pragma once
// Where the game's font is on this machine.
#include <string>

namespace slots::desktop {

// The font file: `preferred` when set, else fontconfig's match for DejaVu Sans, else a file of
// the DejaVu package; "" when none is found.
std::string FindFontFile(const std::string& preferred = "");

}  // namespace slots::desktop
