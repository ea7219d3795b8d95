#pragma once
// The game history in the browser: an IndexedDB database of its own ("slots-history", one
// record per round, keyed by [machine, number]) behind the round store. Its records are read
// into memory once at start; every save answers from memory at once and writes its round to
// IndexedDB in one transaction (the round and the trim of rounds past the limit together), so
// a tab closed at any moment keeps each round's old record or its new one, never a torn one.
// A round a machine saves again as its prizes come replaces its record.
#include <memory>

#include "platform/round_store.h"

namespace platform::web {

// Opens the database and starts reading it in.
void StartHistoryStorage();
// True once the rounds have been read in, or the database was found unusable (private mode,
// no IndexedDB: the history then lasts for this visit, and the log says so).
bool HistoryStorageReady();
// False when the browser refused the database.
bool HistoryStorageDurable();
// Saves started and not yet committed.
int HistorySavesPending();

// The round store on the database, holding the rounds read in; once HistoryStorageReady().
std::unique_ptr<RoundStore> OpenBrowserRoundStore();

}  // namespace platform::web
