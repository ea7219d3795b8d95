#pragma once
// Keys that work a scene's controls: a key press clicks its control, which does only what a
// pointer's click would (nothing while the control is locked or hidden).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

class KeyBindings : public platform::Behaviour<KeyBindings> {
public:
    // Key name ("LeftArrow", "Return", ...) and the control it clicks.
    std::vector<std::pair<std::string, platform::Ref<platform::Button>>> bindings;
    // Whether the keys work now (unset: always); a machine's work only with nothing open over it.
    std::function<bool()> enabled;

    void Update() override {
        if (enabled && !enabled()) return;
        auto& input = platform::Engine::Current().input;
        for (auto& [key, button] : bindings)
            if (input.GetKeyDown(key))
                if (platform::Button* b = button.get()) b->Click();
    }
};

}  // namespace slots
