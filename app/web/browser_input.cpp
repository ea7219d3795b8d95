#include "app/web/browser_input.h"

namespace slots::web {

using namespace platform;

void BrowserInput::Apply(Engine& engine) {
    // Taken out first: a sink may queue nothing, but a key may change the scene.
    std::vector<KeyEvent> keys;
    keys.swap(keys_);
    std::vector<PointerEvent> pointer;
    pointer.swap(pointer_);
    for (const KeyEvent& k : keys) ApplyKey(engine, k);
    if (pointerSink)
        for (const PointerEvent& e : pointer) pointerSink(e);
}

void BrowserInput::Release() {
    if (Button* b = spaceButton_.get()) b->PointerUp(false);
    spaceButton_ = nullptr;
    if (pointerSink) pointerSink({PointerEvent::Kind::Cancel, {}});
}

void BrowserInput::ApplyKey(Engine& engine, const KeyEvent& key) {
    InputState& input = engine.input;
    if (!key.down) {
        input.ReleaseKey(key.name);
        if (key.name == "Space") {
            if (Button* b = spaceButton_.get()) b->PointerUp(true);
            spaceButton_ = nullptr;
        }
        return;
    }
    input.PressKey(key.name);
    if (key.name == "Space" && engine.scene() && !spaceButton_.get()) {
        // Space is the spin control: held for 2 s it switches auto mode on, like a press;
        // while auto-spin shows its own control instead, Space works that one (and stops it).
        for (const char* control : {"butSpin", "butAutoSpin"}) {
            GameObject* spin = engine.scene()->FindObject(control);
            Button* b = spin && spin->activeInHierarchy() ? spin->GetComponent<Button>() : nullptr;
            if (b && b->PointerDown()) {
                spaceButton_ = b;
                break;
            }
        }
    }
}

}  // namespace slots::web
