// What every scene carries on top: the main camera, the debug console, the advertising
// layer's view (banner strip and interstitial) and the notice of a saved game restored. Machine scenes also show the first ad
// network's interstitial when they start.
#include <string>

#include "content/lobby_scene.h"
#include "content/scene_parts.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "screens/advertising.h"
#include "screens/console.h"
#include "screens/restore_notice.h"
#include "screens/screen_fitting.h"

namespace slots::content {

using namespace platform;

void BuildCommonOverlay(Kit& kit, Scene& scene) {
    GameObject* camObj = kit.Node("Main Camera", nullptr, {0, 0, -10});
    auto* camera = camObj->AddComponent<Camera>();
    camera->isMain = true;
    camera->orthographicSize = 3.6f;
    camObj->AddComponent<ResetAspect>()->projection = CameraProjection::Orthographic;

    kit.Node("Console", nullptr)->AddComponent<Console>();

    GameObject* layer = kit.Node("AdLayer", nullptr);
    auto* view = layer->AddComponent<AdLayerView>();
    auto* banner = kit.Picture("AdBanner", &layer->transform, {0, -335}, "UI/PanelBlue", {1280, 50});
    banner->gameObject()->SetActive(false);
    view->banner = banner->gameObject();
    GameObject* full = kit.Node("AdInterstitial", &layer->transform);
    kit.Picture("Picture", &full->transform, {}, "UI/PanelDark", {1280, 720});
    kit.Label("Caption", &full->transform, {}, "ADVERTISEMENT", 48, {800, 70});
    kit.Btn("butCloseAd", &full->transform, {590, 320}, "", {56, 56}, "UI/Close")->AddOnClick([view] { view->Close(); });
    full->SetActive(false);
    view->interstitial = full;

    // Above everything else: the saved game could not be read, and what it was restored to.
    GameObject* notice = kit.Node("RestoreNotice", nullptr);
    auto* restore = notice->AddComponent<RestoreNotice>();
    GameObject* box = kit.Node("RestorePanel", &notice->transform);
    kit.Picture("Picture", &box->transform, {}, "UI/PanelDark", {760, 240});
    restore->message = kit.Label("RestoreMessage", &box->transform, {0, 30}, "", 26, {700, 130});
    kit.Btn("butCloseRestore", &box->transform, {0, -75}, "OK", {160, 56})->AddOnClick([restore] { restore->Close(); });
    box->SetActive(false);
    restore->panel = box;

    if (scene.name() != kLobbyScene) kit.Node("Ads", nullptr)->AddComponent<InterstitialAdHook>();
}

}  // namespace slots::content
