// slots: the slot-machine game in a window. `slots --help` lists the options.
#include <cstdio>

#include "app/desktop/app.h"

int main(int argc, char** argv) {
    int status = 0;
    auto options = slots::desktop::ParseOptions(argc, argv, &status);
    if (!options) return status;
    // The benchmark plays a machine unless told otherwise.
    if (options->benchFrames > 0 && options->scene.empty()) options->scene = "Game";
    slots::desktop::App app(*options);
    std::string error;
    if (!app.Open(&error) || !app.StartFirstScene(&error)) {
        std::fprintf(stderr, "slots: %s\n", error.c_str());
        return 1;
    }
    if (options->benchFrames > 0) {
        const auto r = app.Bench(options->benchFrames);
        std::printf("frames %d at 1280x720 (software renderer): median %.2f ms, 99th percentile %.2f ms, "
                    "slowest %.2f ms; %d spins; peak memory %.1f MB\n",
                    r.frames, r.medianMs, r.p99Ms, r.maxMs, r.spins, static_cast<double>(r.peakKb) / 1024.0);
        return 0;
    }
    return app.Run();
}
