// The test variant's hooks (slots-web-test only; the page players get has none of this): a
// browser test forces a spin's symbols through the same forced stops as the QA driver, and
// reads the game's state as the QA driver's dumps. Called from the page as
//   Module.ccall("slots_test", "string", ["string"], ["dump machine"])
// Commands:
//   force-roll S*15 | force-result S*15   symbols of the next spin, reel by reel, top row first,
//                                         before or after the result rules
//   dump machine | dump texts | dump scene | dump settings
//   dump device                           this browser's device identifier (made on first use)
// The answer is a JSON object; {"error": "..."} when the command cannot be done.
#include <emscripten.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/qa/qa_dump.h"
#include "app/web/web_app.h"
#include "core/slot_machine.h"

namespace {

using slots::qa::Dump;

Dump Error(const std::string& why) { return Dump{{"error", why}}; }

Dump Force(const std::vector<std::string>& w, bool afterRules) {
    slots::SlotMachine* m = slots::SlotMachine::Instance;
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

Dump Run(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string word; in >> word;) w.push_back(word);
    slots::web::WebApp* app = slots::web::WebApp::Current();
    platform::Engine* engine = app ? app->engine() : nullptr;
    if (w.empty()) return Error("empty command");
    if (!engine || !engine->scene()) return Error("the game has not started");
    if (w[0] == "force-roll" || w[0] == "force-result") return Force(w, w[0] == "force-result");
    if (w.size() == 2 && w[0] == "dump") {
        if (w[1] == "machine")
            return slots::SlotMachine::Instance ? slots::qa::DumpMachine(*slots::SlotMachine::Instance) : Error("no machine scene");
        if (w[1] == "texts") return slots::qa::DumpTexts(*engine->scene());
        if (w[1] == "settings") return slots::qa::DumpSettings(engine->settings());
        if (w[1] == "device") return Dump{{"device", engine->device.Identifier()}};
        if (w[1] == "scene")
            return Dump{{"scene", engine->scene()->name()}, {"frames", app->framesPlayed()}, {"time", engine->time()}};
    }
    return Error("unknown command: " + line);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* slots_test(const char* command) {
    static std::string answer;
    answer = Run(command ? command : "").dump();
    return answer.c_str();
}
