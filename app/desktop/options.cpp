/*
 * Builds the game's Options from two environment variables and the command line, in that order, so
 * an option typed by the player replaces the variable's value. CLI11 checks single values while it
 * parses; the server address and the window size are checked by hand afterwards. Those checks
 * throw CLI11's own error type, so a bad address, a bad size, an unknown option and --help all
 * leave through one handler that prints and sets the exit status.
 */
#include "app/desktop/options.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "platform/http.h"

namespace slots::desktop {

std::optional<Options> ParseOptions(int argc, char** argv, int* exitCode) {
    Options o;
    // A variable that is set but empty counts as unset. CLI11 leaves a bound field alone when its
    // option is absent, so these values last unless --font or --assets is given.
    if (const char* f = std::getenv("SLOTS_FONT"); f && *f) o.font = f;
    if (const char* a = std::getenv("SLOTS_ASSET_DIR"); a && *a) o.assets = a;
    CLI::App app{"slots: the slot-machine game in a window."};
    app.add_option("--server", o.server, "base URL of the game server (default: one started on 127.0.0.1)");
    app.add_option("--avatar", o.avatar, "picture file the gallery picker hands over when the game asks for one")
        ->check(CLI::ExistingFile);
    app.add_option("--font", o.font, "TrueType font for every label (default: DejaVu Sans through fontconfig)");
    app.add_option("--assets", o.assets, "folder of the generated pictures and sounds");
    app.add_option("--scene", o.scene, "scene to start in (default: the lobby)");
    app.add_option("--bench-frames", o.benchFrames,
                   "play the heavy scenes N frames each, print frame times, allocations and peak memory, exit")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--renderer", o.renderer,
                   "software: our own drawing into the window; accelerated: an SDL renderer on the GPU "
                   "(default: accelerated where a GPU driver is present, else software)")
        ->check(CLI::IsMember({"software", "accelerated"}));
    app.add_flag("--vsync", o.vsync, "wait for the display's refresh before showing a frame (accelerated renderer)");
    app.add_flag("--mute", o.mute, "no sound");
    app.add_flag("--offline", o.offline, "no game server: ranking and jackpot requests fail");
    // Kept as text until parsing is done; when it stays empty the sizes in Options keep their
    // defaults.
    std::string window;
    app.add_option("--window", window, "first window size, WIDTHxHEIGHT (default 1280x720)");
    app.add_option("--seed", o.seed, "seed of the game's random draws (default: from the clock)");
    try {
        app.parse(argc, argv);
        // The game talks to a server elsewhere only over TLS.
        if (!o.server.empty() && !o.server.starts_with("https://") &&
            !(o.server.starts_with("http://") && platform::IsLoopbackUrl(o.server)))
            throw CLI::ValidationError("--server", "wants an https:// address (plain http:// only on this machine)");
        if (!window.empty()) {
            const auto x = window.find('x');
            std::size_t used = 0;
            if (x == std::string::npos) throw CLI::ValidationError("--window", "wants WIDTHxHEIGHT");
            // For "1600x900" x is 4 and stoi reads 4 characters. For "16a0x900" it stops after 2,
            // and the comparison of used with x below refuses the size.
            o.windowWidth = std::stoi(window.substr(0, x), &used);
            o.windowHeight = std::stoi(window.substr(x + 1));
            if (used != x || o.windowWidth < 160 || o.windowHeight < 90 || o.windowWidth > 16384 || o.windowHeight > 16384)
                throw CLI::ValidationError("--window", "wants WIDTHxHEIGHT of at least 160x90");
        }
    } catch (const CLI::ParseError& e) {
        // Help prints and succeeds; any mistake in the command line is status 2.
        *exitCode = app.exit(e) == 0 ? 0 : 2;
        return std::nullopt;
    } catch (const std::exception&) {
        // std::stoi throws a standard exception, not a CLI11 one, for a missing number ("x900") or
        // one too large for int, so it needs this second handler, placed after the more specific
        // one.
        std::cerr << "slots: --window wants WIDTHxHEIGHT, for example 1600x900\n";
        *exitCode = 2;
        return std::nullopt;
    }
    return o;
}

}  // namespace slots::desktop
