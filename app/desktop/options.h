#pragma once
// The desktop game's command line.
#include <cstdint>
#include <optional>
#include <string>

namespace slots::desktop {

struct Options {
    std::string server;      // --server URL: the game server to use instead of the embedded one
    std::string avatar;      // --avatar FILE: the picture the gallery picker hands over
    std::string font;        // --font FILE (or $SLOTS_FONT): the face of every label
    std::string assets;      // --assets DIR (or $SLOTS_ASSET_DIR): the generated pictures and sounds
    std::string scene;       // --scene NAME: start there instead of the lobby
    int benchFrames = 0;     // --bench-frames N: play the heavy scenes N frames each, print, exit
    std::string renderer;    // --renderer software|accelerated ("": a GPU's when there is one)
    bool vsync = false;      // --vsync: wait for the display's refresh (accelerated only)
    bool mute = false;       // --mute
    bool offline = false;    // --offline: no embedded server, no network
    int windowWidth = 1280;  // --window WxH: the window's first size
    int windowHeight = 720;
    std::uint64_t seed = 0;  // --seed N (0: from the clock)
};

// Parses argv. On --help or an error it returns nullopt and sets *exitCode (0 for help) after
// printing the help or the error.
std::optional<Options> ParseOptions(int argc, char** argv, int* exitCode);

}  // namespace slots::desktop
