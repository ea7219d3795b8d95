#pragma once
// What the settings-writer helper stores for its n-th write, shared with the test that kills it.
#include <cstdint>
#include <string>

namespace test_helpers {

// The helper keeps the balance "mm" as the decimal text of n and, beside it, this longer text
// (several kilobytes, with bytes that need escaping) so that a write takes a while and a reader
// can tell whether both keys come from the same flush.
inline std::string SettingsWriterTrail(std::int64_t n) {
    std::string trail;
    for (int i = 0; i < 256; ++i) trail += "write " + std::to_string(n) + "\t\\ \xc3\xa9\n";
    return trail;
}

}  // namespace test_helpers
