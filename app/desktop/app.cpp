/*
 * Brings the desktop game up, runs it frame by frame and takes it down again. Open builds the
 * parts in the order they depend on each other, StartFirstScene gives the engine a scene, and Run
 * repeats Step until the window or the engine asks to quit. Each Step handles events, advances the
 * engine, matches the sound to the scene and then draws, so input shows in the same frame. The
 * settings store carries the server address and the full-screen choice between the parts. Stepping
 * and drawing need an Open that succeeded.
 */
#include "app/desktop/app.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/desktop/alloc_count.h"
#include "app/desktop/font_file.h"
#include "content/machine_content.h"
#include "content/scenes.h"
#include "core/slot_machine.h"
#include "online/server_address.h"
#include "platform/ui.h"
#include "screens/player_settings.h"

#ifndef SLOTS_ASSET_DIR
// A relative folder, so it is looked up from the working directory; it applies when neither the
// build nor the options name one.
#define SLOTS_ASSET_DIR "assets"
#endif

namespace slots::desktop {

using namespace platform;

namespace {

// After a stall of 3 s the game advances 0.1 s; the other 2.9 s are dropped, not caught up later.
constexpr double kMaxStep = 0.1;  // a stalled frame moves the game by at most this much

// Whether SDL found a real display (not its off-screen or dummy stand-ins).
bool OnScreen() {
    // Null while no video driver is running, which would pass as a real display here, so this is
    // asked only after SDL_Init has succeeded.
    const char* d = SDL_GetCurrentVideoDriver();
    const std::string name = d ? d : "";
    return name != "offscreen" && name != "dummy" && name != "evdev";
}

// The low bit is set so that the seed is never 0, the value that means "none given" in the
// options. A clock count of 1000 gives 1001.
std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
}

// An empty file gives an empty string; nullopt means that it could not be opened.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The size a PNG file's header gives; false when the file is none.
bool PngSize(const std::string& file, int* width, int* height) {
    // The first 24 bytes suffice: an 8-byte signature, the length and type of the first chunk,
    // then the width at byte 16 and the height at byte 20.
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return false;
    // PNG stores numbers with the high byte first: the bytes 0, 0, 5, 0 give 5 << 8 = 1280.
    auto be = [&](int at) { return static_cast<int>(h[at]) << 24 | h[at + 1] << 16 | h[at + 2] << 8 | h[at + 3]; };
    *width = be(16);
    *height = be(20);
    // Also refuses a size whose top bit is set, which turns negative as an int. The outputs have
    // been written by then, so they count only when this returns true.
    return *width > 0 && *height > 0;
}

}  // namespace

// Opens nothing, so the destructor must cope with an App at any stage of Open.
App::App(Options options) : options_(std::move(options)) {}

App::~App() {
    if (engine_) {
        // The sound callbacks hold a pointer to the Audio object, so they are removed while both
        // it and the engine exist.
        if (audio_) audio_->Uninstall(engine_->sound);
        engine_->settings().Flush();
        pointer_.Cancel();
        // The scene goes first: its components still reach the engine's services.
        engine_.reset();
    }
    server_.Stop();
    // Taken down against the order of building: the console view and the drawer were made from
    // *text_, and the screen draws in window_, which is destroyed after it.
    console_.reset();
    drawer_.reset();
    text_.reset();
    screen_.reset();
    audio_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

// Leaves serverUrl_ empty when the game is offline or the server fails to start; Open reads that
// as "do not use the network".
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
            // Not an error for Open: the game goes on without a server, and the stored address is
            // left as it was.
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
    // A variable that is set but empty counts as not set.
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

    // The software back-end draws into the window's own pixels (shared memory on X11), not
    // through an emulated GL surface, which would cost a full copy every frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Collects the reason why no display can be used; still empty after the checks below means
    // that one was found.
    std::string why;
    // Only a benchmark gets here without a known display, as a normal run has already returned.
    if (!displayKnown)
        why = "DISPLAY is not set";
    else if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        why = SDL_GetError();
    else if (!chosen && !OnScreen())
        why = "none found";
    if (!why.empty()) {
        // SDL may have started on a driver that is refused here; it must be shut down before it
        // can start again on another one.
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
    // From here on the destructor shuts SDL down, also when a later step of Open fails.
    sdlStarted_ = true;
    window_ = SDL_CreateWindow("Slots", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.windowWidth,
                               options_.windowHeight, SDL_WINDOW_RESIZABLE);
    if (!window_) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);

    const std::string font = FindFontFile(options_.font);
    const auto fontBytes = font.empty() ? std::nullopt : ReadFile(font);
    if (!fontBytes) {
        *error = options_.font.empty() ? "no font: install fonts-dejavu-core, or pass --font FILE"
                                       : "cannot read the font " + options_.font;
        return false;
    }
    font_ = std::make_unique<draw::Font>(*fontBytes);
    if (!font_->ok()) {
        *error = "cannot open the font " + font + ": not a TrueType font";
        return false;
    }

    assetFolder_ = options_.assets.empty() ? SLOTS_ASSET_DIR : options_.assets;
    const std::string& assets = assetFolder_;
    // A missing manifest is no failure: the size lookup below and the loader in OpenScreen then go
    // by the PNG files in the folder.
    manifest_ = LoadAssetManifest(assets + "/manifest.txt", &why);
    if (!manifest_)
        std::fprintf(stderr, "slots: no generated pictures and sounds in %s (%s); build the slots_assets target\n",
                     assets.c_str(), why.c_str());
    // Sizes come from the manifest where it lists the picture, without opening a file; otherwise
    // the PNG header is read. The lookup captures this, so it depends on the App staying at one
    // address.
    pictures_.SetAssetLookup([this](const std::string& path, int* w, int* h) {
        if (manifest_)
            if (const AssetPicture* p = manifest_->FindPicture(path)) {
                *w = p->width;
                *h = p->height;
                return true;
            }
        return PngSize(assetFolder_ + "/" + path + ".png", w, h);
    });
    if (!OpenScreen(error)) return false;
    list_.Reserve(4096);
    text_ = std::make_unique<draw::TextLayouts>(*font_, pictures_);
    drawer_ = std::make_unique<draw::SceneDrawer>(pictures_, *text_);
    console_ = std::make_unique<draw::ConsoleView>(*text_);
    audio_ = std::make_unique<Audio>(assets + "/sounds", options_.mute);

    // A seed from the options is used as it is, which makes a run repeatable; 0 takes the clock.
    engine_ = std::make_unique<Engine>(*store_, options_.seed ? options_.seed : ClockSeed());
    engine_->log.echoLevel = static_cast<int>(LogLevel::Warning);
    // A benchmark skips all of this, so the player's files, the history and the network stay out
    // of its run.
    if (!bench) {
        engine_->device.UseDirectory(UserDataDir());
        engine_->picker.cacheDir = UserDataDir();
        // The game history; a file that does not open as one is left alone, and this session
        // keeps its rounds in memory.
        if (auto rounds = OpenSqliteRoundStore(UserDataDir() + "/history.db", &why)) {
            engine_->UseRoundStore(std::move(rounds));
        } else {
            std::fprintf(stderr, "slots: %s; this session's rounds are kept in memory only\n", why.c_str());
            engine_->UseRoundStore(std::make_unique<MemoryRoundStore>());
        }
        if (!serverUrl_.empty()) engine_->http.UseNetwork();
    }
    // Needs both the audio and the engine; the destructor undoes it.
    audio_->Install(engine_->sound);
    content::RegisterScenes();
    return true;
}

bool App::OpenScreen(std::string* error) {
    // A picture the manifest does not list is sought as a PNG under the same path. Nullopt means
    // that the file could not be read.
    auto load = [this](const std::string& path) -> std::optional<Picture> {
        const std::string file = manifest_ && manifest_->FindPicture(path) ? manifest_->PictureFile(path)
                                                                          : assetFolder_ + "/" + path + ".png";
        const auto bytes = ReadFile(file);
        if (!bytes) return std::nullopt;
        return DecodePicture(*bytes);
    };
    std::string renderer = options_.renderer;
    // SDL_RENDER_DRIVER names an SDL renderer: the accelerated back-end draws with it.
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // A renderer named in the options wins. Otherwise a named SDL driver is enough for
    // "accelerated", and GpuAvailable is asked only when there is none.
    if (renderer.empty()) renderer = (driver && *driver) || GpuAvailable(window_) ? "accelerated" : "software";
    if (renderer == "accelerated") {
        std::string why;
        screen_ = MakeRendererScreen(window_, pictures_, load, &why);
        if (!screen_) {
            *error = "cannot draw in the window: " + why;
            return false;
        }
        screen_->SetVSync(options_.vsync);
    } else {
        // Every name other than "accelerated" ends here, and the vsync option is not applied.
        screen_ = MakeSoftwareScreen(window_, pictures_, load);
    }
    return true;
}

bool App::StartFirstScene(std::string* error) {
    std::string name = options_.scene;
    // The fallback name is still checked below, so a program without either scene gets an error
    // message and not a failed start.
    if (name.empty()) name = Engine::HasScene(content::kStartScene) ? content::kStartScene : "Game";
    if (!Engine::HasScene(name)) {
        *error = "no scene named \"" + name + "\"";
        return false;
    }
    // Only ContentError becomes a message; other exceptions pass on to the caller.
    try {
        engine_->StartScene(name);
    } catch (const content::ContentError& e) {
        *error = std::string("bad content: ") + e.what();
        return false;
    }
    return true;
}

// ---- frames --------------------------------------------------------------------------------

void App::DrawPickerHint(draw::DrawList& list) {
    if (!engine_->picker.waiting()) return;
    // Kept in a member because DrawBanner passes the string's address as the label's owner; a
    // local string would be gone once this returns.
    pickerHint_ = "Drop a picture file on the window to choose your photo";
    DrawBanner(list, pickerHint_, 0, 22);
}

void App::DrawNotice(draw::DrawList& list) {
    // Measured in game time, so a notice stays longer when stalled frames are cut short.
    if (notice_.empty() || engine_->time() >= noticeUntil_) return;
    // With a logical height of 720 the band starts at 676 and ends at the bottom edge.
    DrawBanner(list, notice_, static_cast<float>(kLogicalHeight) - 44, 20);
}

void App::DrawBanner(draw::DrawList& list, const std::string& text, float top, int fontSize) {
    // The scene's drawing may have left a clip area in the list, which would cut the band.
    list.Unclip();
    list.Fill({0, top, static_cast<float>(kLogicalWidth), 44}, {0, 0, 0, 190});
    draw::Label l;
    l.owner = &text;
    l.text = text;
    l.style.fontSize = fontSize;
    // The text can hold a file path, which must appear literally and not be read as markup.
    l.style.rich = false;
    l.style.boxWidth = kLogicalWidth;
    l.centre = {kLogicalWidth / 2.0f, top + 22};
    draw::AddLabel(list, *text_, l);
}

std::string App::TakeNumberedScreenshot() {
    namespace fs = std::filesystem;
    const std::string dir = UserDataDir();
    // The first free number: earlier screenshots, of this run or another, stay.
    std::string file;
    // Gaps are filled: with 0001 and 0003 present, 0002 is taken. When every number is in use,
    // file stays empty and the save counts as failed.
    for (int n = 1; n < 1'000'000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "screenshot-%04d.png", n);
        std::error_code ec;
        // With an error code, exists returns false instead of throwing, so a folder that cannot be
        // examined yields a name and the save decides.
        if (!fs::exists(fs::path(dir) / name, ec)) {
            file = (fs::path(dir) / name).string();
            break;
        }
    }
    // Saving draws a frame first. The notice is set only afterwards, so the picture does not show
    // its own message.
    const bool saved = !file.empty() && SaveScreenshot(file);
    notice_ = saved ? "Screenshot saved: " + file : "The screenshot could not be saved in " + dir;
    noticeUntil_ = engine_->time() + 4;
    if (saved) Log().Info("screenshot saved: " + file);
    else Log().Warning(notice_);
    return saved ? file : "";
}

void App::ToggleFullScreen() {
    // Flips the stored setting, not the window. FollowFullScreenSetting applies it later in the
    // same Step, and a setting never stored counts as windowed.
    const bool on = store_->GetInt(kFullScreenKey, 0) == 0;
    GameObject* control = engine_->scene() ? engine_->scene()->FindObject("FullScreenToggle") : nullptr;
    if (Toggle* toggle = control ? control->GetComponent<Toggle>() : nullptr) {
        toggle->SetIsOn(on);  // the panel stores it
    } else {
        store_->SetInt(kFullScreenKey, on ? 1 : 0);
        store_->Flush();
    }
}

void App::FollowFullScreenSetting() {
    const int want = store_->GetInt(kFullScreenKey, 0) != 0 ? 1 : 0;
    // The shown state starts at -1, which matches neither 0 nor 1, so the first call applies the
    // stored setting.
    if (want == fullScreenShown_ || !window_) return;
    // Recorded before SDL is asked, so a refusal is logged once and not tried again every frame.
    fullScreenShown_ = want;
    if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log().Warning(std::string("full screen: ") + SDL_GetError());
    screen_->Invalidate();
}

// Later entries paint over earlier ones: the scene, then the console, then the hint and the
// notice. The text is published after the last label is added and before the list is shown.
void App::Draw() {
    draw::DrawList& list = list_;
    list.Clear();
    if (const Scene* s = engine_->scene()) {
        drawer_->focusedField = pointer_.focused();
        drawer_->Draw(*s, list);
        if (Console* c = draw::ConsoleView::Find(*s)) console_->Draw(*c, list);
    }
    DrawPickerHint(list);
    DrawNotice(list);
    text_->Publish();
    screen_->Show(list);
    text_->EndFrame();
    pictures_.Sweep();
    screen_->EndFrame();
}

bool App::Step(double seconds) {
    // Three readings split the Step: with 100, 130 and 142 the update made 30 allocations and the
    // drawing 12.
    const AllocationCount before = AllocationsSoFar();
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    // Answers only while the picker waits. A request made during Advance is therefore answered in
    // the next Step.
    if (!options_.avatar.empty() && engine_->picker.waiting() && !engine_->picker.Choose(options_.avatar))
        Log().Warning("--avatar " + options_.avatar + " is not a JPEG or PNG picture");
    // A negative time becomes 0, so the game never runs backwards.
    engine_->Advance(std::clamp(seconds, 0.0, kMaxStep));
    // Checked after Advance, which can change the scene, and before Draw, which hands the focused
    // field to the drawer.
    if (sceneWatch_.Changed(engine_->scene())) {
        // A new scene: nothing pressed or focused survives from the old one.
        pointer_.Cancel();
        pointer_.ClearFocus();
        spaceButton_ = nullptr;
    }
    audio_->Sync(engine_->scene());
    // A benchmark keeps the window size it was opened with.
    if (options_.benchFrames == 0) FollowFullScreenSetting();
    const AllocationCount updated = AllocationsSoFar();
    Draw();
    const AllocationCount drawn = AllocationsSoFar();
    updateAllocations_ = updated.ours - before.ours;
    drawAllocations_ = drawn.ours - updated.ours;
    // Looked at last, so the frame in which the game quits is still drawn.
    return !quit_ && !engine_->quitRequested;
}

int App::Run() {
    using Clock = std::chrono::steady_clock;
    // Set just before the loop, so the first Step gets a time close to 0 and not the time spent
    // opening.
    auto last = Clock::now();
    for (;;) {
        // The wait below counts from this moment, so a frame's own work is part of its share: at
        // 60 frames a second the next one begins about 16.7 ms after this. A frame that took
        // longer does not wait.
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

std::string App::rendererName() const { return screen_ ? screen_->name() : "none"; }

int App::outputWidth() const {
    // Pixels, which can outnumber the window's own units on a high-density display; 0 without a
    // window.
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
    return w;
}

int App::outputHeight() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
    return h;
}

// ---- pictures of the window ----------------------------------------------------------------

Picture App::Capture() {
    // Draws anew without advancing the game, so the picture has the current state. The frame is
    // also shown, and lastList then holds it.
    Draw();
    return screen_->Capture();
}

bool App::SaveScreenshot(const std::string& pngFile) {
    const std::string png = EncodePng(Capture());
    std::ofstream out(pngFile, std::ios::binary | std::ios::trunc);
    // An empty encoding counts as failure, and flushing here lets a write error, such as a full
    // disk, show in the result.
    return !png.empty() && out.write(png.data(), static_cast<std::streamsize>(png.size())) && out.flush();
}

std::optional<SDL_Point> App::WindowPointOf(const std::string& objectName) const {
    // Allowed before the engine exists, and then gives nullopt like an unknown name.
    const Scene* s = engine_ ? engine_->scene() : nullptr;
    const GameObject* obj = s ? s->FindObject(objectName) : nullptr;
    if (!obj) return std::nullopt;
    // Two mappings in turn: from the object to the logical surface, then through the screen's
    // scaling and letterbox to the window.
    return screen_->SurfaceToWindow(drawer_->SurfacePointOf(*obj));
}

}  // namespace slots::desktop
