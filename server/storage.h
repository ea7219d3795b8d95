#pragma once
// What the game server keeps: player records for the ranking, uploaded avatars and the jackpot
// pools. Two back-ends implement it: SQLite (one file) and PostgreSQL (shared by several servers).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// One jackpot request: a contribution to the pool of `game`, and whether the spin won it.
struct JackpotRequest {
  std::string game;
  std::int64_t add = 0;
  bool win = false;
};

// A database failure; the operation that threw took no effect, except that a commit whose
// outcome was lost with the connection may or may not have taken effect.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every method is safe to call from many threads at once and from several server processes
// sharing one database. Methods throw StorageError on database failures. Inputs are assumed
// checked by the caller; values reach the database only as bound parameters.
class Storage {
 public:
  virtual ~Storage() = default;

  // Creates or replaces the record of (game, device). A player keeps its first registration,
  // which breaks ties in the ranking, across updates.
  virtual void SavePlayer(const PlayerRecord& record) = 0;

  // The `top` best players of `game` in ranking order (more experience first, then higher level,
  // then earlier first registration), followed by the row of `device` when it ranks below them.
  virtual std::vector<RankedPlayer> Ranking(std::string_view game, std::string_view device,
                                            int top) = 0;

  // Stores (or replaces) the avatar picture of (game, device).
  virtual void SaveAvatar(std::string_view game, std::string_view device,
                          std::string_view jpeg) = 0;
  // The avatar picture of (game, device), if one was uploaded.
  virtual std::optional<std::string> LoadAvatar(std::string_view game,
                                                std::string_view device) = 0;

  // The current pool of `game`: `seed` while nobody has touched it.
  virtual std::int64_t JackpotAmount(std::string_view game, std::int64_t seed) = 0;
  // Applies `requests` in order, under the jackpot rules, in one durable transaction, and returns
  // each request's answer (pool after it, or amount paid for a win). Pools start at `seed`.
  virtual std::vector<std::int64_t> ApplyJackpot(std::span<const JackpotRequest> requests,
                                                 std::int64_t seed) = 0;
};

// True for the URLs that name a PostgreSQL database ("postgresql://…" or "postgres://…").
bool IsPostgresUrl(std::string_view url);

// Opens (creating the schema if needed) the database at `url`: a PostgreSQL URL, or else the path
// of a SQLite file. Throws StorageError when it cannot.
std::unique_ptr<Storage> OpenStorage(const std::string& url);

}  // namespace server
