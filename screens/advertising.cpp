/*
 * Connects scene components to two advertising networks and shows their state on screen. The first
 * network is driven straight from each hook's Start. For the second, InterstitialAdLoader
 * configures the default instance and publishes it in sdkInstance, which InterstitialAdScheduler
 * polls until an interstitial is ready. AdLayerView copies the ads screen flags onto its two
 * objects.
 */
#include "screens/advertising.h"

#include "platform/engine.h"

namespace slots {

using namespace platform;

thread_local std::weak_ptr<SecondAdNetwork> InterstitialAdLoader::sdkInstance;

void BannerAdHook::Start() {
    FirstAdNetwork& network = Engine::Current().ads.first();
    network.Initialize();
    network.AddBanner(BannerType::ThreeD, BannerPosition::Bottom);
}

void InterstitialAdHook::Start() {
    FirstAdNetwork& network = Engine::Current().ads.first();
    network.Initialize();
    network.ShowInterstitial();
    network.LoadInterstitial();
}

void InterstitialAdLoader::Start() {
    if (SDKKey.empty() || SDKKey == kPlaceholderKey) {
        // A note for whoever ships the game, not for players: the log's debug level.
        Log().Debug("Please enter the advertising SDK key on " + transform()->Path() + " (setting \"" +
                      kSettingKey + "\"); interstitials stay off until then.");
        return;
    }
    auto instance = Engine::Current().ads.SecondDefaultInstance();
    // Held weakly: the scheduler's lock() gives null until a loader has got this far, or once the
    // instance is gone, and its Update then just waits.
    sdkInstance = instance;
    instance->SetSDKKey(SDKKey);
    instance->Initialize();
    instance->PreloadInterstitial();
}

void InterstitialAdScheduler::Update() {
    if (!showPending) return;
    auto instance = InterstitialAdLoader::sdkInstance.lock();
    if (!instance || !instance->IsInitialized()) return;
    if (!instance->IsInterstitialReady()) {
        instance->PreloadInterstitial();
        return;
    }
    // Cleared before showing, so later frames return at once until Start sets it again.
    showPending = false;
    instance->ShowInterstitial();
    Log().Info("Showing an interstitial ad");
}

void AdLayerView::LateUpdate() {
    const AdScreen& screen = Engine::Current().ads.screen;
    if (banner && banner->activeSelf() != screen.banner) banner->SetActive(screen.banner);
    if (interstitial && interstitial->activeSelf() != screen.interstitial) interstitial->SetActive(screen.interstitial);
}

void AdLayerView::Close() {
    Engine::Current().ads.CloseInterstitial();
    LateUpdate();
}

}  // namespace slots
