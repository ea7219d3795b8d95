// The game history in a SQLite file. Every save is one transaction, committed with the
// write-ahead log synced, so a kill at any moment leaves every returned save on disk.
#include <sqlite3.h>

#include "platform/round_store.h"

namespace platform {

namespace {

// WITHOUT ROWID keeps the rows in the primary key's own tree, so the newest rounds, the highest
// number and the trim of a machine each read along one key range.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS rounds (
  machine TEXT NOT NULL,
  number INTEGER NOT NULL,
  record TEXT NOT NULL,
  PRIMARY KEY (machine, number)
) WITHOUT ROWID;
)sql";

// Owns one prepared statement, so a save or query binds new values instead of parsing SQL again.
// Copying is off because two owners would finalize the same handle. When preparing fails, stmt_
// stays null, which sqlite3_finalize accepts.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return stmt_; }
    // Ready for new bindings.
    sqlite3_stmt* Reset() const {
        sqlite3_reset(stmt_);
        // sqlite3_reset keeps the old bindings, so they are cleared separately; a parameter left
        // unbound then reads as NULL, not as the last call's value.
        sqlite3_clear_bindings(stmt_);
        return stmt_;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

class SqliteRoundStore final : public RoundStore {
public:
    explicit SqliteRoundStore(sqlite3* db)
        : db_{db},
          save_(db, "INSERT INTO rounds (machine, number, record) VALUES (?1, ?2, ?3) "
                    "ON CONFLICT (machine, number) DO UPDATE SET record = excluded.record"),
          trim_(db, "DELETE FROM rounds WHERE machine = ?1 AND number <= ?2"),
          newest_(db, "SELECT number, record FROM rounds WHERE machine = ?1 ORDER BY number DESC LIMIT ?2"),
          last_(db, "SELECT COALESCE(MAX(number), 0) FROM rounds WHERE machine = ?1"),
          count_(db, "SELECT COUNT(*) FROM rounds WHERE machine = ?1"),
          begin_(db, "BEGIN IMMEDIATE"),
          commit_(db, "COMMIT"),
          rollback_(db, "ROLLBACK") {}

    bool ready() const {
        return save_.ok() && trim_.ok() && newest_.ok() && last_.ok() && count_.ok() && begin_.ok() && commit_.ok() &&
               rollback_.ok();
    }

    // BEGIN IMMEDIATE takes the write lock up front, so the wait for another connection comes
    // before anything is written, and a failure there needs no rollback. Insert and trim then
    // commit together.
    bool Save(const std::string& machine, std::int64_t number, const std::string& record) override {
        if (!Done(begin_.Reset())) return false;
        sqlite3_stmt* s = save_.Reset();
        sqlite3_bind_text(s, 1, machine.data(), static_cast<int>(machine.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, number);
        sqlite3_bind_text(s, 3, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
        bool ok = Done(s);
        if (ok) {
            sqlite3_stmt* t = trim_.Reset();
            sqlite3_bind_text(t, 1, machine.data(), static_cast<int>(machine.size()), SQLITE_TRANSIENT);
            // Saving round 10,001 deletes numbers up to 1 and leaves 2 to 10,001, which is 10,000
            // rounds. For round 500 the limit is -9,500, which matches nothing, as numbers start
            // at 1.
            sqlite3_bind_int64(t, 2, number - kKeptPerMachine);
            ok = Done(t);
        }
        if (ok && Done(commit_.Reset())) return true;
        // Also reached when COMMIT fails: a transaction left open would make the next BEGIN fail.
        // SQLite may already have rolled back by itself; this then fails harmlessly, so its result
        // is ignored.
        Done(rollback_.Reset());
        return false;
    }

    std::vector<StoredRound> Newest(const std::string& machine, int count) const override {
        std::vector<StoredRound> out;
        sqlite3_stmt* s = newest_.Reset();
        sqlite3_bind_text(s, 1, machine.data(), static_cast<int>(machine.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, count);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The text is fetched before its byte count, since asking for text can convert the
            // value and change its length.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            out.push_back({sqlite3_column_int64(s, 0),
                           text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, 1))) : ""});
        }
        sqlite3_reset(s);
        return out;
    }

    std::int64_t LastNumber(const std::string& machine) const override { return Single(last_, machine); }
    std::int64_t Count(const std::string& machine) const override { return Single(count_, machine); }

private:
    static bool Done(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }
    static std::int64_t Single(const Statement& st, const std::string& machine) {
        sqlite3_stmt* s = st.Reset();
        sqlite3_bind_text(s, 1, machine.data(), static_cast<int>(machine.size()), SQLITE_TRANSIENT);
        const std::int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        // The query stopped at its row, not at its end, so without this reset the read would stay
        // open.
        sqlite3_reset(s);
        return v;
    }

    // Declared first, so closed last: a database with statements left open does not close.
    struct Database {
        sqlite3* handle;
        ~Database() { sqlite3_close(handle); }
    } db_;
    Statement save_, trim_, newest_, last_, count_, begin_, commit_, rollback_;
};

}  // namespace

std::unique_ptr<RoundStore> OpenSqliteRoundStore(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    auto fail = [&](const std::string& why) -> std::unique_ptr<RoundStore> {
        if (error) *error = "cannot open the game history " + path + ": " + why;
        sqlite3_close(db);
        return nullptr;
    };
    // A failed open can still return a handle, so fail closes it after the message is taken from
    // it. NOMUTEX leaves out the connection's own lock: two threads must not use the store at the
    // same time.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        return fail(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_busy_timeout(db, 2000);
    // The write-ahead log keeps the last commit whole through a kill; FULL syncs it at every
    // commit, so a saved round also outlives a power cut.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema}) {
        char* why = nullptr;
        // Opening does not read the file yet, so one that is not a database is refused here.
        if (sqlite3_exec(db, sql, nullptr, nullptr, &why) != SQLITE_OK) {
            std::string text = why ? why : sqlite3_errmsg(db);
            sqlite3_free(why);
            return fail(text);
        }
    }
    auto store = std::make_unique<SqliteRoundStore>(db);
    // The store owns db from here on, so this path must not go through fail, which would close it
    // a second time.
    if (!store->ready()) {
        if (error) *error = "cannot open the game history " + path + ": " + sqlite3_errmsg(db);
        return nullptr;  // the store closes the database
    }
    return store;
}

}  // namespace platform
