#pragma once
// The game in a browser tab: the engine on game time, driven by the browser's animation
// frames. It starts once the browser's storage has been read in (settings, device identifier)
// and the lobby's pictures and sounds are loaded; a scene whose pictures are not loaded yet
// (a machine opened for the first time) waits with its game time held, while the page shows
// the loading bar, and plays on once they are.
#include <cstdint>
#include <memory>
#include <string>

#include "app/desktop/scene_watch.h"
#include "app/web/browser_input.h"
#include "app/web/web_audio.h"
#include "app/web/webgl_executor.h"
#include "platform/engine.h"
#include "platform/settings.h"

namespace slots::web {

struct WebOptions {
    std::string scene;       // --scene NAME: start there instead of the lobby
    std::string server;      // --server URL: the game's server (the page passes its own origin)
    std::uint64_t seed = 0;  // --seed N, test variant only (0: from the browser's entropy)
    bool mute = false;       // --mute
};

// Parses the arguments the page passes (from its address's query); unknown ones are ignored
// with a log line, as a page address can carry anything. A seed is taken only by the test
// variant: on the players' page anyone could otherwise pick the draws of their own spins.
WebOptions ParseWebOptions(int argc, char** argv, bool testVariant);

// Where the browser build keeps and finds its files in the module's file system.
inline constexpr const char* kDataDir = "/data";          // the browser's durable storage
inline constexpr const char* kContentDir = "/content";    // the machines' data files
inline constexpr const char* kAssetManifest = "/assets/manifest.txt";

class WebApp {
public:
    explicit WebApp(WebOptions options);
    ~WebApp();
    WebApp(const WebApp&) = delete;
    WebApp& operator=(const WebApp&) = delete;

    // One animation frame; `nowMs` is the page's clock.
    void Frame(double nowMs);

    // The page went to the background (hidden tab, phone locked) or came back: the game is
    // paused, its sound silenced and its settings made durable.
    void SetHidden(bool hidden);

    BrowserInput& input() { return input_; }
    // The canvas's drawing back-end (open once the game has started, where WebGL2 exists).
    WebGlExecutor& screen() { return screen_; }
    // Null until the game has started.
    platform::Engine* engine() { return engine_.get(); }
    // Frames the game has played (not counting those spent waiting).
    std::uint64_t framesPlayed() const { return framesPlayed_; }

    // The one instance the page's calls reach.
    static WebApp* Current();

private:
    enum class Phase { Storage, Playing, WaitingForScene, Failed };
    bool Start();
    void Play(double seconds);

    WebOptions options_;
    Phase phase_ = Phase::Storage;
    std::unique_ptr<platform::SettingsStore> store_;
    std::unique_ptr<platform::Engine> engine_;
    WebAudio audio_;
    WebGlExecutor screen_;
    BrowserInput input_;
    double lastMs_ = -1;
    std::uint64_t framesPlayed_ = 0;
    desktop::SceneWatch sceneWatch_;
    std::string waitingFor_;
    bool hidden_ = false;
};

}  // namespace slots::web
