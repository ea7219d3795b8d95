#include "app/web/web_app.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "content/machine_content.h"
#include "content/scenes.h"
#include "online/server_address.h"
#include "platform/web/history_store.h"
#include "platform/web/storage.h"

// The page's side (page.js, assets.js): what the game tells it, and what it asks.
EM_JS(void, slots_page_event, (const char* what, const char* detail), {
    if (window.Slots && Slots.page) Slots.page.gameEvent(UTF8ToString(what), UTF8ToString(detail));
});
// 1 when the pictures and sounds a scene needs are loaded; otherwise starts loading them.
EM_JS(int, slots_scene_assets_ready, (const char* scene), {
    return window.Slots && Slots.assets && Slots.assets.sceneReady(UTF8ToString(scene)) ? 1 : 0;
});
// The scene's own pictures, loaded (assets.js: ownPictures), one resource path a line; the
// caller frees the text.
EM_JS(char*, slots_scene_own_pictures, (const char* scene), {
    const paths = window.Slots && Slots.assets ? Slots.assets.ownPictures(UTF8ToString(scene)) : [];
    const text = paths.join("\n");
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// A field of the game has the keyboard (its text, its box on the surface) or none has.
EM_JS(void, slots_page_text_entry, (int active, const char* text, float x, float y, float w, float h), {
    if (window.Slots && Slots.page) Slots.page.textEntry(active !== 0, UTF8ToString(text), x, y, w, h);
});

namespace slots::web {

using namespace platform;

namespace {

constexpr double kMaxStepS = 0.1;  // a stalled frame moves the game by at most this much
// Time a waiting frame spends making a scene's pictures ready (the page stays responsive).
constexpr double kPreloadMsPerFrame = 8;
WebApp* current = nullptr;

std::uint64_t EntropySeed() {
    std::random_device rd;  // the browser's crypto.getRandomValues
    return (static_cast<std::uint64_t>(rd()) << 32 | rd()) | 1u;
}

// The field the pointer reaches from `obj`, as PointerInput finds its control: the nearest
// object up the tree with an enabled control of any kind, when that control is a field.
InputField* FieldUpFrom(GameObject* obj) {
    for (Transform* t = obj ? &obj->transform : nullptr; t; t = t->parent()) {
        GameObject* o = t->gameObject;
        auto* b = o->GetComponent<Button>();
        auto* g = o->GetComponent<Toggle>();
        auto* f = o->GetComponent<InputField>();
        if (f && f->isActiveAndEnabled()) return f;
        if ((b && b->isActiveAndEnabled()) || (g && g->isActiveAndEnabled())) return nullptr;
    }
    return nullptr;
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
        } else if (a == "--renderer" && hasValue) {
            const std::string r = argv[++i];
            if (r == "software" || r == "webgl")
                o.renderer = r;
            else
                std::fprintf(stderr, "slots: no renderer \"%s\" (software or webgl); drawing with %s\n", r.c_str(),
                             o.renderer.c_str());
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
    platform::web::StartHistoryStorage();
}

WebApp::~WebApp() {
    if (engine_) {
        audio_.Uninstall(engine_->sound);
        engine_->settings().Flush();
        pointer_.Cancel();
        engine_.reset();
    }
    drawer_.reset();
    text_.reset();
    screen_.reset();
    if (current == this) current = nullptr;
}

bool WebApp::OpenDrawing() {
    std::string why;
    manifest_ = LoadAssetManifest(kAssetManifest, &why);
    if (!manifest_) {
        slots_page_event("failed", ("the game's asset list is missing: " + why).c_str());
        return false;
    }
    if (std::FILE* f = std::fopen(kFontFile, "rb")) {
        std::string bytes;
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
        font_ = std::make_unique<draw::Font>(std::move(bytes));
    }
    if (!font_ || !font_->ok()) {
        slots_page_event("failed", "the game's font is missing");
        return false;
    }
    pictures_.SetAssetLookup([this](const std::string& path, int* w, int* h) {
        const AssetPicture* p = manifest_->FindPicture(path);
        if (!p) return false;
        *w = p->width;
        *h = p->height;
        return true;
    });
    text_ = std::make_unique<draw::TextLayouts>(*font_, pictures_);
    drawer_ = std::make_unique<draw::SceneDrawer>(pictures_, *text_);
    list_.Reserve(4096);
    screen_ = options_.renderer == "webgl" ? MakeWebGlScreen(pictures_) : MakeSoftwareScreen(pictures_);
    if (!screen_->Open("#screen")) {
        slots_page_event("failed", "this browser cannot draw the game (it has no WebGL2)");
        return false;
    }
    input_.pointerSink = [this](const PointerEvent& e) { Point(e); };
    return true;
}

bool WebApp::Start() {
    store_ = std::make_unique<FileSettingsStore>(std::string(kDataDir) + "/settings.txt");
    // Read at every request, so this is the server for the whole session.
    if (!options_.server.empty()) store_->SetString(kServerUrlKey, options_.server);
    engine_ = std::make_unique<Engine>(*store_, options_.seed ? options_.seed : EntropySeed());
    engine_->log.echoLevel = static_cast<int>(LogLevel::Warning);
    engine_->device.UseDirectory(kDataDir);
    engine_->picker.cacheDir = kDataDir;
    // The game history in its own IndexedDB database (the desktop keeps a SQLite file).
    engine_->UseRoundStore(platform::web::OpenBrowserRoundStore());
    if (!options_.server.empty()) engine_->http.UseNetwork();
    if (!options_.mute) audio_.Install(engine_->sound);
    if (!OpenDrawing()) return false;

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
    else if (!platform::web::HistoryStorageDurable())
        Log().Warning("the browser keeps no game history: it lasts until the tab closes");
    return true;
}

void WebApp::Frame(double nowMs) {
    const double seconds = lastMs_ < 0 ? 0 : std::clamp((nowMs - lastMs_) / 1000.0, 0.0, kMaxStepS);
    lastMs_ = nowMs;
    switch (phase_) {
        case Phase::Storage:
            if (!platform::web::StorageReady() || !platform::web::HistoryStorageReady()) return;
            phase_ = Start() ? Phase::Playing : Phase::Failed;
            if (phase_ == Phase::Playing) slots_page_event("started", engine_->scene()->name().c_str());
            return;
        case Phase::WaitingForScene:
            if (!slots_scene_assets_ready(waitingFor_.c_str())) return;
            if (!PreloadStep()) return;
            phase_ = Phase::Playing;
            slots_page_event("scene-ready", waitingFor_.c_str());
            return;  // the wait is not game time: the scene starts with the next frame
        case Phase::Playing: {
            if (hidden_) return;
            const double start = emscripten_get_now();
            const std::uint64_t seen = pictures_.spritesSeen();
            frame_ = {};
            Play(seconds);
            frame_.total = emscripten_get_now() - start;
            frame_.loads = static_cast<std::uint32_t>(pictures_.spritesSeen() - seen);
            if (frameCosts_.size() < kFrameCostsKept)
                frameCosts_.push_back(frame_);
            else
                frameCosts_[framesPlayed_ % kFrameCostsKept] = frame_;
            ++framesPlayed_;
            return;
        }
        case Phase::Failed: return;
    }
}

void WebApp::Play(double seconds) {
    const double start = emscripten_get_now();
    input_.Apply(*engine_);
    engine_->Advance(seconds);
    const Scene* scene = engine_->scene();
    audio_.Sync(scene);
    if (sceneWatch_.Changed(scene)) {
        // A new scene: nothing pressed or focused survives from the old one, and it waits for
        // its pictures and sounds if they have not come yet.
        input_.Release();
        pointer_.ClearFocus();
        // Its own pictures are made ready for drawing first, so that its frames do not stall
        // on a picture met for the first time (a symbol's animation).
        bool ready = !scene || preloaded_.count(scene->name()) > 0;
        if (!ready) {
            waitingFor_ = scene->name();
            preloadListed_ = false;
            ready = slots_scene_assets_ready(waitingFor_.c_str()) && PreloadStep();
        }
        if (!ready) {
            phase_ = Phase::WaitingForScene;
            TellPage();
            slots_page_event("scene-loading", waitingFor_.c_str());
            return;
        }
        if (scene) slots_page_event("scene", scene->name().c_str());
    }
    if (engine_->quitRequested) slots_page_event("quit", "");
    frame_.update = emscripten_get_now() - start;
    Draw();
    TellPage();
}

bool WebApp::PreloadStep() {
    if (!preloadListed_) {
        preloadListed_ = true;
        preload_.clear();
        char* text = slots_scene_own_pictures(waitingFor_.c_str());
        std::string paths = text ? text : "";
        std::free(text);
        for (std::size_t at = 0; at < paths.size();) {
            const std::size_t end = std::min(paths.find('\n', at), paths.size());
            if (end > at) preload_.push_back(paths.substr(at, end - at));
            at = end + 1;
        }
    }
    const double start = emscripten_get_now();
    while (!preload_.empty() && emscripten_get_now() - start < kPreloadMsPerFrame) {
        screen_->Preload(pictures_.OfAsset(preload_.back()));
        preload_.pop_back();
    }
    if (!preload_.empty()) return false;
    preloaded_.insert(waitingFor_);
    return true;
}

void WebApp::Draw() {
    double at = emscripten_get_now();
    const auto lap = [&at](double& part) {
        const double now = emscripten_get_now();
        part += now - at;
        at = now;
    };
    list_.Clear();
    if (const Scene* s = engine_->scene()) {
        drawer_->focusedField = pointer_.focused();
        drawer_->Draw(*s, list_);
    }
    text_->Publish();
    lap(frame_.list);
    screen_->Show(list_);
    lap(frame_.show);
    if (finishFrames_) screen_->Finish();
    lap(frame_.finish);
    text_->EndFrame();
    pictures_.Sweep();
    screen_->EndFrame();
    lap(frame_.show);
}

void WebApp::TellPage() {
    const InputField* field = pointer_.focused();
    // A field that went out of sight lets the keyboard go.
    if (field && !field->isActiveAndEnabled()) {
        pointer_.ClearFocus();
        field = nullptr;
    }
    // The page focused its text input on a tap the game did not take as one on a field (or the
    // game gave the keyboard to another): the page is told again.
    if (field != toldField_ || (field != nullptr) != entryOpen_) {
        toldField_ = field;
        entryOpen_ = field != nullptr;
        draw::SurfaceRect box{};
        if (field)
            for (const draw::HitTarget& h : drawer_->hitTargets())
                if (h.object.get() == field->gameObject()) box = h.rect;
        slots_page_text_entry(field ? 1 : 0, field ? field->text.c_str() : "", box.x, box.y, box.w, box.h);
    }
    const bool picking = engine_->picker.waiting();
    if (picking != toldPicker_) {
        toldPicker_ = picking;
        slots_page_event("picker", picking ? "open" : "closed");
    }
}

void WebApp::Point(const PointerEvent& e) {
    switch (e.kind) {
        case PointerEvent::Kind::Press: pointer_.Press(e.at, drawer_->hitTargets()); break;
        case PointerEvent::Kind::Move: pointer_.Move(e.at); break;
        case PointerEvent::Kind::Release: pointer_.Release(e.at, drawer_->hitTargets()); break;
        case PointerEvent::Kind::Cancel: pointer_.Cancel(); break;
    }
}

const std::string& WebApp::SetFieldText(const std::string& text) {
    static const std::string none;
    InputField* field = pointer_.focused();
    if (!field) return none;
    field->text.clear();
    field->Type(text);
    return field->text;
}

void WebApp::EndTextEntry() {
    pointer_.ClearFocus();
    toldField_ = nullptr;  // the page has let it go already
    entryOpen_ = false;
}

bool WebApp::FieldAt(Vec2 at) {
    if (!drawer_ || !FieldUpFrom(desktop::PointerInput::TopmostAt(at, drawer_->hitTargets()))) return false;
    entryOpen_ = true;  // the page focuses its text input now
    return true;
}

bool WebApp::ChoosePhoto(const std::string& path) { return engine_ && engine_->picker.Choose(path); }

std::vector<WebApp::FrameCost> WebApp::FrameCosts() const {
    if (frameCosts_.size() < kFrameCostsKept) return frameCosts_;
    // framesPlayed_ has moved on past the newest entry: the oldest is the one at it.
    std::vector<FrameCost> out;
    out.reserve(kFrameCostsKept);
    for (std::size_t i = 0; i < kFrameCostsKept; ++i) out.push_back(frameCosts_[(framesPlayed_ + i) % kFrameCostsKept]);
    return out;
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
