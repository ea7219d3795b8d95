#pragma once
// The browser's durable storage for the user's data folder: an IndexedDB copy of the folder
// (emscripten's IDBFS), read into memory once at start and written back after every finished
// file write (SyncDirectory). Only one sync runs at a time; writes made during one are carried
// by the next, so the last write always reaches the browser's storage.
#include <string>

namespace platform::web {

// Mounts `dir` on the browser's storage and starts reading it in. The folder's files may be
// used once StorageReady() is true.
void StartStorage(const std::string& dir);
// True once the folder has been read in (or found unusable: the game then plays on with a
// folder in memory, and says so in the log).
bool StorageReady();
// False when the browser refused its storage (private mode, quota): nothing is kept.
bool StorageDurable();
// Syncs started or waiting (0 when everything written has reached the browser's storage).
int StorageSyncsPending();

}  // namespace platform::web
