/*
 * Polls Escape each frame and either closes one open item or tries to leave the scene. Back
 * decides by the name CloseTopmost returns, and Leave checks atRest itself before calling leave.
 */
#include "screens/back_key.h"

#include "platform/engine.h"

namespace slots {

void BackKey::Update() {
    if (leaveButton) leaveButton->interactable = !atRest || atRest();
    if (platform::Engine::Current().input.GetKeyDown("Escape")) Back();
}

std::string BackKey::CloseTopmost() {
    for (Closable& c : closables)
        if (c.isOpen && c.isOpen()) {
            if (c.close) c.close();
            return c.name;
        }
    return "";
}

bool BackKey::AnythingOpen() const {
    for (const Closable& c : closables)
        if (c.isOpen && c.isOpen()) return true;
    return false;
}

bool BackKey::Leave() {
    if (atRest && !atRest()) return false;
    if (leave) leave();
    return true;
}

void BackKey::Back() {
    // An empty name means nothing was open, so every closable needs a non-empty one.
    if (CloseTopmost().empty()) Leave();
}

}  // namespace slots
