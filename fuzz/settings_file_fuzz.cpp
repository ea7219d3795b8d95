// The settings-store file: whatever bytes lie on disk, loading never crashes, loads exactly what
// the parser accepts, and the format's promises hold: a file that parses is in its one canonical
// spelling, and any values survive a write and a read.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/settings.h"

namespace {

using platform::FileSettingsStore;
using Values = std::map<std::string, platform::SettingsStore::Value>;

std::string ScratchPath() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("slots-fuzz-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir, ec);
    return (dir / "settings").string();
}

// Values made from the bytes: keys and texts of any bytes, integers of any size.
Values ValuesFrom(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Values v;
    const int n = in.ConsumeIntegralInRange(0, 16);
    for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        std::string key = in.ConsumeRandomLengthString(24);
        if (in.ConsumeBool()) v[key] = in.ConsumeIntegral<std::int64_t>();
        else v[key] = in.ConsumeRandomLengthString(64);
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = ScratchPath();
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto parsed = FileSettingsStore::Parse(text);
    if (parsed) fuzz::Require(FileSettingsStore::Serialize(*parsed) == text, "a file that parses is canonical");

    // The same bytes on disk: the store holds what Parse accepted, or nothing.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    {
        FileSettingsStore store(path);
        fuzz::Require(store.All() == (parsed ? *parsed : Values{}), "the store loads exactly what parses");
    }

    // Values from the bytes survive Serialize and Parse, and a flush and a reload.
    const Values values = ValuesFrom(data, size);
    const std::string written = FileSettingsStore::Serialize(values);
    const auto back = FileSettingsStore::Parse(written);
    fuzz::Require(back && *back == values, "any values read back as written");
    {
        std::filesystem::remove(path);
        FileSettingsStore store(path);
        for (const auto& [key, value] : values) {
            if (const auto* i = std::get_if<std::int64_t>(&value)) store.SetInt(key, *i);
            else store.SetString(key, std::get<std::string>(value));
        }
        fuzz::Require(store.Flush(), "a flush to a scratch file works");
    }
    fuzz::Require(FileSettingsStore(path).All() == values, "a flushed store reloads its values");
    return 0;
}
