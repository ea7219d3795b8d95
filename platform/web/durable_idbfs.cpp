// The user's data folder in the browser: emscripten's IDBFS, synced after every finished write.
#include <emscripten.h>

#include "platform/durable.h"
#include "platform/web/storage.h"

// The storage's state lives on the JS side (Module.slotsStorage), where the syncs finish.
EM_JS(void, slots_storage_start, (const char* dir), {
    const path = UTF8ToString(dir);
    const state = {ready: false, durable: true, syncing: false, again: false};
    Module.slotsStorage = state;
    try {
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        console.warn("slots: no durable storage, the game keeps nothing:", e);
        state.durable = false;
        state.ready = true;
        return;
    }
    FS.syncfs(true, function(err) {
        if (err) {
            console.warn("slots: the browser refused its storage, the game keeps nothing:", err);
            state.durable = false;
        }
        state.ready = true;
    });
});

EM_JS(void, slots_storage_sync, (), {
    const state = Module.slotsStorage;
    if (!state || !state.ready || !state.durable) return;
    if (state.syncing) {
        state.again = true;  // the running sync may have missed this write: one more follows it
        return;
    }
    const run = function() {
        state.syncing = true;
        FS.syncfs(false, function(err) {
            state.syncing = false;
            if (err) console.warn("slots: saving to the browser's storage failed:", err);
            if (state.again) {
                state.again = false;
                run();
            }
        });
    };
    run();
});

EM_JS(int, slots_storage_state, (int what), {
    const state = Module.slotsStorage;
    if (!state) return 0;
    if (what == 0) return state.ready ? 1 : 0;
    if (what == 1) return state.durable ? 1 : 0;
    return (state.syncing ? 1 : 0) + (state.again ? 1 : 0);
});

namespace platform {

bool SyncDirectory(const std::string& dir) {
    (void)dir;  // one mount holds every file the game keeps
    slots_storage_sync();
    return true;
}

namespace web {

void StartStorage(const std::string& dir) { slots_storage_start(dir.c_str()); }
bool StorageReady() { return slots_storage_state(0) != 0; }
bool StorageDurable() { return slots_storage_state(1) != 0; }
int StorageSyncsPending() { return slots_storage_state(2); }

}  // namespace web
}  // namespace platform
