#pragma once
// The game in a browser tab: the engine on game time, driven by the browser's animation
// frames, its scenes drawn through the draw list (draw/) by the back-end the page chose
// (web_screen.h). It starts once the browser's storage has been read in (settings, device
// identifier) and the lobby's pictures and sounds are loaded; a scene whose pictures are not
// loaded yet (a machine opened for the first time) waits with its game time held, while the
// page shows the loading bar, and plays on once they are and its own pictures (a machine's
// art) are ready for drawing: decoded for the software back-end, uploaded for webgl.
//
// Text entry and the photo picker use the page's own elements: a hidden text input that has
// the focus while a field of the game has it (so that a phone shows its keyboard), and a file
// input (page.js) whose choice goes to the engine's picker.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/desktop/pointer_input.h"
#include "app/desktop/scene_watch.h"
#include "app/web/browser_input.h"
#include "app/web/web_audio.h"
#include "app/web/web_screen.h"
#include "draw/draw_list.h"
#include "draw/font.h"
#include "draw/pictures.h"
#include "draw/scene_drawer.h"
#include "draw/text.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/input_field.h"
#include "platform/settings.h"

namespace slots::web {

struct WebOptions {
    std::string scene;       // --scene NAME: start there instead of the lobby
    std::string server;      // --server URL: the game's server (the page passes its own origin)
    std::string renderer = "software";  // --renderer software|webgl (web_screen.h)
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
inline constexpr const char* kFontFile = "/fonts/DejaVuSans.ttf";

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

    // Text typed into the page's text input: the focused field's text becomes `text` (as far as
    // the field takes it). Returns the field's text after it (the page shows that).
    const std::string& SetFieldText(const std::string& text);
    // The page's text input lost the keyboard (closed on a phone, Enter, Escape): the field
    // lets it go too.
    void EndTextEntry();
    // Whether a release at surface point `at` would give the keyboard to a field (the page
    // then focuses its text input inside the gesture, which phones need to show a keyboard).
    bool FieldAt(platform::Vec2 at);
    // The player chose a photo, saved in the module's files at `path`: false when it is not a
    // JPEG or PNG picture.
    bool ChoosePhoto(const std::string& path);

    // The field that has the keyboard (null: none).
    const platform::InputField* focusedField() const { return pointer_.focused(); }
    BrowserInput& input() { return input_; }
    // The canvas's drawing back-end (null until the game has started).
    WebScreen* screen() { return screen_.get(); }
    // The scene drawer of the last frame (null until the game has started).
    const draw::SceneDrawer* drawer() const { return drawer_.get(); }
    draw::PictureTable& pictures() { return pictures_; }
    // Null until the game has started.
    platform::Engine* engine() { return engine_.get(); }
    // Frames the game has played (not counting those spent waiting).
    std::uint64_t framesPlayed() const { return framesPlayed_; }
    // What one frame cost on the game's thread, in milliseconds: in all, and its parts (the
    // game's update, making the draw list, the back-end's drawing and handing the frame to the
    // canvas, and waiting for the browser's GL when frames are finished).
    struct FrameCost {
        double total = 0, update = 0, list = 0, show = 0, finish = 0;
        std::uint32_t loads = 0;  // pictures seen for the first time (a frame that meets one is loading, not steady)
    };
    // The last frames' costs, oldest first; at most kFrameCostsKept.
    static constexpr std::size_t kFrameCostsKept = 600;
    std::vector<FrameCost> FrameCosts() const;

    // With `wait`, every frame waits for the browser's GL to finish its drawing (benchmarks).
    void SetFinishFrames(bool wait) { finishFrames_ = wait; }

    // The one instance the page's calls reach.
    static WebApp* Current();

private:
    enum class Phase { Storage, Playing, WaitingForScene, Failed };
    bool Start();
    bool OpenDrawing();
    void Play(double seconds);
    // Makes the waited-for scene's own pictures ready for drawing (web_screen.h: Preload), a few
    // milliseconds a frame: true once all are.
    bool PreloadStep();
    void Draw();
    void Point(const PointerEvent& e);
    void TellPage();

    WebOptions options_;
    Phase phase_ = Phase::Storage;
    std::unique_ptr<platform::SettingsStore> store_;
    std::unique_ptr<platform::Engine> engine_;
    WebAudio audio_;
    // The drawing: the scene drawer's list, shown on the canvas.
    std::optional<platform::AssetManifest> manifest_;
    std::unique_ptr<draw::Font> font_;
    draw::PictureTable pictures_;
    std::unique_ptr<draw::TextLayouts> text_;
    std::unique_ptr<draw::SceneDrawer> drawer_;
    std::unique_ptr<WebScreen> screen_;
    draw::DrawList list_;
    desktop::PointerInput pointer_;
    BrowserInput input_;
    double lastMs_ = -1;
    std::uint64_t framesPlayed_ = 0;
    std::vector<FrameCost> frameCosts_;  // a ring of kFrameCostsKept
    FrameCost frame_;                    // the frame being played
    desktop::SceneWatch sceneWatch_;
    std::string waitingFor_;
    std::vector<std::string> preload_;  // the waited-for scene's pictures still to make ready
    bool preloadListed_ = false;
    std::set<std::string> preloaded_;   // scenes whose own pictures were made ready
    bool hidden_ = false;
    bool finishFrames_ = false;
    // What the page was last told: the field that has the keyboard, the picker's wait.
    const platform::InputField* toldField_ = nullptr;
    bool entryOpen_ = false;  // the page's text input has the keyboard
    bool toldPicker_ = false;
};

}  // namespace slots::web
