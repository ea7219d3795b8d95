/*
 * Stores each machine's bet step and line count under two keys built from its game identifier, and
 * returns them only as a complete pair that fits the machine's present limits.
 */
#include "core/machine_choices.h"

namespace slots {

namespace {
std::string BetKey(const std::string& gameID) { return "betStep_" + gameID; }
std::string LinesKey(const std::string& gameID) { return "lines_" + gameID; }
}  // namespace

std::optional<MachineChoices> LoadMachineChoices(const platform::SettingsStore& store, const std::string& gameID,
                                                 int betSteps, int lineCount) {
    if (gameID.empty() || !store.HasKey(BetKey(gameID)) || !store.HasKey(LinesKey(gameID))) return std::nullopt;
    const auto bet = store.GetInt(BetKey(gameID), -1);
    const auto lines = store.GetInt(LinesKey(gameID), -1);
    // Steps count from 0 and lines from 1: with 10 steps and 9 lines, step 9 passes and step 10
    // drops the whole pair.
    if (bet < 0 || bet >= betSteps || lines < 1 || lines > lineCount) return std::nullopt;
    return MachineChoices{static_cast<int>(bet), static_cast<int>(lines)};
}

void SaveMachineChoices(platform::SettingsStore& store, const std::string& gameID, MachineChoices choices) {
    if (gameID.empty()) return;
    store.SetInt(BetKey(gameID), choices.betStep);
    store.SetInt(LinesKey(gameID), choices.lines);
}

}  // namespace slots
