#pragma once
// The player's persistent key-value store: integers and texts by key, with defaults.
// Writes are kept in memory until Flush(); a flushed file survives a kill at any moment
// (it then holds either the old or the new contents, never a torn or empty file).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {

class SettingsStore {
public:
    using Value = std::variant<std::int64_t, std::string>;

    virtual ~SettingsStore() = default;

    // Integer under key, or def when the key is absent or holds a text.
    std::int64_t GetInt(const std::string& key, std::int64_t def = 0) const;
    // Text under key, or def when the key is absent; an integer reads as its decimal text.
    std::string GetString(const std::string& key, const std::string& def = "") const;
    bool HasKey(const std::string& key) const;

    // Store or remove a value in memory; writing the value a key already holds is no change.
    void SetInt(const std::string& key, std::int64_t value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);

    // Makes every change so far durable; with no change since the last successful Flush it
    // writes nothing. Returns false (and keeps the values in memory, still to be written by
    // the next Flush) when the medium refused the write.
    virtual bool Flush() = 0;

    // Every key with its value, in key order (for the QA driver's dump).
    const std::map<std::string, Value>& All() const { return values_; }

    // What loading found when the stored state could not be read: the game tells the player.
    struct Recovery {
        enum class Kind {
            None,      // read as stored (or nothing stored yet)
            Restored,  // the file was damaged: the last good copy was read instead
            Lost,      // the file was damaged and no good copy was left: a new game begins
        };
        Kind kind = Kind::None;
        std::int64_t savedAt = 0;  // Restored: when that copy was written (seconds since 1970; 0: unknown)
    };
    const Recovery& recovery() const { return recovery_; }
    // The player has been told: recovery() reads None from now on.
    void AcknowledgeRecovery() { recovery_ = {}; }

protected:
    std::map<std::string, Value> values_;
    bool dirty_ = false;
    Recovery recovery_;
};

// Store kept in memory only: tests and the simulator.
class MemorySettingsStore final : public SettingsStore {
public:
    bool Flush() override { dirty_ = false; return true; }
};

// Store in one file, with the last good copy beside it (PATH.last). Flush writes a new file
// beside PATH, syncs it, keeps the file it replaces as the copy (a second name for it, so
// there is always a whole PATH on disk) and renames the new one over PATH, so a crash never
// leaves a partial file. A missing PATH with no copy is an empty store. A PATH that cannot be
// read (torn, wrong checksum, foreign bytes, a directory) is replaced by the copy when that
// reads, recovery() then says Restored; with no good copy the store starts empty (Lost).
// The damaged PATH is kept as PATH.damaged at the next Flush, which never makes it the copy.
// Files of an older version of the format are read and written in the current one.
class FileSettingsStore final : public SettingsStore {
public:
    explicit FileSettingsStore(std::string path);
    bool Flush() override;
    const std::string& Path() const { return path_; }
    std::string LastGoodPath() const { return path_ + ".last"; }
    std::string DamagedPath() const { return path_ + ".damaged"; }

    // As if the process died right now: from here on Flush writes nothing and fails, so the
    // files stay as the last successful Flush left them (the QA driver's restart).
    void Abandon() { abandoned_ = true; }

    // The on-disk format, exposed for tests and fuzzing: Parse returns nullopt on any error
    // (including a torn or non-canonical file); Parse(Serialize(v, t)) gives back v and t.
    static constexpr int kVersion = 2;
    struct Contents {
        std::map<std::string, Value> values;
        std::int64_t savedAt = 0;  // seconds since 1970 when written (version 1 files: 0)
        int version = kVersion;    // the version the text was in
    };
    static std::optional<Contents> Parse(const std::string& text);
    static std::string Serialize(const std::map<std::string, Value>& values, std::int64_t savedAt);
    // The same into `out` (its capacity kept).
    static void SerializeInto(std::string& out, const std::map<std::string, Value>& values, std::int64_t savedAt);

private:
    void PrepareNames();  // the folder and the side names, for this process
    void Load();          // the values from PATH, or from the copy when PATH is damaged

    std::string path_;
    std::string dir_, tmp_, text_;  // the folder, the file a flush writes first, its text
    std::string last_, lastTmp_;    // the last good copy, and the name it is linked under first
    int tmpPid_ = -1;               // the process tmp_ and lastTmp_ are named for
    bool pathGood_ = false;  // PATH holds a file that reads: the next Flush keeps it as the copy
    bool abandoned_ = false;
};

// The user's data directory for this game ($XDG_DATA_HOME/slots or ~/.local/share/slots),
// created if missing. SLOTS_DATA_DIR overrides it.
std::string UserDataDir();

}  // namespace platform
