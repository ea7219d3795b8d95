#pragma once
// Making a finished file write durable. A file written beside its final name and renamed over
// it is durable once its folder's entry is too: on the desktop that is an fsync of the folder;
// in the browser the folder lives in memory and is copied to the browser's durable storage
// (IndexedDB, one transaction) by a sync that starts here, so a tab closed at any moment keeps
// the old or the new file, never a torn one.
#include <string>

namespace platform {

// Makes the entries of `dir` (a rename just done in it) durable, or starts doing so. False when
// the medium refused; the caller keeps its data and tries again later.
bool SyncDirectory(const std::string& dir);

}  // namespace platform
