#pragma once
// The advertising hooks: small scene components that call the advertising networks when their
// scene starts (platform/ads.h), and the view that shows what the networks put on screen.
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/object.h"

namespace slots {

// Puts the first network's three-dimensional banner at the bottom of the screen (for good).
class BannerAdHook : public platform::Behaviour<BannerAdHook> {
public:
    void Start() override;
};

// Shows the first network's interstitial loaded by an earlier start, then loads the next one.
class InterstitialAdHook : public platform::Behaviour<InterstitialAdHook> {
public:
    void Start() override;
};

// Sets up the second network with the SDK key and preloads an interstitial. An empty key, or
// the placeholder that stands until a real key is set, is not a key: it warns and stops.
class InterstitialAdLoader : public platform::Behaviour<InterstitialAdLoader> {
public:
    static constexpr const char* kPlaceholderKey = "insert SDK key here";
    // The settings-store key that holds the SDK key (the scenes read it from there).
    static constexpr const char* kSettingKey = "adSdkKey";

    std::string SDKKey = kPlaceholderKey;
    // The second network's instance, shared with the scheduler once a loader has set it up.
    static thread_local std::weak_ptr<platform::SecondAdNetwork> sdkInstance;

    void Start() override;
};

// Shows one interstitial of the second network per scene start, as soon as one is ready.
class InterstitialAdScheduler : public platform::Behaviour<InterstitialAdScheduler> {
public:
    bool showPending = false;
    void Start() override { showPending = true; }
    void Update() override;
};

// Mirrors the advertising layer's screen: the banner strip and the interstitial, which its
// close control takes away.
class AdLayerView : public platform::Behaviour<AdLayerView> {
public:
    platform::GameObject* banner = nullptr;
    platform::GameObject* interstitial = nullptr;
    void LateUpdate() override;
    void Close();
};

}  // namespace slots
