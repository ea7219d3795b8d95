#pragma once
// The debug console's window, drawn from the model its last interface pass built (nothing
// while it is hidden): a title bar to drag it by, the log lines (newest at the bottom; the
// mouse wheel scrolls back), "Clear" and the "Collapse" toggle.
#include "draw/draw_list.h"
#include "draw/text.h"
#include "draw/view.h"
#include "platform/scene.h"
#include "screens/console.h"

namespace slots::draw {

class ConsoleView {
public:
    explicit ConsoleView(TextLayouts& text) : text_(text) {}

    // The scene's console, or nullptr.
    static Console* Find(const platform::Scene& scene);

    // Appends the console's window to `list` (nothing while it is hidden).
    void Draw(Console& console, DrawList& list);
    // Mouse on the window; each returns whether the console took the event.
    bool Press(platform::Vec2 at, Console& console);
    bool Move(platform::Vec2 at, Console& console);
    bool Release(platform::Vec2 at, Console& console);
    bool Wheel(platform::Vec2 at, float lines, Console& console);

    // Where its controls are (surface coordinates), for the pointer and for tests.
    static SurfaceRect ClearRect(const platform::Rect& window);
    static SurfaceRect CollapseRect(const platform::Rect& window);

private:
    static constexpr float kLineHeight = 18;
    static constexpr int kFontSize = 14;
    SurfaceRect ListRect(const platform::Rect& window) const;

    TextLayouts& text_;
    bool dragging_ = false;
    platform::Vec2 grab_{};  // where the window was taken, from its corner
    float scroll_ = 0;       // pixels from the top of the list
    bool follow_ = true;     // keep the newest line in view
};

}  // namespace slots::draw
