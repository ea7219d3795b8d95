// The player's own avatar picture: the gallery picker, scaling, and the upload.
#include <utility>

#include "core/slot_machine.h"
#include "online/item_rank.h"
#include "online/ranking_controller.h"
#include "online/server_address.h"
#include "platform/engine.h"
#include "platform/http.h"

namespace slots {

using platform::Engine;
using platform::Picture;

namespace {
constexpr int kAvatarSide = 128;
constexpr int kJpegQuality = 75;
// A strip of a picture would scale to a huge one; the server takes no side above this.
constexpr long long kMaxUploadSide = 4096;

// The scaled size: the shorter side 128, the longer one in proportion, truncated.
std::pair<long long, long long> AvatarSize(int w, int h) {
    // A 400 by 200 picture becomes 256 by 128. The side is widened before multiplying, so a large
    // one cannot overflow an int.
    if (w > h) return {static_cast<long long>(w) * kAvatarSide / h, kAvatarSide};
    return {kAvatarSide, static_cast<long long>(h) * kAvatarSide / w};
}
}  // namespace

void RankingController::SelectAvatar() { Engine::Current().picker.PickImage(true, 1.0f); }

void RankingController::OnImageSelect(const std::string& imgPath, int) {
    platform::Log().Info("Image Location : " + imgPath);
    platform::StartRoutine(this, LoadImage(imgPath));
}

void RankingController::OnImageLoad(const std::string& imgPath, std::shared_ptr<const Picture> tex, int) {
    platform::Log().Info("Image Location : " + imgPath);
    // The picture is shown only when the row, its ItemRank, the avatar image and the picture
    // itself are all there.
    ItemRank* panel = userRank ? userRank->GetComponent<ItemRank>() : nullptr;
    if (panel && panel->Avatar && tex) panel->Avatar->sprite = platform::SpriteFromPicture(std::move(tex));
}

platform::Routine RankingController::LoadImage(std::string path) {
    // The local file is fetched through the HTTP client, so it is awaited and decoded like a
    // download.
    const platform::HttpRequestRef req = Engine::Current().http.Get("file://" + path);
    while (!req->isDone()) co_await platform::Wait(0.1);
    co_await platform::NextFrame();
    // A failed load and a file that gives no picture both end here without an upload.
    std::optional<Picture> picture = req->error().empty() ? req->texture() : std::nullopt;
    if (!picture) co_return;
    const auto [w, h] = AvatarSize(picture->width, picture->height);
    // Checked before Resize allocates the result. A 10 by 320 picture gives 128 by 4096 and
    // passes, while 10 by 321 gives 4108 and is refused.
    if (w > kMaxUploadSide || h > kMaxUploadSide) {
        platform::Log().Warning("picture too narrow for an avatar: " + path);
        co_return;
    }
    platform::StartRoutine(this, UploadPNG(Resize(*picture)));
}

Picture RankingController::Resize(const Picture& source) {
    // An empty picture has no side to divide by, so it is returned before AvatarSize runs.
    if (source.empty()) return source;
    const auto [w, h] = AvatarSize(source.width, source.height);
    return platform::ResizeBilinear(source, static_cast<int>(w), static_cast<int>(h));
}

platform::Routine RankingController::UploadPNG(Picture tex) {
    if (!machine) co_return;
    Engine& engine = Engine::Current();
    const std::string device = engine.device.Identifier();
    std::string jpeg = platform::EncodeJpeg(tex, kJpegQuality);
    const platform::HttpRequestRef req =
        engine.http.PostMultipart(ServerURL() + "/SLOTs/PHP/uploadPNG.php", {{"game", machine->gameID}, {"device", device}},
                                  {{"fileUpload", device + ".jpg", "application/octet-stream", std::move(jpeg)}});
    while (!req->isDone()) co_await platform::Wait(0.1);
    // Only the exact text "Done" counts as success. Otherwise the stored avatar setting stays as
    // it was.
    if (req->text() != "Done") co_return;
    auto& settings = engine.settings();
    settings.SetString("playerAvatar", device);
    settings.Flush();
    // Asks for the ranking only now, when the server has confirmed the new picture.
    PostData("getrank");
}

}  // namespace slots
