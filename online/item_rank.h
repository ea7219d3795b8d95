#pragma once
// The view of one ranking row, or of the player's own panel (which also carries the name
// editor).
#include <string>

#include "online/user_rank.h"
#include "platform/input_field.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace slots {

class RankingController;

class ItemRank : public platform::Behaviour<ItemRank> {
public:
    platform::Text* Name = nullptr;
    platform::Text* EXP = nullptr;
    platform::Text* Rank = nullptr;
    platform::Text* Level = nullptr;
    platform::Text* Credit = nullptr;
    platform::Image* Avatar = nullptr;
    platform::GameObject* frameFire = nullptr;     // may be absent: shown on the top row only
    platform::GameObject* updateObj = nullptr;     // may be absent: the name editor
    platform::InputField* textUpdate = nullptr;    // may be absent: the name entry
    RankingController* ranking = nullptr;          // the screen's ranking component (set by the scene)

    ItemRank() = default;
    // A copy remembers its original, so that Rebind can point its references at the copy's
    // own children (Instantiate copies references as they are).
    ItemRank(const ItemRank& o);

    // Shows one row: texts, the avatar (a built-in picture or a download), the top row's
    // decoration; resets and closes the name editor.
    void UpdateData(const UserRank& rank);
    // Saves the typed name ("playerName") and sends it with a "getrank".
    void SaveUpdate();
    // Downloads an uploaded avatar into Avatar, decoded within the avatar bounds off the main
    // thread. A failed download, a picture out of bounds, or a row destroyed meanwhile, changes
    // nothing.
    platform::Routine GetAvatar(std::string avatar);

    // Points references into the original's children at the same children of this copy.
    // Does nothing for an original or a copy already rebound.
    void Rebind();

    void Awake() override { Rebind(); }
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;

private:
    platform::Ref<const platform::GameObject> original_;
};

}  // namespace slots
