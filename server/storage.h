#pragma once
// What the game server keeps: player records for the ranking, avatars, the jackpot pools, and
// the state of the limits that several servers on one database share (rate buckets, who
// contributed to and who claimed a pool). Two back-ends implement it: SQLite (one file) and
// PostgreSQL (shared by several servers).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "token_bucket.h"

namespace server {

// One player's record in one game, as the client last reported it.
struct PlayerRecord {
  std::string game;
  std::string device;
  std::string name;
  std::int64_t exp = 0;
  std::int32_t level = 0;
  std::string credit;
  std::string avatar;
};

// A record with its place in its game's ranking (1 is the top).
struct RankedPlayer {
  PlayerRecord player;
  std::int64_t rank = 0;
};

// The top rows of a game's ranking as a read found them. Never changed once made: the reads that
// find the rows unchanged share one, so that what is made of them (a reply's text) can be kept.
using TopRows = std::vector<RankedPlayer>;

// What one ranking read saw.
struct RankingView {
  std::shared_ptr<const TopRows> top;  // never null
  std::optional<RankedPlayer> own;     // the asking player's row, wherever it ranks; nothing: no record
};

// One request's charge of one token against the bucket named `key` (an address's or a device's
// writes of one kind), refilled by `rule`.
struct RateCharge {
  std::string key;
  RateRule rule;
};

// One ranking post to save: the record, and the rate charges it pays.
struct RecordWrite {
  PlayerRecord record;
  std::vector<RateCharge> charges;
};

// Why a write was refused; a refused write changes nothing.
struct Refusal {
  int status = 0;  // 403 over a quota or claim rule, 429 over a rate, 507 low on disk
  std::string reason;
  std::int64_t retry_after_s = 0;  // for 429: when trying again may succeed
  // The reason the metrics count it under; nothing: the one its status tells (RefusalCounter).
  const char* counted_as = nullptr;
};

// The reason the metrics count `refusal` under: "quota" (403), "rate_limited" (429),
// "low_disk" (507), or what it names itself ("claim_window", "claim_interval").
const char* RefusalCounter(const Refusal& refusal);

// How much the server keeps. A write that would go past one is refused with 403.
struct Quotas {
  std::int64_t games_per_device = 16;  // games a device may have a record (or an avatar) in
  std::int64_t players_per_game = 1'000'000;
  std::int64_t avatars_per_game = 200'000;
  std::int64_t games = 1'000;  // games in all (each with its records, avatars and jackpot pool)
  std::int64_t players = 10'000'000;
  std::int64_t avatars = 1'000'000;
  std::int64_t avatar_bytes = std::int64_t{4} << 30;  // 4 GiB
};

// When a jackpot win ("claim") is paid: the claiming client address contributed to that pool
// within `window`, and has not been paid a claim of that pool within `interval`.
struct ClaimRules {
  std::chrono::seconds window{std::chrono::minutes(10)};
  std::chrono::seconds interval{std::chrono::minutes(60)};
};

struct StoragePolicy {
  Quotas quotas;
  ClaimRules claims;
  // SQLite: new records and avatars are refused with 507 while the database's file system has
  // less free space than this, so that the jackpot pools keep room to grow.
  std::uint64_t min_free_disk_bytes = std::uint64_t{256} << 20;
};

// One jackpot request: a contribution to the pool of `game`, and whether the spin won it; from
// client address `client`, charged against `rate` (an empty key charges nothing).
struct JackpotRequest {
  std::string game;
  std::int64_t add = 0;
  bool win = false;
  std::string client;
  RateCharge rate;
};

// What a jackpot request is answered: the pool after it (for a win: the amount paid), or why it
// was refused.
struct JackpotAnswer {
  std::int64_t amount = 0;
  std::optional<Refusal> refusal;
};

// A stored avatar, and whether the server encoded it (avatars stored before it did are uploads
// as they came, and are encoded afresh when first read).
struct AvatarRow {
  std::string jpeg;
  bool encoded_here = false;
};

// A database failure; the operation that threw took no effect, except that a commit whose
// outcome was lost with the connection may or may not have taken effect.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every method is safe to call from many threads at once and from several server processes
// sharing one database. Methods throw StorageError on database failures. Inputs are assumed
// checked by the caller; values reach the database only as bound parameters. Times are
// microseconds of the wall clock (shared by the servers of one database).
class Storage {
 public:
  virtual ~Storage() = default;

  // Saves `writes` in order in one durable transaction, and returns each one's outcome: each
  // charges its charges and creates or replaces the record of (game, device), or, changing
  // nothing, is refused: over a rate, over a quota (for a new record), low on disk. A player
  // keeps its first registration, which breaks ties in the ranking, across updates. A failure
  // (StorageError) saves none of them.
  virtual std::vector<std::optional<Refusal>> SavePlayers(std::span<const RecordWrite> writes,
                                                          std::int64_t now_us) = 0;
  // SavePlayers of one record.
  std::optional<Refusal> SavePlayer(const PlayerRecord& record, std::span<const RateCharge> charges,
                                    std::int64_t now_us) {
    const RecordWrite write{record, {charges.begin(), charges.end()}};
    return SavePlayers(std::span(&write, 1), now_us).at(0);
  }

  // The `top` best players of `game` in ranking order (more experience first, then higher level,
  // then earlier first registration), and the row of `device` wherever it ranks, as one snapshot
  // of the database saw them.
  virtual RankingView ReadRanking(std::string_view game, std::string_view device, int top) = 0;
  // The same as one list: the top rows, followed by the row of `device` when it ranks below them.
  std::vector<RankedPlayer> Ranking(std::string_view game, std::string_view device, int top) {
    RankingView view = ReadRanking(game, device, top);
    std::vector<RankedPlayer> rows = *view.top;
    if (view.own && view.own->rank > top) rows.push_back(std::move(*view.own));
    return rows;
  }

  // Charges `charges` (all or none); refuses, changing nothing, when one is over its rate.
  virtual std::optional<Refusal> Charge(std::span<const RateCharge> charges, std::int64_t now_us) = 0;

  // Stores (or replaces) the avatar of (game, device), a picture of the server's own encoding;
  // or, changing nothing, refuses: over a quota, low on disk.
  virtual std::optional<Refusal> SaveAvatar(std::string_view game, std::string_view device,
                                            std::string_view jpeg) = 0;
  // The avatar of (game, device), if there is one.
  virtual std::optional<AvatarRow> LoadAvatar(std::string_view game, std::string_view device) = 0;
  // Replaces an avatar that the server did not encode, if it is still stored, by `jpeg`; with
  // no `jpeg`, deletes it.
  virtual void ReplaceOldAvatar(std::string_view game, std::string_view device,
                                std::optional<std::string_view> jpeg) = 0;

  // The current pool of `game`: `seed` while nobody has touched it.
  virtual std::int64_t JackpotAmount(std::string_view game, std::int64_t seed) = 0;
  // Settles `requests` in order (rates, claim rules, the games quota, then the jackpot rules) in
  // one durable transaction, and returns each one's answer. Pools start at `seed`. Runs on a
  // database connection of its own, ahead of the other writers of this process.
  virtual std::vector<JackpotAnswer> ApplyJackpot(std::span<const JackpotRequest> requests, std::int64_t seed,
                                                  std::int64_t now_us) = 0;
  // The same, returning as soon as the transaction is written, maybe before it is on the disk:
  // AwaitDurable(sync) returns once it is there (and throws StorageError when it cannot be). The
  // next group's statements then run while this one syncs. A back-end whose commits are durable
  // when they return answers with sync 0.
  struct WrittenJackpot {
    std::vector<JackpotAnswer> answers;
    std::uint64_t sync = 0;
  };
  virtual WrittenJackpot WriteJackpot(std::span<const JackpotRequest> requests, std::int64_t seed,
                                      std::int64_t now_us) {
    return {ApplyJackpot(requests, seed, now_us), 0};
  }
  virtual void AwaitDurable(std::uint64_t /*sync*/) {}

  // Housekeeping, called a few times a second from one thread: now and then (once a minute)
  // forgets the limits' state that no longer matters at `now_us` (full buckets, contributions and
  // claims older than their rules), a few thousand rows a transaction.
  virtual void Housekeep(std::int64_t now_us) = 0;
};

// True for the URLs that name a PostgreSQL database ("postgresql://…" or "postgres://…").
bool IsPostgresUrl(std::string_view url);

// Opens (creating or upgrading the schema if needed) the database at `url`: a PostgreSQL URL, or
// else the path of a SQLite file. Throws StorageError when it cannot.
std::unique_ptr<Storage> OpenStorage(const std::string& url, const StoragePolicy& policy = {});

// The microseconds of the wall clock now.
std::int64_t WallClockMicros();

}  // namespace server
