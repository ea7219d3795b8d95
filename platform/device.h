#pragma once
// Facts about this installation: its unique identifier.
#include <string>

namespace platform {

class DeviceService {
public:
    // This installation's identifier: 32 random hex digits, made on first use. With a
    // directory set it is kept there (file "device-id") and read back on later starts.
    const std::string& Identifier();
    // Keeps the identifier in `dir` (the user's data directory on the desktop). A file there
    // that does not hold a well-formed identifier is replaced by a new one.
    void UseDirectory(std::string dir);
    // A fixed identifier (tests and QA runs), used as it is.
    void SetIdentifier(std::string id) { id_ = std::move(id); }

    // 32 random hex digits from the system's entropy (not the game's seeded draws).
    static std::string MakeIdentifier();
    // Letters, digits, '-' and '_', 1 to 64 of them: safe in a URL path and as a file name.
    static bool IsWellFormed(const std::string& id);

private:
    std::string dir_;
    std::string id_;
};

}  // namespace platform
