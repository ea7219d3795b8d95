/*
 * Assembles the JSON ranking reply by joining already serialized rows, without building one large
 * JSON value. Reply gets the shared top text from TopText, which calls RowText only for a changed
 * row set, then appends the player's row.
 */
#include "ranking_reply.h"

#include <nlohmann/json.hpp>

namespace server {

std::string RankingReplies::RowText(const RankedPlayer& row) {
  return nlohmann::json{{"User", row.player.device},
                        {"Name", row.player.name},
                        {"EXP", std::to_string(row.player.exp)},
                        {"Level", row.player.level},
                        {"Rank", std::to_string(row.rank)},
                        {"Credit", row.player.credit},
                        {"Avatar", row.player.avatar}}
      .dump();
}

std::shared_ptr<const std::string> RankingReplies::TopText(std::string_view game,
                                                          const std::shared_ptr<const TopRows>& rows) {
  {
    std::lock_guard lock(mutex_);
    const auto it = kept_.find(game);
    // Compares pointers, not contents; the kept entry owns its rows, so their address cannot be
    // reused by a newer set.
    if (it != kept_.end() && it->second.rows == rows) return it->second.text;
  }
  // Built unlocked, so two threads may both do this work; the later insert stays.
  auto text = std::make_shared<std::string>();
  for (const RankedPlayer& row : *rows) {
    if (!text->empty()) *text += ',';
    *text += RowText(row);
  }
  std::lock_guard lock(mutex_);
  if (kept_.size() >= kMaxGames && !kept_.count(game)) kept_.clear();
  kept_.insert_or_assign(std::string(game), Kept{rows, text});
  return text;
}

std::string RankingReplies::Reply(std::string_view game, const RankingView& view, int top) {
  const std::shared_ptr<const std::string> top_text = TopText(game, view.top);
  std::string own;
  // With top 10, rank 10 adds nothing and rank 11 is appended.
  if (view.own && view.own->rank > top) own = RowText(*view.own);
  std::string body;
  // The fixed characters need at most 13 bytes: 10 opening, one comma, two closing.
  body.reserve(top_text->size() + own.size() + 16);
  body += "{\"Items\":[";
  body += *top_text;
  if (!own.empty()) {
    if (!top_text->empty()) body += ',';
    body += own;
  }
  body += "]}";
  return body;
}

}  // namespace server
