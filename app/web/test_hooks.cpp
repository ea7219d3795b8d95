// The test variant's hooks (slots-web-test only; the page players get has none of this): a
// browser test forces a spin's symbols through the same forced stops as the QA driver, and
// reads the game's state as the QA driver's dumps. Called from the page as
//   Module.ccall("slots_test", "string", ["string"], ["dump machine"])
// Commands:
//   force-roll S*15 | force-result S*15   symbols of the next spin, reel by reel, top row first,
//                                         before or after the result rules
//   dump machine | dump symbols | dump texts | dump settings | dump ranking | dump history
//   dump object NAME
//   dump controls                         the controls of the last frame and their boxes
//   dump scene                            the scene, frames played, game time, saves to the
//                                         browser's storage (files and history) still running,
//                                         the picker's wait
//   dump device                           this browser's device identifier (made on first use)
//   dump drawing                          the back-end, the last frame's draw calls, lines and
//                                         labels, and the assets that could not be drawn for want
//                                         of their pixels
//   dump frame-costs                      the last frames' costs on the game's thread (ms), in all
//                                         and by part (web_app.h: FrameCost), and the pictures each
//                                         met for the first time
//   frame-pixels X Y ...                  the last frame's pixels under the logical points (X, Y)
//                                         as the back-end drew them (web_screen.h: FramePixel)
//   pictures-ready PATH ...               how many of the assets at these resource paths are ready
//                                         for drawing (web_screen.h: Ready)
//   finish-frames on|off                  every frame waits for the browser's GL to finish (so that
//                                         its cost includes that drawing: benchmarks)
//   where NAME                            where the object NAME is drawn (logical surface)
//   test-card X Y ...                     draws the drawing back-end's test card (every kind of
//                                         command, see TestCard) and answers the canvas's pixels
//                                         under the logical points (X, Y)
// The answer is a JSON object; {"error": "..."} when the command cannot be done.
#include <emscripten.h>

#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/qa/qa_dump.h"
#include "draw/draw_list.h"
#include "draw/pictures.h"
#include "app/web/web_app.h"
#include "core/slot_machine.h"
#include "platform/input_field.h"
#include "platform/ui.h"
#include "platform/web/history_store.h"
#include "platform/web/storage.h"
#include "screens/scene_find.h"

namespace {

using slots::qa::Dump;
namespace draw = slots::draw;

Dump Error(const std::string& why) { return Dump{{"error", why}}; }

// The machine of the scene playing; nullptr outside a machine.
slots::SlotMachine* Machine() { return slots::FindInScene<slots::SlotMachine>(); }

Dump Force(const std::vector<std::string>& w, bool afterRules) {
    slots::SlotMachine* m = Machine();
    if (!m) return Error(w[0] + " needs a machine scene");
    if (w.size() != 16) return Error(w[0] + " needs 15 symbol indices");
    std::vector<int> symbols;
    for (std::size_t i = 1; i < w.size(); ++i) {
        int v = -1;
        std::istringstream in(w[i]);
        if (!(in >> v) || !in.eof() || v < 0 || v >= m->totalSymbols) return Error("bad symbol index: " + w[i]);
        symbols.push_back(v);
    }
    (afterRules ? m->forcedResult : m->forcedRoll) = symbols;
    return Dump{{"ok", true}};
}

// One draw list with every kind of command, on a background of (10, 20, 30); its pixels are
// checked by the browser tests against what the draw list's contract says they must be. Its
// pictures are pixels in memory, in the game's own picture table.
struct TestCard {
    std::shared_ptr<const platform::Picture> quads, glyphs;
    draw::DrawList list;

    explicit TestCard(draw::PictureTable& table) {
        // A 4 x 4 picture of four 2 x 2 quarters: red, green / blue, white. The middle of each
        // quarter is its pure colour however a back-end samples the picture's edges.
        auto q = std::make_shared<platform::Picture>(4, 4);
        const std::uint8_t quarters[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const std::uint8_t* c = quarters[(y / 2) * 2 + x / 2];
                std::copy(c, c + 4, q->rgba.begin() + 4 * (y * 4 + x));
            }
        quads = q;
        // A glyph atlas page of one solid 4 x 4 glyph.
        auto g = std::make_shared<platform::Picture>(4, 4);
        std::fill(g->rgba.begin(), g->rgba.end(), std::uint8_t{255});
        glyphs = g;
        const draw::PictureId quadsId = table.AddPixels(quads), glyphsId = table.AddPixels(glyphs);

        list.Fill({0, 0, 1280, 720}, {10, 20, 30, 255});
        list.Fill({100, 100, 100, 100}, {255, 0, 0, 128});  // half red over the background
        Picture(quadsId, {300, 100, 100, 100}, {255, 255, 255, 255}, 0, 0);
        Picture(quadsId, {450, 100, 100, 100}, {128, 255, 255, 255}, 0, 0);  // tinted
        Picture(quadsId, {600, 100, 100, 100}, {255, 255, 255, 255}, 0, draw::kFlipVertical);
        Picture(quadsId, {750, 100, 100, 100}, {255, 255, 255, 255}, 90, 0);  // a quarter turn about its centre
        list.Clip({900.5f, 100, 49.2f, 100});                                 // rounds out to x 900..950
        list.Fill({900, 100, 100, 100}, {255, 255, 0, 255});
        list.Unclip();
        list.Outline({100, 300, 100, 100}, {0, 255, 0, 255});
        // A triangle (300, 300), (400, 300), (300, 400), all in its first vertex's magenta.
        const draw::Rgba corners[3] = {{255, 0, 255, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        const std::pair<float, float> at[3] = {{300, 300}, {400, 300}, {300, 400}};
        for (int i = 0; i < 3; ++i) {
            list.indices.push_back(static_cast<std::uint32_t>(list.vertices.size()));
            list.vertices.push_back({at[i].first, at[i].second, corners[i]});
        }
        draw::Command t;
        t.type = draw::CommandType::Triangles;
        t.count = 3;
        list.commands.push_back(t);
        // Two glyphs scaled by 10 at (500, 300): white in blue, then orange in cyan (green).
        list.glyphs.push_back({glyphsId, {0, 0, 4, 4}, 0, 0, {255, 255, 255, 255}});
        list.glyphs.push_back({glyphsId, {0, 0, 4, 4}, 5, 0, {255, 128, 0, 255}});
        draw::Command text;
        text.type = draw::CommandType::Text;
        text.colour = {0, 0, 255, 255};
        text.pivot = {500, 300};
        text.scale = {10, 10};
        text.count = 1;
        text.run = 1;
        text.dst = {0, 0, 9, 4};
        list.commands.push_back(text);
        text.colour = {0, 255, 255, 255};
        text.first = 1;
        text.run = 2;
        list.commands.push_back(text);
    }

    void Picture(draw::PictureId id, draw::Rect dst, draw::Rgba colour, float angle, std::uint8_t flags) {
        draw::Command c;
        c.type = draw::CommandType::Picture;
        c.picture = id;
        c.src = {0, 0, 4, 4};
        c.dst = dst;
        c.colour = colour;
        c.angle = angle;
        c.pivot = {dst.x + dst.w / 2, dst.y + dst.h / 2};
        c.flags = flags;
        list.commands.push_back(c);
    }
};

Dump DrawTestCard(slots::web::WebApp& app, const std::vector<std::string>& w) {
    slots::web::WebScreen* screen = app.screen();
    if (!screen) return Error("no drawing back-end");
    if (w.size() % 2 != 1) return Error("test-card takes pairs of coordinates");
    static TestCard card(app.pictures());
    screen->Show(card.list);
    Dump pixels = Dump::array();
    for (std::size_t i = 1; i + 1 < w.size(); i += 2) {
        const auto p = screen->PixelAt(std::stof(w[i]), std::stof(w[i + 1]));
        pixels.push_back({p[0], p[1], p[2], p[3]});
    }
    return Dump{{"pixels", pixels}, {"drawCalls", screen->drawCalls()}, {"renderer", screen->name()}};
}

// The controls of the last frame as drawn (buttons, toggles and fields the pointer can reach),
// with their boxes on the logical surface.
Dump Controls(slots::web::WebApp& app) {
    Dump out = Dump::array();
    if (!app.drawer()) return out;
    for (const draw::HitTarget& h : app.drawer()->hitTargets()) {
        const platform::GameObject* o = h.object.get();
        if (!o || !o->activeInHierarchy()) continue;
        const auto* b = o->GetComponent<platform::Button>();
        const auto* t = o->GetComponent<platform::Toggle>();
        const auto* f = o->GetComponent<platform::InputField>();
        if (!(b && b->isActiveAndEnabled()) && !(t && t->isActiveAndEnabled()) && !(f && f->isActiveAndEnabled())) continue;
        const draw::SurfaceRect r = h.rect.Intersect(h.clip);
        if (r.Empty()) continue;
        out.push_back({{"name", o->name}, {"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}});
    }
    return out;
}

Dump Run(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string word; in >> word;) w.push_back(word);
    slots::web::WebApp* app = slots::web::WebApp::Current();
    platform::Engine* engine = app ? app->engine() : nullptr;
    if (w.empty()) return Error("empty command");
    if (!engine || !engine->scene()) return Error("the game has not started");
    if (w[0] == "force-roll" || w[0] == "force-result") return Force(w, w[0] == "force-result");
    if (w[0] == "test-card") return DrawTestCard(*app, w);
    if (w[0] == "frame-pixels" && w.size() % 2 == 1 && app->screen()) {
        Dump pixels = Dump::array();
        for (std::size_t i = 1; i + 1 < w.size(); i += 2) {
            const auto p = app->screen()->FramePixel(std::stof(w[i]), std::stof(w[i + 1]));
            pixels.push_back({p[0], p[1], p[2]});
        }
        return Dump{{"pixels", pixels}};
    }
    if (w[0] == "pictures-ready" && app->screen()) {
        int ready = 0;
        for (std::size_t i = 1; i < w.size(); ++i) ready += app->screen()->Ready(app->pictures().OfAsset(w[i])) ? 1 : 0;
        return Dump{{"asked", w.size() - 1}, {"ready", ready}};
    }
    if (w[0] == "finish-frames" && w.size() == 2) {
        app->SetFinishFrames(w[1] == "on");
        return Dump{{"ok", true}};
    }
    if (w[0] == "dump" && w.size() == 3 && w[1] == "object") {
        const platform::GameObject* obj = engine->scene()->FindObject(w[2]);
        return obj ? slots::qa::DumpObject(*obj) : Error("no object named " + w[2]);
    }
    if (w[0] == "where" && w.size() == 2) {
        const platform::GameObject* obj = engine->scene()->FindObject(w[1]);
        if (!obj || !app->drawer()) return Error("no object named " + w[1]);
        const platform::Vec2 at = app->drawer()->SurfacePointOf(*obj);
        return Dump{{"x", at.x}, {"y", at.y}, {"active", obj->activeInHierarchy()}};
    }
    if (w.size() == 2 && w[0] == "dump") {
        if (w[1] == "machine")
            return Machine() ? slots::qa::DumpMachine(*Machine()) : Error("no machine scene");
        if (w[1] == "texts") return slots::qa::DumpTexts(*engine->scene());
        if (w[1] == "settings") return slots::qa::DumpSettings(engine->settings());
        if (w[1] == "drawing" && app->screen())
            return Dump{{"renderer", app->screen()->name()},
                        {"drawCalls", app->screen()->drawCalls()},
                        {"missing", app->screen()->missingAssets()},
                        {"lines", app->drawer()->counts().lines},
                        {"labels", app->drawer()->counts().labels}};
        if (w[1] == "ranking") return slots::qa::DumpRanking();
        if (w[1] == "history")
            return Machine() ? slots::qa::DumpHistory(*Machine()) : Error("no machine scene");
        if (w[1] == "symbols")
            return Machine() ? slots::qa::DumpSymbols(*Machine()) : Error("no machine scene");
        if (w[1] == "frame-costs") {
            Dump d{{"ms", Dump::array()}, {"loads", Dump::array()}, {"update", Dump::array()}, {"list", Dump::array()},
                   {"show", Dump::array()}, {"finish", Dump::array()}};
            for (const auto& f : app->FrameCosts()) {
                d["ms"].push_back(f.total);
                d["loads"].push_back(f.loads);
                d["update"].push_back(f.update);
                d["list"].push_back(f.list);
                d["show"].push_back(f.show);
                d["finish"].push_back(f.finish);
            }
            return d;
        }
        if (w[1] == "device") return Dump{{"device", engine->device.Identifier()}};
        if (w[1] == "scene")
            return Dump{{"scene", engine->scene()->name()},
                        {"frames", app->framesPlayed()},
                        {"time", engine->time()},
                        {"savesPending", platform::web::StorageSyncsPending() + platform::web::HistorySavesPending()},
                        {"picking", engine->picker.waiting()},
                        {"field", app->focusedField() ? Dump(app->focusedField()->text) : Dump()}};
        if (w[1] == "controls") return Controls(*app);
    }
    return Error("unknown command: " + line);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* slots_test(const char* command) {
    static std::string answer;
    try {
        answer = Run(command ? command : "").dump();
    } catch (const std::exception& e) {  // a coordinate that is no number, ...
        answer = Error(std::string("bad command: ") + e.what()).dump();
    }
    return answer.c_str();
}
