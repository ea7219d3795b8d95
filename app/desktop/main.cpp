// slots: the slot-machine game in a window. `slots --help` lists the options.
#include <cstdio>

#include <iostream>

#include "app/desktop/app.h"
#include "app/desktop/bench.h"

int main(int argc, char** argv) {
    int status = 0;
    auto options = slots::desktop::ParseOptions(argc, argv, &status);
    if (!options) return status;
    // The benchmark plays the same frames every run: a fixed seed unless told otherwise.
    if (options->benchFrames > 0 && options->seed == 0) options->seed = 1;
    slots::desktop::App app(*options);
    std::string error;
    if (!app.Open(&error)) {
        std::fprintf(stderr, "slots: %s\n", error.c_str());
        return 1;
    }
    // The engine's records of sounds, triggers and requests are for tests to read: in play,
    // hours of them would only fill memory.
    app.engine().recording = false;
    if (!app.StartFirstScene(&error)) {
        std::fprintf(stderr, "slots: %s\n", error.c_str());
        return 1;
    }
    if (options->benchFrames > 0) {
        const auto report = slots::desktop::RunBench(app, options->benchFrames, &std::cerr);
        std::fputs(slots::desktop::FormatReport(report).c_str(), stdout);
        return report.error.empty() ? 0 : 1;
    }
    return app.Run();
}
