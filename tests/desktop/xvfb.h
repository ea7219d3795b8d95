#pragma once
// A private X display for window tests: one Xvfb per test process, on a display number it
// picks itself, stopped when the process ends.
#include <string>

namespace slots::desktop::test {

// The Xvfb program on PATH, or "" when it is not installed.
std::string FindXvfb();
// Starts the process's Xvfb (once) and points DISPLAY at it; false with the reason.
bool UseVirtualDisplay(std::string* why);

}  // namespace slots::desktop::test
