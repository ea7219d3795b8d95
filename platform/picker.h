#pragma once
// The gallery picker: the player chooses one picture file (on the desktop by dropping it on
// the window or with --avatar FILE; headless, a test or QA script names it). The picture is
// cropped to its centre square, kept as a PNG file of its own, and reported to every
// subscriber: first "selected" with that file's path, then "loaded" with the picture.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace platform {

class PickerService {
public:
    using SelectHandler = std::function<void(const std::string& path, int orientation)>;
    using LoadHandler =
        std::function<void(const std::string& path, std::shared_ptr<const Picture> picture, int orientation)>;

    PickerService() = default;
    ~PickerService();  // removes the cropped copy it made
    PickerService(const PickerService&) = delete;
    PickerService& operator=(const PickerService&) = delete;

    // Returns an id for Unsubscribe. Handlers run on the game's thread, inside Choose.
    int Subscribe(SelectHandler onSelect, LoadHandler onLoad);
    void Unsubscribe(int id);
    std::size_t subscribers() const { return subs_.size(); }

    // Asks the player for one picture, cropped to `cropAspect` (width / height; only 1 is
    // supported). The front-end shows that a drop is awaited while `waiting()`.
    void PickImage(bool crop, float cropAspect);
    bool waiting() const { return waiting_; }

    // The player chose `path`: read, crop, save, report. False (and nothing reported) when it
    // is not a readable JPEG or PNG picture or the copy cannot be written.
    bool Choose(const std::string& path);

    // Where cropped copies go; empty: the system's temporary directory.
    std::string cacheDir;
    // The cropped copy last reported ("" before the first).
    const std::string& lastFile() const { return lastFile_; }

private:
    struct Sub {
        int id;
        SelectHandler onSelect;
        LoadHandler onLoad;
    };
    std::vector<Sub> subs_;
    int nextId_ = 1;
    bool waiting_ = false;
    bool crop_ = true;
    std::string lastFile_;
};

}  // namespace platform
