/*
 * Drives the game engine from a text script, one command per line, and writes the state a script
 * asks for as lines of JSON. RunLine hands a line to State::Run, which cuts comments, splits the
 * words and finds the command in one chain of comparisons; a failure is thrown and becomes a
 * message with the line number. State owns the settings store and the engine built on it, so the
 * engine has to go first. Run settings such as the seed and the device id are also kept in State,
 * because a restart builds a new engine and must apply them again.
 */
#include "app/qa/qa_runner.h"

#include <cmath>
#include <iostream>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/qa/qa_dump.h"
#include "content/machine_content.h"
#include "content/scenes.h"
#include "core/slot_machine.h"
#include "online/server_address.h"
#include "platform/drag.h"
#include "platform/format.h"
#include "platform/engine.h"
#include "platform/input_field.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

namespace slots::qa {

using platform::Engine;

namespace {

// Carries a message meant for the script's writer. RunLine catches it as a std::exception and puts
// the line number in front, so the text need not name the line.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs of blanks vanish here, which is why the commands that take free text go back to the line
// itself instead of joining these words.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The whole word has to be a number: for "12x" the conversion stops after 2 of 3 characters and
// the word is refused. Infinity and NaN, which std::stod reads, are refused by the finite test.
double ParseNumber(const std::string& s, const char* what) {
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(s, &used);
    } catch (const std::exception&) {
        // A count of 0 cannot equal the size of a word from Split, which is not empty, so a failed
        // conversion ends in the error below.
        used = 0;
    }
    if (used != s.size() || !std::isfinite(v)) throw ScriptError(std::string("bad ") + what + " \"" + s + "\"");
    return v;
}

long long ParseInteger(const std::string& s, const char* what) {
    const double v = ParseNumber(s, what);
    // Up to 9.0e15, just under 2^53, a double holds whole numbers exactly. Beyond that neighbours
    // merge (9007199254740993 would be read as 9007199254740992), so larger values are refused
    // instead of rounded. A form such as 1e3 passes as 1000.
    if (v != std::floor(v) || std::fabs(v) > 9.0e15) throw ScriptError(std::string("bad ") + what + " \"" + s + "\"");
    return static_cast<long long>(v);
}

}  // namespace

struct Runner::State {
    std::ostream& out;
    std::ostream& err;
    const std::string dataDir;  // empty: the game keeps everything in memory
    std::unique_ptr<platform::SettingsStore> store;
    std::unique_ptr<Engine> engine;
    Cursor cursor;
    Limits limits;
    double advanced = 0;  // game time run by the script so far
    // What a restart carries over: what the script set about the run itself, not the game.
    std::uint64_t seed = 1;
    std::optional<std::uint64_t> fxSeed;  // the presentation's own seed, when the script set one
    std::string deviceId;
    bool online = false;
    bool clockSet = false;
    std::string historyFile;  // the game history's file, when the script gave one

    State(std::ostream& o, std::ostream& e, std::string dir) : out(o), err(e), dataDir(std::move(dir)) {
        content::RegisterScenes();
        StartGame();
    }

    // The game's process begins: its store read from the data directory (or empty in memory)
    // and the engine around it, as the desktop game sets them up.
    void StartGame() {
        if (dataDir.empty()) store = std::make_unique<platform::MemorySettingsStore>();
        else store = std::make_unique<platform::FileSettingsStore>(dataDir + "/settings.txt");
        engine = std::make_unique<Engine>(*store, seed);
        engine->log.echoLevel = static_cast<int>(platform::LogLevel::Warning);
        std::unique_ptr<platform::RoundStore> rounds;
        std::string why;
        // A history file that does not open at a restart leaves the rounds in memory without an
        // error; the history-file command is the place where a failure to open is reported.
        if (!historyFile.empty()) rounds = platform::OpenSqliteRoundStore(historyFile, &why);
        if (!rounds) rounds = std::make_unique<platform::MemoryRoundStore>();
        engine->UseRoundStore(std::move(rounds));
        if (!dataDir.empty()) {
            engine->device.UseDirectory(dataDir);
            engine->picker.cacheDir = dataDir;
        }
        // The constructor takes only the main seed, so the presentation's own seed has to be laid
        // over it once the engine exists.
        if (fxSeed) engine->presentation.Seed(*fxSeed);
        if (!deviceId.empty()) engine->device.SetIdentifier(deviceId);
        if (online) engine->http.UseNetwork();
    }

    // The game is killed right after its last write to disk and launched again on its files:
    // nothing it did after that write survives, and it opens the scene a launch opens.
    void Restart() {
        if (dataDir.empty())
            throw ScriptError("restart needs a data directory (slots-qa --data-dir DIR): in memory nothing outlives the game");
        // The clock has to be read while the old engine still exists. It is handed on only if the
        // script set it; otherwise the new engine keeps the clock it starts with.
        const std::int64_t wallClock = engine->WallClock();
        // The cast holds because StartGame makes a file store whenever there is a data directory,
        // and a run without one was turned away above. Abandon comes before the engine is torn
        // down, or the scene's last writes could still reach the disk.
        static_cast<platform::FileSettingsStore&>(*store).Abandon();
        engine.reset();  // the scene goes with it; whatever it writes on the way goes nowhere
        store.reset();
        StartGame();
        if (clockSet) engine->SetWallClock(wallClock);
        engine->StartScene(content::kStartScene);
        // The cursor goes into the sounds, triggers and http dumps together with the engine, so it
        // starts afresh with the new one.
        cursor = Cursor{};
    }

    // A normal end of the run: the game saves as it does when the player closes it.
    ~State() {
        // The flush comes first, and the engine then goes while its store is still there.
        if (store) store->Flush();
        engine.reset();
    }

    // Counts `seconds` of game time against the script's bounds before it runs.
    void Spend(double seconds) {
        // Both tests come before the addition, so a refused run costs nothing: with 80 s used of
        // 100, a request for 30 is turned down and 20 remain. A restart does not reset the sum, so
        // it gives a script no fresh allowance.
        if (seconds > limits.maxAdvance)
            throw ScriptError("this run advances at most " + platform::FormatGeneral(limits.maxAdvance) + " s at a time");
        if (advanced + seconds > limits.maxTotalAdvance)
            throw ScriptError("this run advances at most " + platform::FormatGeneral(limits.maxTotalAdvance) + " s in all");
        advanced += seconds;
    }

    platform::Scene& NeedScene() {
        if (!engine->scene()) throw ScriptError("no scene: start one first");
        return *engine->scene();
    }

    platform::Button* Control(const std::string& name) {
        platform::GameObject* obj = NeedScene().FindObject(name);
        if (!obj) throw ScriptError("unknown control \"" + name + "\"");
        auto* b = obj->GetComponent<platform::Button>();
        if (!b) throw ScriptError("\"" + name + "\" is not a control");
        return b;
    }

    void Force(const std::vector<std::string>& w, bool afterRules) {
        // The 16 words are the command and its 15 indices.
        if (w.size() != 16) throw ScriptError(w[0] + " needs 15 symbol indices");
        std::vector<int> symbols;
        SlotMachine* m = FindInScene<SlotMachine>();
        // Without a machine the upper bound is unknown and only negative indices are refused; the
        // missing machine is reported after the loop. The machine's field is assigned once the
        // whole list has passed, so a bad index leaves it as it was.
        const int limit = m ? m->totalSymbols : 0;
        for (std::size_t i = 1; i < w.size(); ++i) {
            const long long v = ParseInteger(w[i], "symbol index");
            if (v < 0 || (limit > 0 && v >= limit)) throw ScriptError("symbol index out of range: " + w[i]);
            symbols.push_back(static_cast<int>(v));
        }
        if (!m) throw ScriptError(w[0] + " needs a machine scene");
        (afterRules ? m->forcedResult : m->forcedRoll) = symbols;
    }

    void Run(const std::string& raw) {
        std::string line = raw;
        // The cut is made wherever the '#' stands, so a setting or a typed text cannot contain
        // one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const auto w = Split(line);
        if (w.empty()) return;
        const std::string& cmd = w[0];
        // The count includes the command word itself: need(2) asks for one argument.
        auto need = [&](std::size_t n) {
            if (w.size() != n) throw ScriptError(cmd + " takes " + std::to_string(n - 1) + " argument(s)");
        };
        if (cmd == "setting") {
            if (w.size() < 2) throw ScriptError("setting takes a key and a text");
            // The text is the rest of the line after the key, as written.
            const auto keyAt = line.find(w[1], line.find("setting") + 7);
            // The key is searched for from behind the command word, since a key such as "set"
            // would otherwise be found inside "setting". For "setting name  Ann B " the key stands
            // at 8, the rest starts at 12, and trimming leaves "Ann B"; blanks inside the text
            // stay. A key with no text stores an empty one.
            std::string text = line.substr(keyAt + w[1].size());
            const auto first = text.find_first_not_of(" \t");
            text = first == std::string::npos ? "" : text.substr(first);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
            store->SetString(w[1], text);
        } else if (cmd == "setting-int") {
            need(3);
            store->SetInt(w[1], ParseInteger(w[2], "integer"));
        } else if (cmd == "seed") {
            need(2);
            seed = static_cast<std::uint64_t>(ParseInteger(w[1], "seed"));
            // Drops an earlier seed-fx, so a restart builds the engine from the main seed alone. A
            // script that wants both to hold past a restart gives seed first and seed-fx after it.
            fxSeed.reset();
            engine->SeedRandom(seed);
        } else if (cmd == "seed-fx") {
            need(2);
            fxSeed = static_cast<std::uint64_t>(ParseInteger(w[1], "seed"));
            engine->presentation.Seed(*fxSeed);
        } else if (cmd == "random" || cmd == "random-fx") {
            if (w.size() < 2) throw ScriptError(cmd + " takes values");
            platform::RandomService& stream = cmd == "random" ? engine->random : engine->presentation;
            for (std::size_t i = 1; i < w.size(); ++i) {
                const double v = ParseNumber(w[i], "value");
                // Values are queued one at a time, so those before a bad one are already in the
                // queue when the line fails.
                if (v < 0 || v > 1) throw ScriptError(cmd + " values lie in [0, 1]: " + w[i]);
                stream.QueueValue(static_cast<float>(v));
            }
        } else if (cmd == "random-int" || cmd == "random-int-fx") {
            if (w.size() < 2) throw ScriptError(cmd + " takes values");
            platform::RandomService& stream = cmd == "random-int" ? engine->random : engine->presentation;
            for (std::size_t i = 1; i < w.size(); ++i)
                stream.QueueInt(static_cast<int>(ParseInteger(w[i], "integer")));
        } else if (cmd == "start") {
            need(2);
            if (!Engine::HasScene(w[1])) throw ScriptError("unknown scene \"" + w[1] + "\"");
            try {
                engine->StartScene(w[1]);
            } catch (const content::ContentError& e) {
                throw ScriptError(std::string("bad content: ") + e.what());
            }
            cursor = Cursor{};
        } else if (cmd == "press") {
            need(2);
            // Press and release are separate commands so that a script can advance game time in
            // between and hold the control down. A control that does not take the pointer is no
            // script error.
            Control(w[1])->PointerDown();
        } else if (cmd == "release") {
            need(2);
            Control(w[1])->PointerUp(true);
        } else if (cmd == "click") {
            need(2);
            // A toggle flips (when it takes the pointer); a button is pressed and released.
            platform::GameObject* obj = NeedScene().FindObject(w[1]);
            // The toggle is looked for first because Control throws for an object without a
            // Button. An unknown name falls through to Control, which reports it.
            if (auto* toggle = obj ? obj->GetComponent<platform::Toggle>() : nullptr) {
                toggle->Click();
                return;
            }
            auto* b = Control(w[1]);
            // The release is sent only after a press the button took.
            if (b->PointerDown()) b->PointerUp(true);
        } else if (cmd == "key") {
            need(2);
            engine->input.PressKey(w[1]);
            engine->input.ReleaseKey(w[1]);
        } else if (cmd == "advance") {
            need(2);
            const double s = ParseNumber(w[1], "time");
            if (s < 0 || s > 1e7) throw ScriptError("advance takes 0 to 10000000 seconds");
            // Asking for the scene before Spend keeps an advance that cannot run from using up the
            // allowance.
            NeedScene();
            Spend(s);
            engine->Advance(s);
        } else if (cmd == "force-roll" || cmd == "force-result") {
            Force(w, cmd == "force-result");
        } else if (cmd == "server") {
            need(2);
            // The game's server: the setting is read at every request, so this works live too.
            store->SetString(kServerUrlKey, w[1]);
            // In a sandbox the address is stored but the network stays closed. Elsewhere the
            // online flag makes StartGame open the network again after a restart.
            if (!limits.sandbox) {
                engine->http.UseNetwork();
                online = true;
            }
        } else if (cmd == "wait-http") {
            if (w.size() > 2) throw ScriptError("wait-http takes at most 1 argument(s)");
            const double limit = w.size() == 2 ? ParseNumber(w[1], "time") : 30.0;
            if (limit < 0 || limit > 1e5) throw ScriptError("wait-http takes 0 to 100000 seconds");
            NeedScene();
            // The full limit is charged up front, even when the replies come early: a wait of 30
            // that ends after 0.2 s still uses 30 s of the allowance.
            Spend(limit);
            // Game time moves in 0.1 s steps (the routines' polling period) while requests are
            // out; between steps the network gets a moment of real time. Once none is out, one
            // more period lets every routine read its reply (which may send the next request).
            for (double waited = 0; waited < limit; waited += 0.1) {
                // Quiet is sampled before the step and the count is read again after it, so the
                // loop ends only when nothing was out on either side. If a reply lands in step 3,
                // step 4 is the quiet one; should the game send another request during step 4, the
                // wait goes on.
                const bool quiet = engine->http.InFlight() == 0;
                if (!quiet) engine->http.WaitForActivity(20);
                engine->Advance(0.1);
                if (quiet && engine->http.InFlight() == 0) break;
            }
            // Reached with requests out only when the limit has run down. A limit of 0 takes no
            // step and so just demands that nothing is out.
            if (engine->http.InFlight() > 0)
                throw ScriptError("requests still unanswered after " + (w.size() == 2 ? w[1] : std::string("30")) + " s");
        } else if (cmd == "device") {
            need(2);
            deviceId = w[1];
            engine->device.SetIdentifier(deviceId);
        } else if (cmd == "clock") {
            need(2);
            const long long seconds = ParseInteger(w[1], "time");
            if (seconds < 0) throw ScriptError("clock takes seconds since 1970, 0 or more");
            engine->SetWallClock(seconds);
            clockSet = true;
        } else if (cmd == "history-file") {
            need(2);
            if (limits.sandbox) throw ScriptError("history-file writes no file in this run");
            if (engine->scene()) throw ScriptError("history-file comes before start");
            std::string why;
            // The new store is opened before the current one is replaced, so a file that cannot be
            // opened leaves the engine's rounds where they were. The name is remembered last, for
            // StartGame to reopen.
            auto rounds = platform::OpenSqliteRoundStore(w[1], &why);
            if (!rounds) throw ScriptError(why);
            engine->UseRoundStore(std::move(rounds));
            historyFile = w[1];
        } else if (cmd == "type") {
            if (w.size() < 2) throw ScriptError("type takes a control and a text");
            platform::GameObject* obj = NeedScene().FindObject(w[1]);
            auto* field = obj ? obj->GetComponent<platform::InputField>() : nullptr;
            if (!field) throw ScriptError("\"" + w[1] + "\" is not an input field");
            // The text is the rest of the line after the name, as written.
            const auto nameAt = line.find(w[1], line.find("type") + 4);
            // As with setting, the search starts behind the command word, so a control named by
            // letters found in "type" is not matched there.
            std::string text = line.substr(nameAt + w[1].size());
            const auto first = text.find_first_not_of(" \t");
            text = first == std::string::npos ? "" : text.substr(first);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
            // Clearing first makes the typed text replace what the field held.
            field->text.clear();
            field->Type(text);
        } else if (cmd == "drag") {
            need(5);
            platform::GameObject* obj = NeedScene().FindObject(w[1]);
            if (!obj) throw ScriptError("unknown object \"" + w[1] + "\"");
            const double dx = ParseNumber(w[2], "distance"), dy = ParseNumber(w[3], "distance");
            const double s = ParseNumber(w[4], "time");
            if (s < 0 || s > 1e4) throw ScriptError("drag takes 0 to 10000 seconds");
            // The drag's duration is game time too and counts against the same bounds, even when
            // the object then turns out to take no drags.
            Spend(s);
            if (!platform::PlayDrag(*engine, obj, {static_cast<float>(dx), static_cast<float>(dy)}, s))
                throw ScriptError("\"" + w[1] + "\" takes no drags");
        } else if (cmd == "wheel") {
            need(3);
            platform::GameObject* obj = NeedScene().FindObject(w[1]);
            if (!obj) throw ScriptError("unknown object \"" + w[1] + "\"");
            const double notches = ParseNumber(w[2], "notches");
            if (!platform::SendWheel(obj, static_cast<float>(notches))) throw ScriptError("\"" + w[1] + "\" takes no wheel");
        } else if (cmd == "pause") {
            need(2);
            if (w[1] != "on" && w[1] != "off") throw ScriptError("pause takes on or off");
            engine->SetApplicationPause(w[1] == "on");
        } else if (cmd == "pick") {
            need(2);
            if (limits.sandbox) throw ScriptError("pick reads no file in this run");
            if (!engine->picker.Choose(w[1])) throw ScriptError("cannot pick \"" + w[1] + "\": not a JPEG or PNG picture");
        } else if (cmd == "restart") {
            need(1);
            Restart();
        } else if (cmd == "dump") {
            if (w.size() < 2) throw ScriptError("dump what?");
            // The result is gathered here and printed only at the end, so a dump that fails writes
            // no partial line.
            nlohmann::ordered_json j;
            const std::string& what = w[1];
            if (what == "object") {
                need(3);
                platform::GameObject* obj = NeedScene().FindObject(w[2]);
                if (!obj) throw ScriptError("unknown object \"" + w[2] + "\"");
                j = DumpObject(*obj);
            } else {
                need(2);
                if (what == "machine") j = DumpMachine(NeedMachine());
                else if (what == "texts") j = DumpTexts(NeedScene());
                else if (what == "symbols") j = DumpSymbols(NeedMachine());
                else if (what == "settings") j = DumpSettings(*store);
                else if (what == "sounds") j = DumpSounds(*engine, cursor);
                else if (what == "triggers") j = DumpTriggers(*engine, cursor);
                else if (what == "http") j = DumpHttp(*engine, cursor);
                else if (what == "ranking") j = DumpRanking();
                else if (what == "history") j = DumpHistory(NeedMachine());
                else if (what == "lobby") j = DumpLobby(NeedScene());
                else if (what == "scene") j = {{"scene", engine->scene() ? engine->scene()->name() : ""}, {"quit", engine->quitRequested}};
                else throw ScriptError("unknown dump \"" + what + "\"");
            }
            // Each dump goes out at once: a test that reads them as they come may kill the run.
            out << j.dump() << "\n" << std::flush;
        } else {
            throw ScriptError("unknown command \"" + cmd + "\"");
        }
    }

    // The scene is asked for first so that the message tells a script with no scene from one whose
    // scene has no machine.
    SlotMachine& NeedMachine() {
        NeedScene();
        SlotMachine* m = FindInScene<SlotMachine>();
        if (!m) throw ScriptError("this scene has no machine");
        return *m;
    }
};

Runner::Runner(std::ostream& out, std::ostream& err, std::string dataDir)
    : s_(std::make_unique<State>(out, err, std::move(dataDir))) {}
// Defined here, where State is a complete type, as the unique_ptr that holds it needs in order to
// delete it.
Runner::~Runner() = default;

// New limits apply from the next command on; game time already spent still counts against them.
void Runner::SetLimits(const Limits& limits) { s_->limits = limits; }

// A failed line is reported, not undone: what it changed before the error stays, and the caller
// decides whether to go on.
bool Runner::RunLine(const std::string& line, int lineNumber) {
    try {
        s_->Run(line);
        return true;
    } catch (const std::exception& e) {
        s_->err << "line " << lineNumber << ": " << e.what() << "\n";
        return false;
    }
}

int Runner::Run(std::istream& script) {
    std::string line;
    int n = 0;
    while (std::getline(script, line)) {
        ++n;
        // Once the application has quit only dumps still run: they tell how it ended.
        if (s_->engine->quitRequested) {
            // The other lines are skipped without being parsed, so a mistake in them goes
            // unreported and a restart after the quit does not run. RunLine has no such rule for a
            // caller that uses it directly.
            const auto words = Split(line.substr(0, line.find('#')));
            if (words.empty() || words.front() != "dump") continue;
        }
        // The first bad line ends the script with status 2. Leaving before the flush below loses
        // no dump, as each was flushed when it was written.
        if (!RunLine(line, n)) return 2;
    }
    s_->out.flush();
    return 0;
}

}  // namespace slots::qa
