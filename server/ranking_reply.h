#pragma once
// The reply to a "getrank": {"Items": [UserRank…]}, the top rows followed by the asking player's
// own row when it ranks below them. The text of each game's top rows is kept beside the rows it
// was made of, so that while they are unchanged a reply costs a copy of it and one row's text.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "storage.h"

namespace server {

class RankingReplies {
 public:
  // Games whose text is kept at most (beyond that the texts start over).
  static constexpr std::size_t kMaxGames = 1024;

  // The reply body for `view` of the ranking of `game` with `top` rows above the player's own.
  std::string Reply(std::string_view game, const RankingView& view, int top);

  // The text of one row, as the reply carries it.
  static std::string RowText(const RankedPlayer& row);

 private:
  struct Kept {
    std::shared_ptr<const TopRows> rows;
    std::shared_ptr<const std::string> text;  // the rows' texts joined by commas
  };
  // The text of `rows`, the top rows of `game`: the kept one while they are the same rows.
  std::shared_ptr<const std::string> TopText(std::string_view game, const std::shared_ptr<const TopRows>& rows);

  std::mutex mutex_;  // of the texts only: never held while the database is asked
  std::map<std::string, Kept, std::less<>> kept_;
};

}  // namespace server
