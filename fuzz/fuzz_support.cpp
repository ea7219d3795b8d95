/*
 * Stops the process on a failed check, and makes sample pictures by drawing a gradient and
 * encoding it, for seeds that are written into a corpus folder before fuzzing starts.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/picture.h"

namespace fuzz {

void Require(bool ok, std::string_view what) {
    if (ok) return;
    // A string_view need not end in a NUL, so its length goes along as the precision, which printf
    // takes as an int.
    std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

void WriteGeneratedSeeds(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& seeds) {
    namespace fs = std::filesystem;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options start with a dash. The first other argument decides alone, so later folders get
        // no seeds.
        if (arg.empty() || arg[0] == '-') continue;
        std::error_code ec;
        if (!fs::is_directory(arg, ec)) return;  // a single input to replay
        for (const auto& [name, bytes] : seeds) {
            const fs::path file = fs::path(arg) / name;
            if (fs::exists(file, ec)) continue;
            std::ofstream(file, std::ios::binary) << bytes;
        }
        return;
    }
}

namespace {
platform::Picture Gradient(int width, int height) {
    platform::Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = p.At(x, y);
            // Dividing by the width keeps the value below 255: at width 24 the last column gets 23
            // * 255 / 24 = 244.
            px[0] = static_cast<std::uint8_t>(x * 255 / width);
            px[1] = static_cast<std::uint8_t>(y * 255 / height);
            px[2] = static_cast<std::uint8_t>((x + y) % 256);
            px[3] = 255;
        }
    return p;
}
}  // namespace

std::string SampleJpeg(int width, int height, int quality) { return platform::EncodeJpeg(Gradient(width, height), quality); }

std::string SamplePng(int width, int height) { return platform::EncodePng(Gradient(width, height)); }

}  // namespace fuzz
