// The settings-store file: whatever bytes lie on disk (in the file and in its last good copy),
// loading never crashes, loads exactly what the parser accepts (the file, else the copy, else
// nothing, and says which), and the format's promises hold: a file of the current version that
// parses is in its one canonical spelling, and any values survive a write and a read.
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
    using Kind = platform::SettingsStore::Recovery::Kind;
    // The bytes up to the first NUL are the file, the rest (if any) its last good copy.
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = all.find('\0');
    const std::string text = all.substr(0, cut);
    const bool haveCopy = cut != std::string::npos;
    const std::string copyText = haveCopy ? all.substr(cut + 1) : std::string();

    const auto parsed = FileSettingsStore::Parse(text);
    if (parsed && parsed->version == FileSettingsStore::kVersion)
        fuzz::Require(FileSettingsStore::Serialize(parsed->values, parsed->savedAt) == text, "a file that parses is canonical");
    const auto parsedCopy = haveCopy ? FileSettingsStore::Parse(copyText) : std::nullopt;

    // The same bytes on disk: the store holds what Parse accepted, from the file or the copy.
    std::filesystem::remove(path + ".last");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    if (haveCopy) std::ofstream(path + ".last", std::ios::binary | std::ios::trunc) << copyText;
    {
        FileSettingsStore store(path);
        const Values expected = parsed ? parsed->values : parsedCopy ? parsedCopy->values : Values{};
        fuzz::Require(store.All() == expected, "the store loads exactly what parses");
        const Kind kind = parsed ? Kind::None : parsedCopy ? Kind::Restored : Kind::Lost;
        fuzz::Require(store.recovery().kind == kind, "the store says where its state came from");
        fuzz::Require(store.Flush(), "a flush over any file works");
    }
    // A restored state is written back at once; with nothing to restore, nothing is written
    // (and nothing destroyed) until the game changes something.
    const Kind again = FileSettingsStore(path).recovery().kind;
    fuzz::Require(again == (parsed || parsedCopy ? Kind::None : Kind::Lost),
                  "after a flush the file reads, unless there was nothing to write");
    std::filesystem::remove_all(path + ".damaged");

    // Values from the bytes survive Serialize and Parse, and a flush and a reload.
    const Values values = ValuesFrom(data, size);
    const std::string written = FileSettingsStore::Serialize(values, 1);
    const auto back = FileSettingsStore::Parse(written);
    fuzz::Require(back && back->values == values && back->savedAt == 1, "any values read back as written");
    {
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".last");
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
