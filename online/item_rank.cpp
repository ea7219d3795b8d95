#include "online/item_rank.h"

#include "platform/format.h"

#include <optional>
#include <vector>

#include "core/slot_machine.h"
#include "online/ranking_controller.h"
#include "online/server_address.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/picture.h"
#include "platform/scene.h"

namespace slots {

using platform::Engine;
using platform::GameObject;

namespace {

// Child indices leading from `root` down to `obj`; nullopt when obj is not root or below it.
std::optional<std::vector<int>> IndexPath(const GameObject* root, const GameObject* obj) {
    std::vector<int> path;
    for (const platform::Transform* t = &obj->transform; t; t = t->parent()) {
        if (t->gameObject == root) return std::vector<int>(path.rbegin(), path.rend());
        path.push_back(t->GetSiblingIndex());
    }
    return std::nullopt;
}

GameObject* Follow(GameObject* root, const std::vector<int>& path) {
    platform::Transform* t = &root->transform;
    for (int i : path) {
        t = t->GetChild(i);
        if (!t) return nullptr;
    }
    return t->gameObject;
}

GameObject* Remap(GameObject* ref, const GameObject* from, GameObject* to) {
    if (!ref) return nullptr;
    const auto path = IndexPath(from, ref);
    return path ? Follow(to, *path) : ref;  // a reference outside the original stays
}

template <class T>
T* Remap(T* ref, const GameObject* from, GameObject* to) {
    if (!ref) return nullptr;
    GameObject* o = Remap(ref->gameObject(), from, to);
    if (o == ref->gameObject()) return ref;
    return o ? o->template GetComponent<T>() : nullptr;
}

}  // namespace

ItemRank::ItemRank(const ItemRank& o)
    : Behaviour(o),
      Name(o.Name),
      EXP(o.EXP),
      Rank(o.Rank),
      Level(o.Level),
      Credit(o.Credit),
      Avatar(o.Avatar),
      frameFire(o.frameFire),
      updateObj(o.updateObj),
      textUpdate(o.textUpdate),
      ranking(o.ranking),
      original_(o.gameObject()) {}

void ItemRank::Rebind() {
    const GameObject* from = original_.get();
    original_ = {};
    if (!from || !gameObject()) return;
    GameObject* to = gameObject();
    Name = Remap(Name, from, to);
    EXP = Remap(EXP, from, to);
    Rank = Remap(Rank, from, to);
    Level = Remap(Level, from, to);
    Credit = Remap(Credit, from, to);
    Avatar = Remap(Avatar, from, to);
    frameFire = Remap(frameFire, from, to);
    updateObj = Remap(updateObj, from, to);
    textUpdate = Remap(textUpdate, from, to);
}

namespace {
// A count the server sends as decimal text, grouped by thousands; any other text as it came.
std::string Grouped(const std::string& text) {
    double value = 0;
    return platform::ParseDouble(text, value) ? platform::FormatMoney(value) : text;
}
}  // namespace

void ItemRank::UpdateData(const UserRank& rank) {
    if (Name) Name->text = rank.Name;
    if (Level) Level->text = std::to_string(rank.Level);
    if (EXP) EXP->text = Grouped(rank.EXP);
    if (Credit) Credit->text = Grouped(rank.Credit);
    if (Rank) Rank->text = rank.Rank;

    int picture = 0;
    if (ParseInt(rank.Avatar, picture)) {
        // 0 and -1 keep the template's picture, as does a number past the built-in ones.
        const RankingController* rc = ranking;
        if (rc && Avatar && picture >= 1 && picture < static_cast<int>(rc->avatar.size()))
            Avatar->sprite = rc->avatar[static_cast<std::size_t>(picture)];
    } else {
        // The download belongs to the ranking component, which stays active while the screen is
        // closed; the row only receives the result if it still exists then.
        platform::Component* owner = ranking;
        if (!owner || !owner->isActiveAndEnabled()) owner = this;
        platform::StartRoutine(owner, GetAvatar(rank.Avatar));
    }

    if (frameFire) frameFire->SetActive(rank.Rank == "1");
    if (textUpdate) textUpdate->text = rank.Name;
    if (updateObj) updateObj->SetActive(false);
}

void ItemRank::SaveUpdate() {
    if (!textUpdate) return;
    const std::string name = textUpdate->text;
    if (Name) Name->text = name;
    auto& settings = platform::Settings();
    settings.SetString("playerName", name);
    settings.Flush();
    if (updateObj) updateObj->SetActive(false);
    if (ranking) ranking->PostData("getrank");
}

platform::Routine ItemRank::GetAvatar(std::string avatar) {
    if (avatar.empty() || avatar == "-1") co_return;
    const SlotMachine* machine = ranking ? ranking->machine : nullptr;
    if (!machine) co_return;
    platform::Ref<ItemRank> self(this);
    const std::string url = ServerURL() + "/SLOTs/PHP/avatars/" + platform::UrlEscape(machine->gameID) + "/" +
                            platform::UrlEscape(avatar) + ".jpg";
    const platform::HttpRequestRef req = Engine::Current().http.Get(url);
    while (!req->isDone()) co_await platform::Wait(0.1);
    if (!req->error().empty()) co_return;
    // Decoded within the avatar bounds on the decoding thread; the frames go on meanwhile, and
    // the picture is taken at the next poll (waiting only for what a slow decode has left).
    const auto decode = platform::DecodePictureInBackground(req->text(), platform::kAvatarBounds);
    co_await platform::Wait(0.1);
    std::optional<platform::Picture> picture = decode->Take();
    if (!picture || !self || !self->Avatar) co_return;
    self->Avatar->sprite = platform::SpriteFromPicture(std::make_shared<const platform::Picture>(std::move(*picture)));
}

bool ItemRank::OnMessage(std::string_view name, const platform::MessageArg&) {
    if (name == "SaveUpdate") {
        SaveUpdate();
        return true;
    }
    return false;
}

}  // namespace slots
