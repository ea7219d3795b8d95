// The game history in IndexedDB, mirrored in memory (platform/web/history_store.h).
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/web/history_store.h"

// The database's state lives on the JS side (Module.slotsHistory), where its requests finish.
EM_JS(void, slots_history_start, (), {
    const state = {ready: false, durable: true, db: null, keys: [], records: [], pending: 0};
    Module.slotsHistory = state;
    const fail = function(why) {
        console.warn("slots: the browser keeps no game history, it lasts for this visit:", why);
        state.durable = false;
        state.db = null;
        // Set on failure too, so a caller polling HistoryStorageReady() stops waiting; keys and
        // records are still empty then, and the null db makes every save return 0.
        state.ready = true;
    };
    let request;
    try {
        // The upgrade handler runs before onsuccess, and only where the browser has no database at
        // version 1 yet; a change to the stores needs a higher number here.
        request = indexedDB.open("slots-history", 1);
    } catch (e) {
        fail(e);
        return;
    }
    request.onupgradeneeded = function() { request.result.createObjectStore("rounds"); };
    request.onerror = function() { fail(request.error); };
    request.onsuccess = function() {
        const db = request.result;
        let tx;
        try {
            // This throws when the store is absent; the outer try has long been left by the time
            // this callback runs, so it needs its own.
            tx = db.transaction("rounds", "readonly");
        } catch (e) {
            fail(e);
            return;
        }
        const rounds = tx.objectStore("rounds");
        // Both lists come in key order from one transaction, so keys[i] belongs to records[i],
        // which slots_history_loaded relies on.
        const keys = rounds.getAllKeys();
        const records = rounds.getAll();
        tx.oncomplete = function() {
            state.keys = keys.result;
            state.records = records.result;
            // Until db is set here, a save reaches memory only.
            state.db = db;
            state.ready = true;
        };
        tx.onabort = function() { fail(tx.error); };
    };
});

// Selects by number: 0 ready, 1 durable, 2 saves pending, anything else the rounds read in and not
// yet released.
EM_JS(int, slots_history_state, (int what), {
    const state = Module.slotsHistory;
    if (!state) return 0;
    if (what == 0) return state.ready ? 1 : 0;
    if (what == 1) return state.durable ? 1 : 0;
    if (what == 2) return state.pending;
    return state.keys.length;
});

// Round `i` of those read in: its machine and record (the caller frees both) and its number
// (0 for an entry that is no round of the game).
EM_JS(char*, slots_history_loaded, (int i, double* number, char** text), {
    const state = Module.slotsHistory;
    const key = state.keys[i];
    const value = state.records[i];
    // Only this game writes the database; anything else in it is passed over (number 0).
    const sound = Array.isArray(key) && key.length == 2 && typeof key[0] == "string" &&
                  Number.isSafeInteger(key[1]) && key[1] > 0 && typeof value == "string";
    setValue(number, sound ? key[1] : 0, "double");
    const copy = function(s) {
        // Counts UTF-8 bytes plus the closing zero: "é" is one character but needs 3 bytes. An
        // empty string still gets its own block, so the caller can free it like the others.
        const size = lengthBytesUTF8(s) + 1;
        const out = _malloc(size);
        stringToUTF8(s, out, size);
        return out;
    };
    setValue(text, copy(sound ? value : ""), "*");
    return copy(sound ? key[0] : "");
});

EM_JS(void, slots_history_loaded_done, (), {
    Module.slotsHistory.keys = [];
    Module.slotsHistory.records = [];
});

// Writes the round and drops the machine's rounds numbered `oldest` or lower, in one
// transaction; 0 when the database cannot take it.
EM_JS(int, slots_history_save, (const char* machine, double number, const char* record, double oldest), {
    const state = Module.slotsHistory;
    if (!state || !state.db) return 0;
    const name = UTF8ToString(machine);
    try {
        const tx = state.db.transaction("rounds", "readwrite");
        const rounds = tx.objectStore("rounds");
        rounds.put(UTF8ToString(record), [name, number]);
        // Array keys compare element by element, so the range stays within this machine, both ends
        // included. If kKeptPerMachine were 100, saving round 101 gives oldest 1: round 1 goes and
        // 2 to 101 stay.
        if (oldest >= 1) rounds.delete(IDBKeyRange.bound([name, -Infinity], [name, oldest]));
        // Counted only after the requests were accepted, so a throw above leaves the count alone;
        // the transaction then either completes or aborts, lowering it once.
        ++state.pending;
        tx.oncomplete = function() { --state.pending; };
        tx.onabort = function() {
            --state.pending;
            console.warn("slots: saving a round of the game history failed:", tx.error);
        };
        // Means queued, not committed: a later abort is only logged.
        return 1;
    } catch (e) {
        console.warn("slots: saving a round of the game history failed:", e);
        return 0;
    }
});

namespace platform::web {

namespace {

class BrowserRoundStore final : public RoundStore {
public:
    bool Save(const std::string& machine, std::int64_t number, const std::string& record) override {
        // Memory comes first, so the round can be read back during this visit even when false is
        // returned.
        memory_.Save(machine, number, record);
        // A double holds whole numbers exactly up to 2^53, in line with the safe-integer check on
        // loading.
        return slots_history_save(machine.c_str(), static_cast<double>(number), record.c_str(),
                                  static_cast<double>(number - kKeptPerMachine)) != 0;
    }
    std::vector<StoredRound> Newest(const std::string& machine, int count) const override {
        return memory_.Newest(machine, count);
    }
    std::int64_t LastNumber(const std::string& machine) const override { return memory_.LastNumber(machine); }
    std::int64_t Count(const std::string& machine) const override { return memory_.Count(machine); }

    MemoryRoundStore& memory() { return memory_; }

private:
    MemoryRoundStore memory_;  // every round kept, as the database has them
};

}  // namespace

void StartHistoryStorage() { slots_history_start(); }
bool HistoryStorageReady() { return slots_history_state(0) != 0; }
bool HistoryStorageDurable() { return slots_history_state(1) != 0; }
int HistorySavesPending() { return slots_history_state(2); }

// Takes over the rounds read in and releases the JS copies, so a second call would find none.
std::unique_ptr<RoundStore> OpenBrowserRoundStore() {
    auto store = std::make_unique<BrowserRoundStore>();
    const int count = slots_history_state(3);
    for (int i = 0; i < count; ++i) {
        double number = 0;
        char* record = nullptr;
        char* machine = slots_history_loaded(i, &number, &record);
        // Restore fills the memory alone; going through Save would write every round back to the
        // database.
        if (number > 0) store->memory().Restore(machine, static_cast<std::int64_t>(number), record);
        std::free(machine);
        std::free(record);
    }
    slots_history_loaded_done();
    return store;
}

}  // namespace platform::web
