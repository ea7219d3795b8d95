#pragma once
// Keys pressed since the last frame, as the frame's Update sees them.
#include <set>
#include <string>

namespace platform {

class InputState {
public:
    // True during the first frame after the key went down ("Escape", "Space", "BackQuote", ...).
    bool GetKeyDown(const std::string& key) const { return down_.count(key) > 0; }
    bool GetKey(const std::string& key) const { return held_.count(key) > 0; }
    void PressKey(const std::string& key) { pressed_.insert(key); held_.insert(key); }
    void ReleaseKey(const std::string& key) { held_.erase(key); }

    // Frame loop: what was pressed becomes this frame's key-downs.
    void BeginFrame() { down_.swap(pressed_); pressed_.clear(); }

private:
    std::set<std::string> pressed_, down_, held_;
};

}  // namespace platform
