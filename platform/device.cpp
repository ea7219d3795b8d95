/*
 * Gives the device one lasting identifier, kept in a small file. Identifier returns the cached
 * value if there is one; otherwise it reads the file, and makes and saves a new value when the
 * file is absent or damaged. With no directory set the value lives in memory only.
 */
#include "platform/device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/durable.h"

namespace platform {
namespace {

constexpr const char* kFileName = "device-id";

std::string ReadId(const std::string& path) {
    // The whole file is the identifier and a line break; anything else is damaged.
    std::ifstream in(path, std::ios::binary);
    // Longer than the 64 characters allowed plus the line break, so an overlong file is seen as
    // such and rejected, not cut to a valid length.
    std::string id(128, '\0');
    in.read(id.data(), static_cast<std::streamsize>(id.size()));
    id.resize(static_cast<std::size_t>(in.gcount()));
    if (!id.empty() && id.back() == '\n') id.pop_back();
    return DeviceService::IsWellFormed(id) ? id : std::string();
}

// Writes beside the file, syncs and renames over it, so a kill never leaves a torn identifier.
bool WriteId(const std::string& path, const std::string& id) {
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = id + "\n";
    // The data is synced before the rename; otherwise a crash could leave the final name on a file
    // whose contents never reached the disk.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string DeviceService::MakeIdentifier() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device rd;
    std::string id;
    while (id.size() < 32) {
        std::uint32_t v = rd();
        // Takes four bits at a time from the low end, so 0x1f gives "f1000000"; four draws fill
        // the 32 digits.
        for (int i = 0; i < 8 && id.size() < 32; ++i, v >>= 4) id += kHex[v & 15];
    }
    return id;
}

bool DeviceService::IsWellFormed(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

void DeviceService::UseDirectory(std::string dir) {
    dir_ = std::move(dir);
    // Forgets the cached value, so the next Identifier call looks in the new directory.
    id_.clear();
}

const std::string& DeviceService::Identifier() {
    if (!id_.empty()) return id_;
    if (dir_.empty()) {
        id_ = MakeIdentifier();
        return id_;
    }
    const std::string path = (std::filesystem::path(dir_) / kFileName).string();
    id_ = ReadId(path);
    std::error_code ec;
    // The error code is not checked here: if the directory cannot be made, WriteId fails and the
    // message below reports it.
    if (id_.empty()) std::filesystem::create_directories(dir_, ec);
    if (id_.empty()) {
        id_ = MakeIdentifier();
        // Unsaved, it still serves this run; the next start makes another.
        if (!WriteId(path, id_) || !SyncDirectory(dir_)) std::fprintf(stderr, "slots: cannot keep the device identifier in %s\n", path.c_str());
    }
    return id_;
}

}  // namespace platform
