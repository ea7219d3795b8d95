#pragma once
// What the fuzz targets share: a check that turns a broken promise into a crash libFuzzer
// reports, seeds made at start-up (pictures cannot be written as text), and a stream that
// swallows output.
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Prints `what` and aborts when `ok` is false: libFuzzer keeps the input as a crash.
void Require(bool ok, std::string_view what);

// Writes `seeds` (name, bytes) into the first corpus folder of the command line, unless a file
// of that name is already there. Call from LLVMFuzzerInitialize; does nothing without a folder.
void WriteGeneratedSeeds(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& seeds);

// A small JPEG and PNG of the given size with a gradient in it.
std::string SampleJpeg(int width, int height, int quality = 80);
std::string SamplePng(int width, int height);

// An output stream that discards everything.
class NullStream : public std::ostream {
public:
    NullStream() : std::ostream(&buffer_) {}

private:
    struct Discard : std::streambuf {
        int overflow(int c) override { return c; }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } buffer_;
};

}  // namespace fuzz
