#include "app/web/web_app.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "content/machine_content.h"
#include "content/scenes.h"
#include "online/server_address.h"
#include "platform/assets.h"
#include "platform/web/storage.h"

// The page's side (page.js, assets.js): what the game tells it, and what it asks.
EM_JS(void, slots_page_event, (const char* what, const char* detail), {
    if (window.Slots && Slots.page) Slots.page.gameEvent(UTF8ToString(what), UTF8ToString(detail));
});
// 1 when the pictures and sounds a scene needs are loaded; otherwise starts loading them.
EM_JS(int, slots_scene_assets_ready, (const char* scene), {
    return window.Slots && Slots.assets && Slots.assets.sceneReady(UTF8ToString(scene)) ? 1 : 0;
});

namespace slots::web {

using namespace platform;

namespace {

constexpr double kMaxStepS = 0.1;  // a stalled frame moves the game by at most this much
WebApp* current = nullptr;

std::uint64_t EntropySeed() {
    std::random_device rd;  // the browser's crypto.getRandomValues
    return (static_cast<std::uint64_t>(rd()) << 32 | rd()) | 1u;
}

}  // namespace

WebOptions ParseWebOptions(int argc, char** argv, bool testVariant) {
    WebOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--scene" && hasValue) {
            o.scene = argv[++i];
        } else if (a == "--server" && hasValue) {
            o.server = argv[++i];
        } else if (a == "--seed" && hasValue) {
            const char* value = argv[++i];
            if (testVariant)
                o.seed = std::strtoull(value, nullptr, 10);
            else
                std::fprintf(stderr, "slots: the page takes no seed; the draws come from the browser's entropy\n");
        } else if (a == "--mute") {
            o.mute = true;
        } else {
            std::fprintf(stderr, "slots: ignoring the page's argument \"%s\"\n", a.c_str());
        }
    }
    return o;
}

WebApp* WebApp::Current() { return current; }

WebApp::WebApp(WebOptions options) : options_(std::move(options)) {
    current = this;
    // The game's files: its data folder in the browser's storage, its content built in.
    setenv("SLOTS_DATA_DIR", kDataDir, 1);
    setenv("SLOTS_CONTENT_DIR", kContentDir, 1);
    platform::web::StartStorage(kDataDir);
}

WebApp::~WebApp() {
    if (engine_) {
        audio_.Uninstall(engine_->sound);
        engine_->settings().Flush();
        engine_.reset();
    }
    if (current == this) current = nullptr;
}

bool WebApp::Start() {
    store_ = std::make_unique<FileSettingsStore>(std::string(kDataDir) + "/settings.txt");
    // Read at every request, so this is the server for the whole session.
    if (!options_.server.empty()) store_->SetString(kServerUrlKey, options_.server);
    engine_ = std::make_unique<Engine>(*store_, options_.seed ? options_.seed : EntropySeed());
    engine_->log.echoLevel = static_cast<int>(LogLevel::Warning);
    engine_->device.UseDirectory(kDataDir);
    engine_->picker.cacheDir = kDataDir;
    if (!options_.server.empty()) engine_->http.UseNetwork();
    if (!options_.mute) audio_.Install(engine_->sound);
    if (!screen_.Open("#screen")) Log().Error("this browser has no WebGL2: the game cannot be drawn");

    std::string why;
    if (!LoadAssetManifest(kAssetManifest, &why)) {
        slots_page_event("failed", ("the game's asset list is missing: " + why).c_str());
        return false;
    }
    content::RegisterScenes();
    std::string name = options_.scene.empty() ? content::kStartScene : options_.scene;
    if (!Engine::HasScene(name)) {
        std::fprintf(stderr, "slots: no scene named \"%s\"; starting in the lobby\n", name.c_str());
        name = content::kStartScene;
    }
    try {
        engine_->StartScene(name);
    } catch (const content::ContentError& e) {
        slots_page_event("failed", (std::string("bad content: ") + e.what()).c_str());
        return false;
    }
    if (!platform::web::StorageDurable()) Log().Warning("the browser keeps nothing: progress lasts until the tab closes");
    return true;
}

void WebApp::Frame(double nowMs) {
    const double seconds = lastMs_ < 0 ? 0 : std::clamp((nowMs - lastMs_) / 1000.0, 0.0, kMaxStepS);
    lastMs_ = nowMs;
    switch (phase_) {
        case Phase::Storage:
            if (!platform::web::StorageReady()) return;
            phase_ = Start() ? Phase::Playing : Phase::Failed;
            if (phase_ == Phase::Playing) slots_page_event("started", engine_->scene()->name().c_str());
            return;
        case Phase::WaitingForScene:
            if (!slots_scene_assets_ready(waitingFor_.c_str())) return;
            phase_ = Phase::Playing;
            slots_page_event("scene-ready", waitingFor_.c_str());
            return;  // the wait is not game time: the scene starts with the next frame
        case Phase::Playing: Play(seconds); return;
        case Phase::Failed: return;
    }
}

void WebApp::Play(double seconds) {
    if (hidden_) return;
    input_.Apply(*engine_);
    engine_->Advance(seconds);
    ++framesPlayed_;
    const Scene* scene = engine_->scene();
    audio_.Sync(scene);
    if (sceneWatch_.Changed(scene)) {
        // A new scene: nothing pressed survives from the old one, and it waits for its
        // pictures and sounds if they have not come yet.
        input_.Release();
        if (scene && !slots_scene_assets_ready(scene->name().c_str())) {
            waitingFor_ = scene->name();
            phase_ = Phase::WaitingForScene;
            slots_page_event("scene-loading", waitingFor_.c_str());
            return;
        }
        if (scene) slots_page_event("scene", scene->name().c_str());
    }
    if (engine_->quitRequested) slots_page_event("quit", "");
}

void WebApp::SetHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    audio_.SetSuspended(hidden);
    if (!engine_) return;
    engine_->SetApplicationPause(hidden);
    if (hidden) {
        input_.Release();
        engine_->settings().Flush();
    }
    lastMs_ = -1;  // time in the background is not game time
}

}  // namespace slots::web
