#pragma once
// The ranking component of a machine scene: posts the player's record to the game's server,
// rebuilds the ranking list from the replies, and keeps the player's avatar (built-in
// pictures, or a picked picture that it uploads).
#include <memory>
#include <string>
#include <vector>

#include "online/user_rank.h"
#include "platform/object.h"
#include "platform/picture.h"
#include "platform/routine.h"
#include "platform/sprite.h"
#include "platform/ui.h"

namespace slots {

class SlotMachine;

class RankingController : public platform::Behaviour<RankingController> {
public:
    // ---- scene references (set by the scene) ---------------------------------------------
    platform::GameObject* itemRank = nullptr;    // row template (has an ItemRank); its parent is the list
    platform::GameObject* userRank = nullptr;    // the player's panel (has an ItemRank)
    platform::GameObject* itemAvatar = nullptr;  // avatar button template: first child of its parent
    std::vector<platform::SpriteRef> avatar;     // the built-in avatar pictures, in choice order
    const SlotMachine* machine = nullptr;        // whose game the records name; nothing is posted without it

    std::vector<UserRank> lstRank;  // the rows of the last ranking reply
    // Says "offline" while the last ranking request got no answer ("" once one came).
    platform::Text* statusLabel = nullptr;

    // ---- lifecycle ---------------------------------------------------------------------------
    // Hides the templates and the panel, makes one button per built-in
    // picture, and on a first start draws an avatar at random.
    void Awake() override;
    // Posts an "update".
    void Start() override;
    // Listens to the gallery picker while active.
    void OnEnable() override;
    void OnDisable() override;

    // ---- ranking protocol --------------------------------------------------------------------
    // Starts posting the player's record with this type ("update", "getrank") and returns at
    // once. The reply to exactly "getrank" rebuilds the list when it holds rows.
    void PostData(const std::string& type);
    // The same, for screen controls.
    void GetData(const std::string& type) { PostData(type); }
    // Replaces every listed row by the rows of a reply whose rank is at most their number, and
    // fills the player's panel from the row of `device`.
    void UpdateList(const std::vector<UserRank>& rows, const std::string& device);

    // ---- avatars -----------------------------------------------------------------------------
    // Picks built-in picture `index` (-1: one at random), stores it, shows it in the panel and
    // posts a "getrank".
    void ChangeAvatar(int index);
    // Opens the gallery picker (one picture, cropped square).
    void SelectAvatar();
    // The picker's events; the orientation is ignored.
    void OnImageSelect(const std::string& imgPath, int orientation);
    void OnImageLoad(const std::string& imgPath, std::shared_ptr<const platform::Picture> tex, int orientation);
    // Reads a picture file, scales it and starts its upload.
    platform::Routine LoadImage(std::string path);
    // A copy whose shorter side is 128 pixels, the longer one in proportion (bilinear).
    static platform::Picture Resize(const platform::Picture& source);
    // Uploads the picture as JPEG; on "Done" the device identifier becomes the avatar.
    platform::Routine UploadPNG(platform::Picture tex);

    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;

private:
    platform::Routine Post(std::string type);
    int pickerSubscription_ = 0;
};

}  // namespace slots
