#pragma once
// The top rows of each game's ranking, kept between reads. The database keeps a version of each
// game's top rows, which every change of a record that could change them raises in the same
// transaction (the record entered, left or moved within them, or changed while in them); a read
// asks for the version in the same statement as the asking player's own row, and reads the top
// rows again only when the version moved. On PostgreSQL two writers that commit at the same time
// can each judge a change without seeing the other's (one pushes a player out of the top rows
// while the other lifts one just below them): an entry is therefore also read again once it is
// kMaxAge old, which bounds how late a server may show another server's change.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage.h"

namespace server {

// One row a ranking query reads: kind 0 carries the version of the top rows (in `rank`), kind 1 a
// top row, kind 2 the asking player's own row (wherever it ranks).
using RankingRow = std::function<void(int kind, RankedPlayer row)>;
// A ranking query: passes each row it reads to the second argument; it reads the top rows only
// when the database's version differs from the first.
using RankingQuery = std::function<void(std::int64_t cached_version, const RankingRow& row)>;

class TopTenCache {
 public:
  // The top rows that are kept: the ranking's top ten (the versions' triggers count ten too).
  static constexpr int kRows = 10;
  static constexpr std::chrono::milliseconds kMaxAge{1000};
  // Games kept at most (beyond that the cache starts over; the games quota keeps it small).
  static constexpr std::size_t kMaxGames = 1024;
  // The version a read passes when it has no entry: never the database's.
  static constexpr std::int64_t kNoVersion = -2;

  // The ranking of `game`: its `top` rows (the ones kept when the query reads the version they
  // were kept at) and the asking player's own row, as `query` reads them.
  RankingView Read(std::string_view game, int top, const RankingQuery& query) {
    const bool cacheable = top == kRows;
    const Kept kept = cacheable ? Find(game) : std::nullopt;
    const std::int64_t asked = kept ? kept->version : kNoVersion;
    std::int64_t version = kNoVersion;
    std::vector<RankedPlayer> rows;
    RankingView view;
    query(asked, [&](int kind, RankedPlayer row) {
      if (kind == 0) {
        version = row.rank;
      } else if (kind == 1) {
        rows.push_back(std::move(row));
      } else {
        view.own = std::move(row);
      }
    });
    if (kept && version == asked) {
      view.top = kept->rows;
      return view;
    }
    // The version moved (or nothing was kept): the query read the rows.
    std::sort(rows.begin(), rows.end(), [](const RankedPlayer& a, const RankedPlayer& b) { return a.rank < b.rank; });
    view.top = std::make_shared<const TopRows>(std::move(rows));
    if (cacheable) Keep(game, version, view.top);
    return view;
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    std::int64_t version = 0;
    Clock::time_point loaded;
    std::shared_ptr<const TopRows> rows;
  };
  using Kept = std::optional<Entry>;

  // The entry of `game` that may still be used.
  Kept Find(std::string_view game) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(game);
    if (it == entries_.end() || Clock::now() - it->second.loaded > kMaxAge) return std::nullopt;
    return it->second;
  }
  // Keeps `rows` as the top rows of `game` at `version`, read just now.
  void Keep(std::string_view game, std::int64_t version, std::shared_ptr<const TopRows> rows) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kMaxGames && !entries_.count(game)) entries_.clear();
    entries_.insert_or_assign(std::string(game), Entry{version, Clock::now(), std::move(rows)});
  }

  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace server
