#pragma once
// The QA driver's dumps: the state of a scene as JSON.
#include <cstddef>
#include <nlohmann/json.hpp>

#include "core/slot_machine.h"
#include "platform/engine.h"

namespace slots::qa {

using Dump = nlohmann::ordered_json;

// How far each record list has been dumped already ("since the last dump of that kind").
struct Cursor {
    std::size_t sounds = 0;
    std::size_t triggers = 0;
    std::size_t http = 0;
};

Dump DumpMachine(const SlotMachine& m);
Dump DumpTexts(const platform::Scene& scene);
Dump DumpObject(const platform::GameObject& obj);
Dump DumpSymbols(const SlotMachine& m);
Dump DumpSettings(const platform::SettingsStore& store);
Dump DumpSounds(const platform::Engine& engine, Cursor& cursor);
Dump DumpTriggers(const platform::Engine& engine, Cursor& cursor);
Dump DumpHttp(const platform::Engine& engine, Cursor& cursor);
// The machine's game history: its last rounds, newest first, as the history keeps them.
Dump DumpHistory(const SlotMachine& m);
// The lobby: the balance, the day reward's state and the lobby's ledger.
Dump DumpLobby(const platform::Scene& scene);
// The ranking list's rows, the player's panel, and whether the screen is open.
Dump DumpRanking();

}  // namespace slots::qa
