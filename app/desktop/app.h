#pragma once
// The desktop game: one window (1280 x 720 logical pixels, letterboxed when resized) that runs
// the engine on game time and draws its scene every frame, with the mouse on the controls,
// the keyboard (Space spins, Escape is the back key, back-quote the console), sound, the
// embedded game server and the gallery picker (a picture dropped on the window, or --avatar).
#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/audio.h"
#include "app/desktop/draw_names.h"
#include "app/desktop/embedded_server.h"
#include "app/desktop/options.h"
#include "app/desktop/pointer_input.h"
#include "app/desktop/scene_watch.h"
#include "app/desktop/screen.h"
#include "draw/console_view.h"
#include "draw/draw_list.h"
#include "draw/font.h"
#include "draw/pictures.h"
#include "draw/scene_drawer.h"
#include "draw/text.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/picture.h"
#include "platform/settings.h"

namespace slots::desktop {

class App {
public:
    explicit App(Options options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens everything: the settings store, the game server, the window, fonts, pictures and
    // sound. False with a one-line reason (no display, no font) in *error.
    bool Open(std::string* error);
    // Starts --scene, else "Lobby" when there is one, else "Game".
    bool StartFirstScene(std::string* error);
    // One turn of the loop: the window's events, `seconds` of game time (at most 0.1), one
    // drawn and presented frame. False once the game is to end.
    bool Step(double seconds);
    // Plays until the window closes or the game quits, at the frame rate the game asks for.
    // Returns the exit status.
    int Run();
    // Our heap allocations in the last Step: updating the game (the window's events, the
    // engine's frame, sound) and drawing the frame.
    std::uint64_t updateAllocations() const { return updateAllocations_; }
    std::uint64_t drawAllocations() const { return drawAllocations_; }
    // The SDL renderer drawing the window ("software", "opengl", ...) and its output size.
    std::string rendererName() const;
    int outputWidth() const;
    int outputHeight() const;

    // The window's pixels with the frame drawn now (letterbox bars included), RGBA.
    platform::Picture Capture();
    bool SaveScreenshot(const std::string& pngFile);
    // F12: saves the frame as the next numbered screenshot in the data directory (never over
    // an earlier one) and says where on screen for a few seconds; the file, or "" on failure.
    std::string TakeNumberedScreenshot();
    // F11: flips the "fullScreen" setting (through the settings panel when the scene has one).
    void ToggleFullScreen();

    platform::Engine& engine() { return *engine_; }
    // The frame as last drawn: its hit targets, counts and screen mapping.
    const draw::SceneDrawer& drawer() const { return *drawer_; }
    // The draw list of the frame shown last.
    const draw::DrawList& lastList() const { return list_; }
    const draw::PictureTable& pictures() const { return pictures_; }
    const Audio& audio() const { return *audio_; }
    SDL_Window* window() const { return window_; }
    Screen& screen() { return *screen_; }
    // The server the game talks to ("" when offline).
    const std::string& serverUrl() const { return serverUrl_; }
    // Where an object of the current scene is drawn, in window pixels; nullopt when there is
    // no such object.
    std::optional<SDL_Point> WindowPointOf(const std::string& objectName) const;
    // Where a surface point is in the window.
    SDL_Point WindowPointOfSurface(platform::Vec2 at) const { return screen_->SurfaceToWindow(at); }

private:
    void HandleEvent(const SDL_Event& e);
    void HandleKey(const SDL_KeyboardEvent& key, bool down);
    void Draw();
    void DrawPickerHint(draw::DrawList& list);
    void DrawNotice(draw::DrawList& list);
    // A dark band across the screen, 44 high from `top`, with `text` centred on it.
    void DrawBanner(draw::DrawList& list, const std::string& text, float top, int fontSize);
    // Puts the window in or out of full screen when the "fullScreen" setting changed.
    void FollowFullScreenSetting();
    void StartServer();
    bool OpenScreen(std::string* error);

    Options options_;
    std::unique_ptr<platform::SettingsStore> store_;
    std::unique_ptr<platform::Engine> engine_;
    EmbeddedServer server_;
    std::string serverUrl_;
    SDL_Window* window_ = nullptr;
    bool sdlStarted_ = false;
    std::optional<platform::AssetManifest> manifest_;
    std::string assetFolder_;
    std::unique_ptr<draw::Font> font_;
    draw::PictureTable pictures_;
    std::unique_ptr<draw::TextLayouts> text_;
    std::unique_ptr<draw::SceneDrawer> drawer_;
    std::unique_ptr<draw::ConsoleView> console_;
    std::unique_ptr<Screen> screen_;
    draw::DrawList list_;  // the frame's, kept from frame to frame for its memory
    std::unique_ptr<Audio> audio_;
    PointerInput pointer_;
    platform::Vec2 mouse_{};
    platform::Ref<platform::Button> spaceButton_;
    SceneWatch sceneWatch_;
    bool quit_ = false;
    std::string pickerHint_;
    std::string notice_;       // a short message shown at the bottom ...
    double noticeUntil_ = 0;   // ... until this game time
    int fullScreenShown_ = -1;  // the window's state as last set (-1: not yet)
    std::uint64_t updateAllocations_ = 0, drawAllocations_ = 0;
};

}  // namespace slots::desktop
