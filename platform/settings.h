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

protected:
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};

// Store kept in memory only: tests and the simulator.
class MemorySettingsStore final : public SettingsStore {
public:
    bool Flush() override { dirty_ = false; return true; }
};

// Store in one file. Flush writes a new file beside it, syncs it and renames it over the old
// one, so a crash never leaves a partial file. A missing file is an empty store; a file that
// cannot be read (foreign or damaged content) is also treated as empty and left untouched
// until the next Flush replaces it.
class FileSettingsStore final : public SettingsStore {
public:
    explicit FileSettingsStore(std::string path);
    bool Flush() override;
    const std::string& Path() const { return path_; }

    // The on-disk format, exposed for tests and fuzzing: parse returns nullopt on any error
    // (including a torn or non-canonical file); Parse(Serialize(v)) == v for any values.
    static std::optional<std::map<std::string, Value>> Parse(const std::string& text);
    static std::string Serialize(const std::map<std::string, Value>& values);
    // The same into `out` (its capacity kept).
    static void SerializeInto(std::string& out, const std::map<std::string, Value>& values);

private:
    std::string path_;
    std::string dir_, tmp_, text_;  // the folder, the file a flush writes first, its text
    int tmpPid_ = -1;               // the process tmp_ is named for
};

// The user's data directory for this game ($XDG_DATA_HOME/slots or ~/.local/share/slots),
// created if missing. SLOTS_DATA_DIR overrides it.
std::string UserDataDir();

}  // namespace platform
