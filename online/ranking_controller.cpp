/*
 * Sends the player's stored record to the server and turns the reply to a "getrank" into the
 * ranking list and the player's panel. Post builds its form from the settings store, so a changed
 * setting must be stored before PostData is called, as ChangeAvatar does. A reply goes from Post
 * through lstRank to UpdateList, which clones the row template and has the clone's ItemRank fill
 * in the texts and picture. The template itself has to survive each rebuild, because the next
 * reply clones it again.
 */
#include "online/ranking_controller.h"

#include "core/slot_machine.h"
#include "online/item_rank.h"
#include "online/server_address.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace slots {

using platform::Engine;
using platform::GameObject;


namespace {
ItemRank* RowOf(GameObject* obj) { return obj ? obj->GetComponent<ItemRank>() : nullptr; }
}  // namespace

void RankingController::Awake() {
    if (itemRank) itemRank->SetActive(false);
    if (userRank) userRank->SetActive(false);
    if (itemAvatar) {
        itemAvatar->SetActive(false);
        platform::Transform* parent = itemAvatar->transform.parent();
        for (std::size_t k = 0; k < avatar.size(); ++k) {
            GameObject* copy = scene()->Instantiate(itemAvatar, parent, true);
            copy->name = itemAvatar->name + std::to_string(k);  // the QA driver clicks by name
            if (auto* image = copy->GetComponent<platform::Image>()) image->sprite = avatar[k];
            if (auto* button = copy->GetComponent<platform::Button>()) {
                // Drops whatever listeners the copy came with, so a click runs only the one added
                // below.
                button->RemoveAllListeners();
                // The click handler holds a Ref, so it can tell when the button is gone. The index
                // is worked out at click time from the sibling position: the copy for k = 1 is
                // child 2, and 2 - 1 picks avatar[1]. Reordering these siblings would therefore
                // change what each button selects.
                platform::Ref<GameObject> self(copy);
                // The template is the first child, so the k-th copy sits at k + 1.
                button->AddOnClick([this, self] {
                    if (self) ChangeAvatar(self->transform.GetSiblingIndex() - 1);
                });
            }
            copy->SetActive(true);
        }
    }
    // A missing setting and a stored "-1" both mean no avatar was chosen yet. The draw replaces
    // "-1" with an index, so later starts skip it.
    const std::string stored = platform::Settings().GetString("playerAvatar", "-1");
    if (stored == "-1") ChangeAvatar(-1);
}

void RankingController::Start() { PostData("update"); }

void RankingController::OnEnable() {
    auto& picker = Engine::Current().picker;
    // An id of 0 stands for no subscription. Dropping an earlier one first keeps a picked picture
    // from being handled twice.
    if (pickerSubscription_) picker.Unsubscribe(pickerSubscription_);
    pickerSubscription_ = picker.Subscribe(
        [this](const std::string& path, int orientation) { OnImageSelect(path, orientation); },
        [this](const std::string& path, std::shared_ptr<const platform::Picture> tex, int orientation) {
            OnImageLoad(path, std::move(tex), orientation);
        });
}

void RankingController::OnDisable() {
    // The component can be disabled when no engine is current, and then there is no picker to
    // reach.
    if (pickerSubscription_ && Engine::HasCurrent()) Engine::Current().picker.Unsubscribe(pickerSubscription_);
    pickerSubscription_ = 0;
}

void RankingController::PostData(const std::string& type) { platform::StartRoutine(this, Post(type)); }

// The type is taken by value because the routine still reads it after its first wait, when the
// caller's string may be gone.
platform::Routine RankingController::Post(std::string type) {
    // The record names the machine's game; without a machine there is nothing to post.
    if (!machine) co_return;
    Engine& engine = Engine::Current();
    const std::string device = engine.device.Identifier();
    const platform::SettingsStore& s = engine.settings();
    const platform::HttpRequestRef req = engine.http.PostForm(ServerURL() + "/SLOTs/PHP/Control.php",
                                                              {{"type", type},
                                                               {"game", machine->gameID},
                                                               {"name", s.GetString("playerName", "PLAYER")},
                                                               {"device", device},
                                                               {"exp", s.GetString("playerEXP", "0")},
                                                               {"level", std::to_string(s.GetInt("playerLevel", 1))},
                                                               {"credit", s.GetString("mm", "0")},
                                                               {"avatar", s.GetString("playerAvatar", "-1")}});
    while (!req->isDone()) co_await platform::Wait(0.1);
    if (type != "getrank") co_return;
    // A failed transfer counts as a reply without rows, whatever body came with it; the
    // player is told the ranking is offline (the rows shown, if any, are the last ones known).
    if (statusLabel) statusLabel->text = req->status() == 0 && !req->error().empty() ? "offline" : "";
    // A failed or empty reply clears lstRank but returns before UpdateList, so the rows on screen
    // stay.
    lstRank = req->error().empty() ? JsonHelper::FromJson<UserRank>(req->text()) : std::vector<UserRank>{};
    if (lstRank.empty()) co_return;
    UpdateList(lstRank, device);
}

void RankingController::UpdateList(const std::vector<UserRank>& rows, const std::string& device) {
    platform::Transform* list = itemRank ? itemRank->transform.parent() : nullptr;
    if (list) {
        for (int i = 0; i < list->childCount(); ++i) {
            GameObject* child = list->GetChild(i)->gameObject;
            if (child != itemRank) scene()->Destroy(child);
        }
    }
    const int count = static_cast<int>(rows.size());
    for (const UserRank& row : rows) {
        // The player's own row can come along with a rank beyond the listed places. With 11 rows,
        // one ranked "57" fails 57 <= 11 and is left out of the list, yet it still fills the panel
        // below.
        if (list && RankNumber(row.Rank) <= count) {
            GameObject* copy = scene()->Instantiate(itemRank, list, true);
            copy->SetActive(true);
            if (ItemRank* view = RowOf(copy)) {
                // Until this call the copy's references may still point at the template's
                // children, and UpdateData would write there. If the copy's Awake has already
                // rebound it, this does nothing.
                view->Rebind();
                view->UpdateData(row);
            }
        }
        // A row without a User never counts as the player's, even if the device identifier is
        // empty too.
        if (!row.User.empty() && row.User == device && userRank) {
            userRank->SetActive(true);
            if (ItemRank* panel = RowOf(userRank)) panel->UpdateData(row);
        }
    }
}

void RankingController::ChangeAvatar(int index) {
    if (index == -1) index = platform::PresentationRandom().Range(0, static_cast<int>(avatar.size()));
    auto& settings = platform::Settings();
    settings.SetString("playerAvatar", std::to_string(index));
    settings.Flush();
    ItemRank* panel = RowOf(userRank);
    if (panel && panel->Avatar && index >= 0 && index < static_cast<int>(avatar.size()))
        panel->Avatar->sprite = avatar[static_cast<std::size_t>(index)];
    PostData("getrank");
}

bool RankingController::OnMessage(std::string_view name, const platform::MessageArg& arg) {
    // A known name counts as handled even when its argument has the wrong type; the request is
    // then dropped.
    if (name == "GetData" || name == "PostData") {
        if (auto* type = std::get_if<std::string>(&arg)) PostData(*type);
        return true;
    }
    if (name == "ChangeAvatar") {
        if (auto* index = std::get_if<int>(&arg)) ChangeAvatar(*index);
        return true;
    }
    if (name == "SelectAvatar") {
        SelectAvatar();
        return true;
    }
    return false;
}

}  // namespace slots
