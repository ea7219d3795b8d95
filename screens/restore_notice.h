#pragma once
// Tells the player, on the first screen after a start, that the saved game could not be read
// and what it was restored to (the settings store's recovery), until the player closes it.
#include <cstdint>
#include <string>

#include "platform/object.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace slots {

class RestoreNotice : public platform::Behaviour<RestoreNotice> {
public:
    platform::GameObject* panel = nullptr;  // shown while there is something to tell
    platform::Text* message = nullptr;

    void Start() override;
    // The player has read it: it is not shown again (the close button).
    void Close();

    // The text for a recovery (empty when there is nothing to tell). Times are the player's
    // local time.
    static std::string MessageFor(const platform::SettingsStore::Recovery& recovery);
};

}  // namespace slots
