#pragma once
// The back key (Escape) of a scene: a press closes what is open, the topmost first, one a
// press; with nothing open it leaves (a machine for the lobby, the lobby by quitting). In a
// machine, leaving waits until the machine is at rest (no spin, free spin or feature under
// way), so nothing a spin decided is left unsettled; the LOBBY button leaves the same way.
#include <functional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

class BackKey : public platform::Behaviour<BackKey> {
public:
    struct Closable {
        std::string name;  // what it closes (for tests and the log)
        std::function<bool()> isOpen;
        std::function<void()> close;
    };
    // What a press may close, topmost first.
    std::vector<Closable> closables;
    // Whether the scene may be left now (unset: always).
    std::function<bool()> atRest;
    // How the scene is left.
    std::function<void()> leave;
    // A control that leaves: it takes clicks exactly while the scene may be left.
    platform::Button* leaveButton = nullptr;

    void Update() override;
    // Closes the topmost open thing; its name, or "" when nothing is open.
    std::string CloseTopmost();
    // Whether anything it would close is open.
    bool AnythingOpen() const;
    // Leaves when at rest; whether it left.
    bool Leave();
    // The back key's press: close the topmost open thing, else leave.
    void Back();
};

}  // namespace slots
