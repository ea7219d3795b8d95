/*
 * Turns the settings store's recovery report into a message and shows it on a panel. Start hides
 * the panel when the message is empty, and Close acknowledges the recovery in the store as well as
 * hiding the panel.
 */
#include "screens/restore_notice.h"

#include <ctime>

#include "platform/engine.h"

namespace slots {

std::string RestoreNotice::MessageFor(const platform::SettingsStore::Recovery& recovery) {
    using Kind = platform::SettingsStore::Recovery::Kind;
    switch (recovery.kind) {
        case Kind::None: return "";
        case Kind::Lost: return "Your saved game could not be read and no earlier copy was found: a new game begins.";
        case Kind::Restored: break;
    }
    std::string when = "its last good copy";
    const auto t = static_cast<std::time_t>(recovery.savedAt);
    std::tm local{};
    char text[64];
    // The date is used only if the timestamp is positive, converts to local time and fits the
    // buffer; otherwise the general wording set above stays.
    if (recovery.savedAt > 0 && ::localtime_r(&t, &local) && std::strftime(text, sizeof text, "%d %b %Y, %H:%M", &local) > 0)
        when = std::string("the state of ") + text;
    return "Your saved game could not be read. It was restored to " + when + ".";
}

void RestoreNotice::Start() {
    const std::string text = MessageFor(platform::Settings().recovery());
    if (message) message->text = text;
    if (panel) panel->SetActive(!text.empty());
}

void RestoreNotice::Close() {
    platform::Settings().AcknowledgeRecovery();
    if (panel) panel->SetActive(false);
}

}  // namespace slots
