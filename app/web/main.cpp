// slots-web: the game in a browser tab. The page (index.html, page.js) loads this module with
// the arguments of its address and calls the exported functions below for its events.
#include <emscripten.h>

#include <memory>

#include "app/web/web_app.h"

namespace {

std::unique_ptr<slots::web::WebApp> app;

#ifdef SLOTS_WEB_TEST_VARIANT
constexpr bool kTestVariant = true;
#else
constexpr bool kTestVariant = false;
#endif

void Frame() { app->Frame(emscripten_get_now()); }

}  // namespace

extern "C" {

// A pointer event of the primary pointer at (x, y) on the logical surface: 0 press, 1 move,
// 2 release, 3 cancel.
EMSCRIPTEN_KEEPALIVE void slots_pointer(int kind, float x, float y) {
    using Kind = slots::web::PointerEvent::Kind;
    static constexpr Kind kKinds[] = {Kind::Press, Kind::Move, Kind::Release, Kind::Cancel};
    if (!app || kind < 0 || kind > 3) return;
    app->input().Pointer({kKinds[kind], {x, y}});
}

// A key by the engine's name ("Space", "Escape", ...), down or up.
EMSCRIPTEN_KEEPALIVE void slots_key(const char* name, int down) {
    if (app && name) app->input().Key(name, down != 0);
}

// The page went to the background (1) or came back (0).
EMSCRIPTEN_KEEPALIVE void slots_hidden(int hidden) {
    if (app) app->SetHidden(hidden != 0);
}

}  // extern "C"

int main(int argc, char** argv) {
    app = std::make_unique<slots::web::WebApp>(slots::web::ParseWebOptions(argc, argv, kTestVariant));
    // The browser's animation frames drive the loop; main returns to the browser here.
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
