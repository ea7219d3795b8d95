/*
 * Turns a chosen file into a picture copy that the service owns, and tells the subscribers about
 * it. Choose drives the path: ReadFile, DecodePicture, optional crop, EncodePng, WriteCopy, then
 * the handlers. An empty string or optional stands for failure at each step and ends the run
 * before anything is reported. PickImage only sets the crop and waiting flags that Choose uses and
 * clears.
 */
#include "platform/picker.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

constexpr std::uintmax_t kMaxPickedBytes = 64u << 20;

std::string ReadFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing file or one above 64 MiB gives "", which DecodePicture refuses because it matches
    // neither signature.
    if (ec || size > kMaxPickedBytes) return {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return {};
    return bytes;
}

// A new file of our own in `dir` holding `bytes`; "" on failure.
std::string WriteCopy(const std::string& dir, const std::string& bytes) {
    std::error_code ec;
    const std::filesystem::path base = dir.empty() ? std::filesystem::temp_directory_path(ec) : std::filesystem::path(dir);
    if (ec) return {};
    std::string pattern = (base / "slots-picked-XXXXXX.png").string();
    // mkstemps replaces the six X's in place, so pattern then holds the real path; 4 is the length
    // of ".png".
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) return {};
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!ok) {
        std::remove(pattern.c_str());
        return {};
    }
    return pattern;
}

}  // namespace

PickerService::~PickerService() {
    if (!lastFile_.empty()) std::remove(lastFile_.c_str());
}

int PickerService::Subscribe(SelectHandler onSelect, LoadHandler onLoad) {
    subs_.push_back({nextId_, std::move(onSelect), std::move(onLoad)});
    return nextId_++;
}

void PickerService::Unsubscribe(int id) {
    std::erase_if(subs_, [id](const Sub& s) { return s.id == id; });
}

void PickerService::PickImage(bool crop, float) {
    crop_ = crop;
    waiting_ = true;
}

bool PickerService::Choose(const std::string& path) {
    waiting_ = false;
    std::optional<Picture> picture = DecodePicture(ReadFile(path));
    if (!picture) return false;
    if (crop_) picture = CropCenterSquare(*picture);
    const std::string copy = WriteCopy(cacheDir, EncodePng(*picture));
    if (copy.empty()) return false;
    // The previous copy goes only once the new one is written, so a failed choice leaves lastFile_
    // pointing at an existing copy.
    if (!lastFile_.empty()) std::remove(lastFile_.c_str());
    lastFile_ = copy;
    auto shared = std::make_shared<const Picture>(std::move(*picture));
    // A handler may subscribe or unsubscribe: walk a copy.
    const auto subs = subs_;
    for (auto& s : subs)
        if (s.onSelect) s.onSelect(copy, 0);
    for (auto& s : subs)
        if (s.onLoad) s.onLoad(copy, shared, 0);
    return true;
}

}  // namespace platform
