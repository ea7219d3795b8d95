// The desktop game's input: the window's events turned into the engine's pointer, keys and
// picker.
#include "app/desktop/app.h"

#include "platform/input_field.h"
#include "platform/ui.h"

namespace slots::desktop {

using namespace platform;

namespace {

// The key names the game reads, for the keys it has a use for.
const char* KeyName(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE: return "Escape";
        case SDLK_AC_BACK: return "Escape";
        case SDLK_SPACE: return "Space";
        case SDLK_BACKQUOTE: return "BackQuote";
        case SDLK_RETURN: return "Return";
        case SDLK_BACKSPACE: return "Backspace";
        case SDLK_TAB: return "Tab";
        case SDLK_LEFT: return "LeftArrow";
        case SDLK_RIGHT: return "RightArrow";
        case SDLK_UP: return "UpArrow";
        case SDLK_DOWN: return "DownArrow";
        case SDLK_h: return "H";  // the history
        case SDLK_a: return "A";  // the autoplay dialog
        default: return nullptr;
    }
}

}  // namespace

void App::HandleKey(const SDL_KeyboardEvent& key, bool down) {
    InputState& input = engine_->input;
    if (InputField* field = pointer_.focused()) {
        // Typing goes to the field (text arrives as text input events).
        if (down && key.keysym.sym == SDLK_BACKSPACE) field->Backspace();
        if (down && (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_ESCAPE || key.keysym.sym == SDLK_TAB))
            pointer_.ClearFocus();
        return;
    }
    if (down && key.keysym.sym == SDLK_F12) {
        if (!key.repeat) TakeNumberedScreenshot();
        return;
    }
    if (down && key.keysym.sym == SDLK_F11) {
        if (!key.repeat) ToggleFullScreen();
        return;
    }
    const char* name = KeyName(key.keysym.sym);
    if (!name) return;
    if (!down) {
        input.ReleaseKey(name);
        if (key.keysym.sym == SDLK_SPACE) {
            if (Button* b = spaceButton_.get()) b->PointerUp(true);
            spaceButton_ = nullptr;
        }
        return;
    }
    if (key.repeat) return;
    input.PressKey(name);
    if (key.keysym.sym == SDLK_SPACE && engine_->scene()) {
        // Space is the spin control: held for 2 s it switches auto mode on, like the mouse;
        // while auto-spin shows its own control instead, Space works that one (and stops it).
        for (const char* control : {"butSpin", "butAutoSpin"}) {
            GameObject* spin = engine_->scene()->FindObject(control);
            Button* b = spin && spin->activeInHierarchy() ? spin->GetComponent<Button>() : nullptr;
            if (b && b->PointerDown()) {
                spaceButton_ = b;
                break;
            }
        }
    }
}

void App::HandleEvent(const SDL_Event& e) {
    Console* console = engine_->scene() ? draw::ConsoleView::Find(*engine_->scene()) : nullptr;
    const bool consoleShown = console && console->View();
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) engine_->SetApplicationPause(true);
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) engine_->SetApplicationPause(false);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pointer_.Cancel();
            // Uncovered or resized: the next frame is drawn whole.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                screen_->Invalidate();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            mouse_ = screen_->WindowToSurface(e.button.x, e.button.y);
            if (consoleShown && console_->Press(mouse_, *console)) break;
            pointer_.Press(mouse_, drawer_->hitTargets());
            break;
        case SDL_MOUSEMOTION:
            mouse_ = screen_->WindowToSurface(e.motion.x, e.motion.y);
            if (consoleShown && console_->Move(mouse_, *console)) break;
            pointer_.Move(mouse_);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            mouse_ = screen_->WindowToSurface(e.button.x, e.button.y);
            if (consoleShown && console_->Release(mouse_, *console) && !pointer_.pressing()) break;
            pointer_.Release(mouse_, drawer_->hitTargets());
            break;
        case SDL_MOUSEWHEEL:
            if (consoleShown) console_->Wheel(mouse_, static_cast<float>(e.wheel.y), *console);
            else pointer_.Wheel(mouse_, static_cast<float>(e.wheel.y), drawer_->hitTargets());
            break;
        case SDL_KEYDOWN: HandleKey(e.key, true); break;
        case SDL_KEYUP: HandleKey(e.key, false); break;
        case SDL_TEXTINPUT:
            if (InputField* field = pointer_.focused()) field->Type(e.text.text);
            break;
        case SDL_DROPFILE:
            // A picture dropped on the window is the gallery's choice.
            if (e.drop.file) {
                if (!engine_->picker.Choose(e.drop.file)) Log().Warning(std::string("not a JPEG or PNG picture: ") + e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        default: break;
    }
}

}  // namespace slots::desktop
