/*
 * Simulates two ad networks in memory: each request is logged with its time, and a successful show
 * only changes the shared screen state. Both networks write through the AdService they point to.
 * An interstitial goes from load, through a wait of loadSeconds, to a single show, after which it
 * must be loaded again. Requests made too early are logged but have no other effect.
 */
#include "platform/ads.h"

#include "platform/engine.h"

namespace platform {

AdService::AdService() : second_(new SecondAdNetwork(this)) {}

// Without a current engine the time reads as 0.
double AdService::Now() const { return Engine::HasCurrent() ? Engine::Current().time() : 0; }

void AdService::Record(const char* network, const std::string& call) { requests.push_back({network, call, Now()}); }

void AdService::Show(const char* network) {
    screen.interstitial = true;
    screen.interstitialNetwork = network;
    ++screen.interstitialsShown;
}

// ---- first network ----------------------------------------------------------------------------

void FirstAdNetwork::Initialize() {
    s_->Record("first", "initialize");
    initialized_ = true;
}

void FirstAdNetwork::AddBanner(BannerType type, BannerPosition position) {
    s_->Record("first", "banner");
    if (!initialized_) return;
    s_->screen.banner = true;
    s_->screen.bannerType = type;
    s_->screen.bannerPosition = position;
}

bool FirstAdNetwork::interstitialReady() const { return loaded_ && s_->Now() >= readyAt_; }

void FirstAdNetwork::ShowInterstitial() {
    s_->Record("first", "show");
    if (!initialized_ || !interstitialReady()) return;
    loaded_ = false;
    s_->Show("first");
}

// A repeated load while one is pending or ready keeps the first ready time. Loading at 10 with
// loadSeconds at 2 makes it ready from 12.
void FirstAdNetwork::LoadInterstitial() {
    s_->Record("first", "load");
    if (!initialized_ || loaded_) return;
    loaded_ = true;
    readyAt_ = s_->Now() + s_->loadSeconds;
}

// ---- second network ---------------------------------------------------------------------------

void SecondAdNetwork::SetSDKKey(const std::string& key) {
    s_->Record("second", "set-key");
    key_ = key;
}

// The key has to be set first; with an empty key the network stays uninitialized and preloads are
// ignored.
void SecondAdNetwork::Initialize() {
    s_->Record("second", "initialize");
    initialized_ = !key_.empty();
}

void SecondAdNetwork::PreloadInterstitial() {
    s_->Record("second", "preload");
    if (!initialized_ || loaded_) return;
    loaded_ = true;
    readyAt_ = s_->Now() + s_->loadSeconds;
}

bool SecondAdNetwork::IsInterstitialReady() const { return initialized_ && loaded_ && s_->Now() >= readyAt_; }

void SecondAdNetwork::ShowInterstitial() {
    s_->Record("second", "show");
    if (!IsInterstitialReady()) return;
    loaded_ = false;
    s_->Show("second");
}

}  // namespace platform
