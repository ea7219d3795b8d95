#pragma once
// What a player chose at a machine and finds again on the next visit: the bet step and the
// number of lines, one pair per machine. They live in the settings store for now, under keys
// of the machine's game identifier; the player's saved session is meant to take them over,
// and this pair of functions is the one place that reads and writes them.
#include <optional>
#include <string>

#include "platform/settings.h"

namespace slots {

struct MachineChoices {
    int betStep = 0;
    int lines = 9;
};

// The choices last made at the machine `gameID`; nullopt when it was never played or the
// stored values are not a bet step below `betSteps` and 1 to `lineCount` lines.
std::optional<MachineChoices> LoadMachineChoices(const platform::SettingsStore& store, const std::string& gameID,
                                                 int betSteps, int lineCount);
// Keeps the choices of the machine `gameID` (in memory; the store's next flush makes them durable).
void SaveMachineChoices(platform::SettingsStore& store, const std::string& gameID, MachineChoices choices);

}  // namespace slots
