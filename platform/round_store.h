#pragma once
// The game history's storage: the rounds each machine played, as records the game writes
// (JSON texts the store keeps as they are), numbered from 1 up per machine. The desktop keeps
// them in a SQLite file in the data directory; tests and QA runs keep them in memory; another
// front-end (the browser) can keep them in its own storage behind the same interface.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct StoredRound {
    std::int64_t number = 0;
    std::string record;
    bool operator==(const StoredRound&) const = default;
};

class RoundStore {
public:
    // Rounds kept per machine: saving a round past this many drops the oldest.
    static constexpr std::int64_t kKeptPerMachine = 10'000;

    virtual ~RoundStore() = default;

    // Writes round `number` of `machine`, new or again (a round grows while its features
    // play); durable when it returns true (a kill at any moment leaves the old record or the
    // new one). Rounds of that machine numbered `number - kKeptPerMachine` or lower go.
    virtual bool Save(const std::string& machine, std::int64_t number, const std::string& record) = 0;
    // The newest `count` rounds of `machine`, newest first.
    virtual std::vector<StoredRound> Newest(const std::string& machine, int count) const = 0;
    // The highest round number of `machine`; 0 when it has none.
    virtual std::int64_t LastNumber(const std::string& machine) const = 0;
    // How many rounds of `machine` are kept.
    virtual std::int64_t Count(const std::string& machine) const = 0;
};

// Rounds kept in memory only.
class MemoryRoundStore final : public RoundStore {
public:
    bool Save(const std::string& machine, std::int64_t number, const std::string& record) override;
    std::vector<StoredRound> Newest(const std::string& machine, int count) const override;
    std::int64_t LastNumber(const std::string& machine) const override;
    std::int64_t Count(const std::string& machine) const override;

    // A round read back from a store that keeps them (trimmed there already): kept at its size,
    // where a round saved during play gets room to grow.
    void Restore(const std::string& machine, std::int64_t number, std::string record);

private:
    std::map<std::string, std::map<std::int64_t, std::string>> rounds_;
};

// Rounds in a SQLite file (write-ahead log, every commit synced). Returns nullptr, with the
// reason in *error, when the file cannot be opened as such a database; the file is then left
// as it was.
std::unique_ptr<RoundStore> OpenSqliteRoundStore(const std::string& path, std::string* error);

}  // namespace platform
