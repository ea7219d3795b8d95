// slots-web: the game in a browser tab. The page (index.html, page.js) loads this module with
// the arguments of its address and calls the exported functions below for its events.
#include <emscripten.h>

#include <memory>
#include <string>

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

// Text typed into the page's text input for the field that has the keyboard: the field's text
// becomes `text` as far as it takes it; the answer is the field's text after it.
EMSCRIPTEN_KEEPALIVE const char* slots_text(const char* text) {
    static std::string answer;
    answer = app && text ? app->SetFieldText(text) : "";
    return answer.c_str();
}

// The page's text input let the keyboard go: so does the field.
EMSCRIPTEN_KEEPALIVE void slots_text_end() {
    if (app) app->EndTextEntry();
}

// 1 when a release at (x, y) on the logical surface gives the keyboard to a field.
EMSCRIPTEN_KEEPALIVE int slots_field_at(float x, float y) { return app && app->FieldAt({x, y}) ? 1 : 0; }

// The player chose a photo, saved at `path` in the module's files: 1 when it is a JPEG or PNG
// picture the game took.
EMSCRIPTEN_KEEPALIVE int slots_photo(const char* path) { return app && path && app->ChoosePhoto(path) ? 1 : 0; }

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
