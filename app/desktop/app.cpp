#include "app/desktop/app.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <thread>

#include "content/machine_content.h"
#include "content/scenes.h"
#include "core/slot_machine.h"
#include "online/server_address.h"
#include "platform/ui.h"

#ifndef SLOTS_ASSET_DIR
#define SLOTS_ASSET_DIR "assets"
#endif

namespace slots::desktop {

using namespace platform;

namespace {

constexpr double kMaxStep = 0.1;  // a stalled frame moves the game by at most this much

// Whether SDL found a real display (not its off-screen or dummy stand-ins).
bool OnScreen() {
    const char* d = SDL_GetCurrentVideoDriver();
    const std::string name = d ? d : "";
    return name != "offscreen" && name != "dummy" && name != "evdev";
}

std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
}

}  // namespace

App::App(Options options) : options_(std::move(options)) {}

App::~App() {
    if (engine_) {
        if (audio_) audio_->Uninstall(engine_->sound);
        engine_->settings().Flush();
        pointer_.Cancel();
        // The scene goes first: its components still reach the engine's services.
        engine_.reset();
    }
    server_.Stop();
    console_.reset();
    scene_.reset();
    text_.reset();
    textures_.reset();
    audio_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) {
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
}

void App::StartServer() {
    if (options_.offline) return;
    if (!options_.server.empty()) {
        serverUrl_ = options_.server;
    } else {
        std::string why;
        if (server_.Start(EmbeddedServer::DefaultProgram(), UserDataDir() + "/server.db", 10000, &why)) {
            serverUrl_ = server_.url();
        } else {
            std::fprintf(stderr, "slots: the game server did not start (%s); ranking and jackpot stay offline\n",
                         why.c_str());
            return;
        }
    }
    // Read at every request, so this is the server for the whole session.
    store_->SetString(kServerUrlKey, serverUrl_);
}

bool App::Open(std::string* error) {
    const bool bench = options_.benchFrames > 0;
    // SDL falls back to drawing off screen when it finds no display; a game needs one, unless
    // SDL_VIDEODRIVER asks for that on purpose.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = driver && *driver;
    const bool displayKnown = chosen || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!displayKnown && !bench) {
        *error = "no display to open the window on (DISPLAY is not set); run it on a desktop, or under xvfb-run";
        return false;
    }
    // A benchmark never touches the player's store and needs no server.
    if (bench)
        store_ = std::make_unique<MemorySettingsStore>();
    else
        store_ = std::make_unique<FileSettingsStore>(UserDataDir() + "/settings.txt");
    if (!bench) StartServer();  // before any thread of SDL's exists

    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && bench) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // The software renderer draws into the window's own pixels (shared memory on X11), not
    // through an emulated GL surface, which would cost a full copy every frame.
    if (const char* r = SDL_GetHint(SDL_HINT_RENDER_DRIVER); r && std::string(r) == "software")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    std::string why;
    if (!displayKnown)
        why = "DISPLAY is not set";
    else if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        why = SDL_GetError();
    else if (!chosen && !OnScreen())
        why = "none found";
    if (!why.empty()) {
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_Quit();
        if (!bench) {
            *error = "no display to open the window on (" + why + "); run it on a desktop, or under xvfb-run";
            return false;
        }
        // Measuring needs no screen: draw off screen.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            *error = std::string("cannot draw, on screen or off: ") + SDL_GetError();
            return false;
        }
    }
    sdlStarted_ = true;
    IMG_Init(IMG_INIT_PNG);
    window_ = SDL_CreateWindow("Slots", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.windowWidth,
                               options_.windowHeight, SDL_WINDOW_RESIZABLE);
    if (!window_) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        *error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    // The logical screen keeps its proportions in any window: bars fill the rest.
    SDL_RenderSetLogicalSize(renderer_, kLogicalWidth, kLogicalHeight);

    const std::string font = FindFontFile(options_.font);
    if (font.empty()) {
        *error = options_.font.empty() ? "no font: install fonts-dejavu-core, or pass --font FILE"
                                       : "cannot read the font " + options_.font;
        return false;
    }
    text_ = std::make_unique<TextRenderer>(renderer_, font);
    if (!text_->ok()) {
        *error = "cannot open the font " + font + ": " + TTF_GetError();
        return false;
    }

    const std::string assets = options_.assets.empty() ? SLOTS_ASSET_DIR : options_.assets;
    manifest_ = LoadAssetManifest(assets + "/manifest.txt", &why);
    if (!manifest_)
        std::fprintf(stderr, "slots: no generated pictures and sounds in %s (%s); build the slots_assets target\n",
                     assets.c_str(), why.c_str());
    textures_ = std::make_unique<TextureCache>(renderer_, assets, manifest_ ? &*manifest_ : nullptr);
    scene_ = std::make_unique<SceneRenderer>(renderer_, *textures_, *text_);
    console_ = std::make_unique<ConsoleView>(renderer_, *text_);
    audio_ = std::make_unique<Audio>(assets + "/sounds", options_.mute);

    engine_ = std::make_unique<Engine>(*store_, options_.seed ? options_.seed : ClockSeed());
    engine_->log.echoLevel = static_cast<int>(LogLevel::Warning);
    if (!bench) {
        engine_->device.UseDirectory(UserDataDir());
        engine_->picker.cacheDir = UserDataDir();
        if (!serverUrl_.empty()) engine_->http.UseNetwork();
    }
    audio_->Install(engine_->sound);
    content::RegisterScenes();
    return true;
}

bool App::StartFirstScene(std::string* error) {
    std::string name = options_.scene;
    if (name.empty()) name = Engine::HasScene(content::kStartScene) ? content::kStartScene : "Game";
    if (!Engine::HasScene(name)) {
        *error = "no scene named \"" + name + "\"";
        return false;
    }
    try {
        engine_->StartScene(name);
    } catch (const content::ContentError& e) {
        *error = std::string("bad content: ") + e.what();
        return false;
    }
    return true;
}

// ---- frames --------------------------------------------------------------------------------

void App::DrawPickerHint() {
    if (!engine_->picker.waiting()) return;
    pickerHint_ = "Drop a picture file on the window to choose your photo";
    const SDL_FRect band{0, 0, static_cast<float>(kLogicalWidth), 44};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 190);
    SDL_RenderFillRectF(renderer_, &band);
    TextRenderer::Label l;
    l.text = &pickerHint_;
    l.fontSize = 22;
    l.rich = false;
    l.boxSize = {band.w, band.h};
    l.centre = {band.w / 2, band.h / 2};
    text_->Draw(l);
}

void App::Draw() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (const Scene* s = engine_->scene()) {
        scene_->focusedField = pointer_.focused();
        scene_->Draw(*s);
        if (Console* c = ConsoleView::Find(*s)) console_->Draw(*c);
    }
    DrawPickerHint();
    textures_->EndFrame();
    text_->EndFrame();
}

bool App::Step(double seconds) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (!options_.avatar.empty() && engine_->picker.waiting() && !engine_->picker.Choose(options_.avatar))
        Log().Warning("--avatar " + options_.avatar + " is not a JPEG or PNG picture");
    engine_->Advance(std::clamp(seconds, 0.0, kMaxStep));
    if (engine_->vSyncCount != vsync_) {
        vsync_ = engine_->vSyncCount;
        SDL_RenderSetVSync(renderer_, vsync_ > 0 ? 1 : 0);
    }
    if (sceneWatch_.Changed(engine_->scene())) {
        // A new scene: nothing pressed or focused survives from the old one.
        pointer_.Cancel();
        pointer_.ClearFocus();
        spaceButton_ = nullptr;
    }
    audio_->Sync(engine_->scene());
    Draw();
    SDL_RenderPresent(renderer_);
    return !quit_ && !engine_->quitRequested;
}

int App::Run() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (;;) {
        const auto start = Clock::now();
        const double dt = std::chrono::duration<double>(start - last).count();
        last = start;
        if (!Step(dt)) break;
        // The frame rate the game asks for; the rest of the frame's time is given back.
        if (engine_->targetFrameRate > 0)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(1.0 / engine_->targetFrameRate)));
    }
    engine_->settings().Flush();
    return 0;
}

std::string App::rendererName() const {
    SDL_RendererInfo info{};
    if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "none";
    return info.name;
}

int App::outputWidth() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int App::outputHeight() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

// ---- pictures of the window ----------------------------------------------------------------

Picture App::Capture() {
    Draw();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    Picture p(w, h);
    // The whole window, bars included: reading is limited to the viewport, so the logical
    // size is lifted while reading (what was drawn stays).
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, p.rgba.data(), w * 4);
    SDL_RenderSetLogicalSize(renderer_, kLogicalWidth, kLogicalHeight);
    // The alpha channel of the window means nothing: the frame is opaque.
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

bool App::SaveScreenshot(const std::string& pngFile) {
    const std::string png = EncodePng(Capture());
    std::ofstream out(pngFile, std::ios::binary | std::ios::trunc);
    return !png.empty() && out.write(png.data(), static_cast<std::streamsize>(png.size())) && out.flush();
}

std::optional<SDL_Point> App::WindowPointOf(const std::string& objectName) const {
    const Scene* s = engine_ ? engine_->scene() : nullptr;
    const GameObject* obj = s ? s->FindObject(objectName) : nullptr;
    if (!obj) return std::nullopt;
    const Vec2 at = scene_->SurfacePointOf(*obj);
    int wx = 0, wy = 0;
    SDL_RenderLogicalToWindow(renderer_, at.x, at.y, &wx, &wy);
    return SDL_Point{wx, wy};
}

}  // namespace slots::desktop
