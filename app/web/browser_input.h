#pragma once
// The page's input, as the game sees it. The page (page.js) turns pointer, touch and keyboard
// events into calls of the exported functions below; they are queued and applied at the start
// of the next frame, so the game sees them in order and between its updates, as on the desktop:
//  - pointer events carry a position on the 1280 x 720 logical surface (the page maps the
//    letterboxed canvas); only the primary pointer counts, so a second finger neither presses
//    nor drags. A drag (a swipe between lobby pages) is a press, moves and a release;
//  - keys arrive by the engine's names ("Space", "Escape", ...): Space is the spin control
//    (held for 2 s it starts auto-spin), Escape the back key, which the browser's back button
//    or back gesture also sends.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace slots::web {

struct PointerEvent {
    enum class Kind { Press, Move, Release, Cancel };
    Kind kind = Kind::Press;
    platform::Vec2 at{};  // logical surface pixels, y down
};

class BrowserInput {
public:
    // Queues an event (called from the page, between frames).
    void Pointer(PointerEvent e) { pointer_.push_back(e); }
    void Key(std::string name, bool down) { keys_.push_back({std::move(name), down}); }

    // Applies what arrived since the last frame: keys to the engine, pointer events to the
    // pointer sink (the scene's controls under the pointer as last drawn).
    void Apply(platform::Engine& engine);
    // Lets go of everything pressed (the page lost focus, the scene changed).
    void Release();

    std::function<void(const PointerEvent&)> pointerSink;

private:
    struct KeyEvent {
        std::string name;
        bool down;
    };
    void ApplyKey(platform::Engine& engine, const KeyEvent& key);

    std::vector<PointerEvent> pointer_;
    std::vector<KeyEvent> keys_;
    platform::Ref<platform::Button> spaceButton_;
};

}  // namespace slots::web
