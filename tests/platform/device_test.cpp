// The device identifier: made once, kept in the data directory, safe in paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/device.h"

using namespace platform;

namespace {

// Checks that device identifiers are random, survive a restart through a file, and are replaced
// when that file holds something unusable. Generated ones must have exactly 32 lowercase hex
// digits, while the well-formedness rule tested last also admits other lengths and characters.
bool IsHex32(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(Device, IdentifiersAre32RandomHexDigits) {
    const std::string a = DeviceService::MakeIdentifier();
    const std::string b = DeviceService::MakeIdentifier();
    EXPECT_TRUE(IsHex32(a)) << a;
    EXPECT_TRUE(IsHex32(b)) << b;
    EXPECT_NE(a, b);
    DeviceService d;
    EXPECT_EQ(d.Identifier(), d.Identifier()) << "stable within a run";
}

TEST(Device, TheIdentifierIsKeptInTheDataDirectoryAndADamagedOneReplaced) {
    // The process id keeps parallel runs apart. Neither directory level is created here, so the
    // service has to create them before it can keep the identifier.
    const auto dir = std::filesystem::temp_directory_path() / ("slots-device-" + std::to_string(::getpid())) / "data";
    std::string first;
    {
        DeviceService d;
        d.UseDirectory(dir.string());
        first = d.Identifier();
        EXPECT_TRUE(IsHex32(first));
    }
    {
        DeviceService again;
        again.UseDirectory(dir.string());
        EXPECT_EQ(again.Identifier(), first) << "a later start reads it back";
    }
    for (const char* damaged : {"../../etc/passwd", "", "a b"}) {
        // The temporary stream closes at the end of this statement, so the damaged text is in the
        // file before the service reads it.
        std::ofstream(dir / "device-id") << damaged;
        DeviceService d;
        d.UseDirectory(dir.string());
        EXPECT_TRUE(IsHex32(d.Identifier())) << damaged;
        EXPECT_NE(d.Identifier(), first);
        std::ifstream in(dir / "device-id");
        std::string stored;
        in >> stored;
        EXPECT_EQ(stored, d.Identifier()) << "the new one is kept";
    }
    std::filesystem::remove_all(dir.parent_path());
}

TEST(Device, WellFormedIdentifiers) {
    // 64 characters is the longest length accepted here and 65 the first refused.
    const std::pair<std::string, bool> cases[] = {{"abc-DEF_09", true}, {std::string(64, 'a'), true},
                                                  {std::string(65, 'a'), false}, {"", false},
                                                  {"../x", false}, {"a/b", false}, {"a.b", false}, {"ü", false}};
    for (auto& [id, ok] : cases) EXPECT_EQ(DeviceService::IsWellFormed(id), ok) << id;
}

}  // namespace
