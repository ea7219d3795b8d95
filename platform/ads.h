#pragma once
// The advertising layer: a local stand-in for the two advertising networks that the game
// calls. It keeps what a network would put on screen (a banner strip, a closable interstitial)
// as plain data for the front-end, and records every request so that tests and QA can see
// what the game asked for. An interstitial is loaded, becomes ready `loadSeconds` of game
// time later, and is then shown once.
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AdRequest {
    std::string network;  // "first" or "second"
    std::string call;     // "initialize", "banner", "load", "show", "set-key", "preload", ...
    double t;             // game time
};

enum class BannerType { Standard, ThreeD };
enum class BannerPosition { Top, Bottom };

class AdService;

// The first network: reads its application identifier from its own configuration.
class FirstAdNetwork {
public:
    void Initialize();
    bool initialized() const { return initialized_; }
    void AddBanner(BannerType type, BannerPosition position);
    // Shows the interstitial loaded before, when it is ready; otherwise nothing.
    void ShowInterstitial();
    void LoadInterstitial();
    bool interstitialReady() const;

private:
    friend class AdService;
    explicit FirstAdNetwork(AdService* s) : s_(s) {}
    AdService* s_;
    bool initialized_ = false;
    bool loaded_ = false;
    double readyAt_ = 0;
};

// The second network: one default instance, initialised with an SDK key.
class SecondAdNetwork {
public:
    void SetSDKKey(const std::string& key);
    const std::string& sdkKey() const { return key_; }
    // Needs a key; without one it stays uninitialised.
    void Initialize();
    bool IsInitialized() const { return initialized_; }
    void PreloadInterstitial();
    bool IsInterstitialReady() const;
    // Shows the preloaded interstitial when it is ready; otherwise nothing.
    void ShowInterstitial();

private:
    friend class AdService;
    explicit SecondAdNetwork(AdService* s) : s_(s) {}
    AdService* s_;
    std::string key_;
    bool initialized_ = false;
    bool loaded_ = false;
    double readyAt_ = 0;
};

// What the networks show now, for the front-end to draw.
struct AdScreen {
    bool banner = false;
    BannerType bannerType = BannerType::Standard;
    BannerPosition bannerPosition = BannerPosition::Bottom;
    bool interstitial = false;        // an interstitial covers the screen until closed
    std::string interstitialNetwork;  // which network showed it
    int interstitialsShown = 0;
};

class AdService {
public:
    AdService();
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    FirstAdNetwork& first() { return first_; }
    // The second network's default instance (shared; it lives as long as this service).
    std::shared_ptr<SecondAdNetwork> SecondDefaultInstance() { return second_; }
    // Closes the interstitial on screen, if any.
    void CloseInterstitial() { screen.interstitial = false; }

    double loadSeconds = 0.5;
    AdScreen screen;
    std::vector<AdRequest> requests;

private:
    friend class FirstAdNetwork;
    friend class SecondAdNetwork;
    void Record(const char* network, const std::string& call);
    void Show(const char* network);
    double Now() const;

    FirstAdNetwork first_{this};
    std::shared_ptr<SecondAdNetwork> second_;
};

}  // namespace platform
