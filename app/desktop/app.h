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
#include "app/desktop/console_view.h"
#include "app/desktop/embedded_server.h"
#include "app/desktop/options.h"
#include "app/desktop/pointer_input.h"
#include "app/desktop/scene_renderer.h"
#include "app/desktop/scene_watch.h"
#include "app/desktop/text_renderer.h"
#include "app/desktop/textures.h"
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
    // The SDL renderer drawing the window ("software", "opengl", ...) and its output size.
    std::string rendererName() const;
    int outputWidth() const;
    int outputHeight() const;

    // The window's pixels with the frame drawn now (letterbox bars included), RGBA.
    platform::Picture Capture();
    bool SaveScreenshot(const std::string& pngFile);

    platform::Engine& engine() { return *engine_; }
    SceneRenderer& sceneRenderer() { return *scene_; }
    const Audio& audio() const { return *audio_; }
    const TextureCache& textures() const { return *textures_; }
    SDL_Window* window() const { return window_; }
    // The server the game talks to ("" when offline).
    const std::string& serverUrl() const { return serverUrl_; }
    // Where an object of the current scene is drawn, in window pixels; nullopt when there is
    // no such object.
    std::optional<SDL_Point> WindowPointOf(const std::string& objectName) const;

private:
    void HandleEvent(const SDL_Event& e);
    void HandleKey(const SDL_KeyboardEvent& key, bool down);
    void Draw();
    void DrawPickerHint();
    void StartServer();

    Options options_;
    std::unique_ptr<platform::SettingsStore> store_;
    std::unique_ptr<platform::Engine> engine_;
    EmbeddedServer server_;
    std::string serverUrl_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool sdlStarted_ = false;
    std::optional<platform::AssetManifest> manifest_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<TextRenderer> text_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<ConsoleView> console_;
    std::unique_ptr<Audio> audio_;
    PointerInput pointer_;
    platform::Vec2 mouse_{};
    platform::Ref<platform::Button> spaceButton_;
    SceneWatch sceneWatch_;
    int vsync_ = -1;
    bool quit_ = false;
    std::string pickerHint_;
    int screenshots_ = 0;
};

}  // namespace slots::desktop
