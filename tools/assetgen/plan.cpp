// Turns the machines' content and the catalogue into the list of pictures and sounds to make.
#include "plan.h"

#include "content/cards.h"
#include "symbols.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace assetgen {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Sizes shared by the content's pictures.
constexpr int kSymbolSize = 192;
constexpr int kFrameSize = 240;  // win-animation frames reach past the tile
constexpr int kFrames = 12;

// Turns both an unreadable file and malformed JSON into a runtime_error that begins with the
// file's path, which the parser's own message does not contain. An empty file counts as malformed.
json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

// A name that stays inside the output folder and fits on a manifest line.
bool SafePath(const std::string& p) {
    // A leading slash would make the path absolute, a trailing one would leave no file name, and
    // ".." could climb out of the folder. The test for ".." is a plain search, so "a..b" is
    // refused too.
    if (p.empty() || p.front() == '/' || p.back() == '/' || p.find("..") != std::string::npos) return false;
    for (char c : p)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

// Pads frame numbers with zeros so that names sort in playing order: frame 7 of 12 becomes "07".
// Exactly 100 frames still need only two digits because the last is 99. Numbers that are already
// longer are left whole.
std::string FrameName(int i, int frames) {
    const int digits = frames > 100 ? 3 : 2;
    std::string s = std::to_string(i);
    return std::string(static_cast<std::size_t>(std::max(0, digits - static_cast<int>(s.size()))), '0') + s;
}

// Checks requests and appends them as jobs to the caller's Plan, which it holds by reference and
// which must outlive it. Problems that make a request impossible throw and end the planning, while
// milder ones become warnings. Picture paths must be unique, but a sound name may be asked for
// repeatedly.
class Planner {
public:
    explicit Planner(Plan& plan) : plan_(plan) {}

    void Warn(const std::string& message) { plan_.warnings.push_back(message); }

    void Picture(const std::string& path, const std::string& recipe, int w, int h, json params, int frames = 0,
                 const std::string& where = {}) {
        auto it = PictureRecipes().find(recipe);
        if (it == PictureRecipes().end())
            throw std::runtime_error(where + ": no picture recipe \"" + recipe + "\" for " + path);
        if (w <= 0 || h <= 0 || w > 4096 || h > 4096)
            throw std::runtime_error(where + ": bad size for " + path);
        // With frames above 0 the path is a folder of numbered files, even for a single frame;
        // with 0 it names the one picture, whose spec still says 1 frame.
        const int count = frames > 0 ? frames : 1;
        for (int i = 0; i < count; ++i) {
            PictureJob job;
            job.spec.path = frames > 0 ? path + "/" + FrameName(i, frames) : path;
            job.spec.width = w;
            job.spec.height = h;
            job.spec.frame = i;
            job.spec.frames = count;
            job.spec.params = params;
            // The job keeps a pointer into the recipe table, so that table has to outlive the
            // plan.
            job.recipe = &it->second;
            AddPicture(std::move(job), where);
        }
    }

    void Sound(const std::string& name, const std::string& recipe, double seconds, bool loop, json params,
               const std::string& where) {
        // An empty name means no sound is wanted, and it is skipped before the recipe is even
        // looked up.
        if (name.empty()) return;
        auto it = SoundRecipes().find(recipe);
        if (it == SoundRecipes().end())
            throw std::runtime_error(where + ": no sound recipe \"" + recipe + "\" for " + name);
        // Written as a negated range so that NaN is refused as well.
        if (!(seconds > 0 && seconds <= 120)) throw std::runtime_error(where + ": bad length for " + name);
        if (!SafePath(name)) throw std::runtime_error(where + ": bad sound name \"" + name + "\"");
        if (auto found = soundIndex_.find(name); found != soundIndex_.end()) {
            // Machines share effect names; one file serves them all when they agree.
            const SoundJob& old = plan_.sounds[found->second];
            // The first request decides how the sound is made. Only a different length is
            // reported; the recipe, loop flag and params of a later request are dropped.
            if (old.spec.seconds != seconds)
                plan_.warnings.push_back(where + ": " + name + " asked for " + std::to_string(seconds) +
                                         " s, made as " + std::to_string(old.spec.seconds) + " s");
            return;
        }
        SoundJob job;
        job.spec.name = name;
        job.spec.seconds = seconds;
        job.spec.params = std::move(params);
        job.spec.params["loop"] = loop;  // recipes make loops seamless
        job.loop = loop;
        job.recipe = &it->second;
        // Stores the index the job is about to get, not a pointer, because push_back may move the
        // jobs.
        soundIndex_[name] = plan_.sounds.size();
        plan_.sounds.push_back(std::move(job));
    }

private:
    void AddPicture(PictureJob job, const std::string& where) {
        // p refers into job, so it must not be read once job has been moved into the plan.
        const std::string& p = job.spec.path;
        if (!SafePath(p))
            throw std::runtime_error(where + ": bad resource path \"" + p + "\"");
        // insert leaves an existing entry alone, so the lookup in the message still gives the
        // first owner. Each frame is entered on its own, and two machines naming the same sprite
        // file also end here.
        if (!pictureSeen_.insert({p, where}).second)
            throw std::runtime_error(where + ": " + p + " is also made by " + pictureSeen_[p]);
        plan_.pictures.push_back(std::move(job));
    }

    Plan& plan_;
    std::map<std::string, std::string> pictureSeen_;
    std::map<std::string, std::size_t> soundIndex_;
};

std::string SymbolSoundRecipe(const std::string& kind) {
    if (kind == "Scatter") return "sparkle";
    if (kind == "Wild") return "wildStab";
    if (kind == "Bonus") return "fanfare";
    if (kind == "Other") return "powerUp";
    return "symbolWin";
}

// Plans one machine's pictures and sounds; returns its theme and symbol list for the lobby.
std::pair<std::string, json> PlanMachine(Planner& p, const fs::path& file, const json& roles) {
    const json m = ReadJson(file);
    const std::string where = file.filename().string();
    const std::string theme = m.value("theme", std::string("Neutral"));
    json symbols = json::array();
    for (auto& s : m.value("symbols", json::array()))
        symbols.push_back({{"name", s.value("name", "")}, {"kind", s.value("kind", "Normal")}});

    // Counts only Normal symbols, in file order: for Wild, A, B the ranks are A = 0 and B = 1.
    // Other kinds pass 0 and do not advance it.
    int rank = 0;
    for (auto& s : m.value("symbols", json::array())) {
        const std::string name = s.value("name", ""), kind = s.value("kind", "Normal");
        if (!HasGlyph(theme, name)) p.Warn(where + ": no drawing for " + theme + " symbol " + name + ", drawn as a letter");
        const json params = {{"theme", theme}, {"name", name}, {"kind", kind}, {"symbolSize", kSymbolSize}};
        if (s.contains("sprite")) p.Picture(s["sprite"], "symbol", kSymbolSize, kSymbolSize, params, 0, where);
        if (s.contains("animation"))
            p.Picture(s["animation"], "symbolFrame", kFrameSize, kFrameSize, params, kFrames, where);
        if (s.contains("sound"))
            p.Sound(s["sound"], SymbolSoundRecipe(kind), s.value("soundLength", 1.0), false,
                    {{"theme", theme}, {"rank", kind == "Normal" ? rank : 0}}, where);
        if (kind == "Normal") ++rank;
    }
    int i = 0;
    for (auto& b : m.value("backgrounds", json::array()))
        p.Picture(b, "background", 1280, 720, {{"theme", theme}, {"variant", i++}}, 0, where);
    // Pages are numbered over the rules that have a picture, so a rule without one leaves no gap.
    i = 0;
    for (auto& r : m.value("rules", json::array()))
        if (r.contains("picture") && !r["picture"].get<std::string>().empty())
            p.Picture(r["picture"], "rule", 480, 270, {{"theme", theme}, {"page", i++}, {"symbols", symbols}}, 0,
                      where);

    // The machine's sound roles; the catalogue says how each role sounds and how long it is.
    const json sounds = m.value("sounds", json::object());
    for (auto& [role, clip] : sounds.items()) {
        auto r = roles.find(role);
        if (r == roles.end()) throw std::runtime_error(where + ": sound role \"" + role + "\" is not in the catalogue");
        json params = r->value("params", json::object());
        // Set after the role's own params are copied, so the machine's theme replaces one given in
        // the catalogue.
        params["theme"] = theme;
        if (clip.is_string()) {
            p.Sound(clip, r->value("synth", ""), r->value("length", 1.0), r->value("loop", false), params, where);
        } else {
            // A role may list several clips; each gets the same recipe and length but its own
            // step, from 0. A role with a single clip gets no step here.
            int step = 0;
            for (auto& c : clip) {
                params["step"] = step++;
                p.Sound(c, r->value("synth", ""), r->value("length", 1.0), r->value("loop", false), params, where);
            }
        }
    }
    return {theme, symbols};
}

void PlanCatalogue(Planner& p, const json& cat, const std::map<std::string, json>& themes) {
    for (auto& e : cat.value("pictures", json::array())) {
        const std::string path = e.value("path", "");
        const std::string where = "catalogue.json " + path;
        const auto size = e.value("size", std::vector<int>{128, 128});
        if (size.size() != 2) throw std::runtime_error(where + ": size must be [width, height]");
        // The recipe receives the whole catalogue entry, so a key added there reaches it without a
        // change here.
        json params = e;
        const int frames = e.value("frames", 0);
        const int count = e.value("count", 0);
        auto expand = [&](std::string text, const std::string& key, const std::string& value) {
            // Searches from the start after each replacement, so value must never contain key or
            // the loop would not end.
            for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
            return text;
        };
        // "{theme}" in a path makes one picture per machine theme, which knows that theme's symbols.
        std::vector<std::string> themeList{""};
        if (path.find("{theme}") != std::string::npos) {
            themeList.clear();
            for (auto& [name, symbols] : themes) themeList.push_back(name);
        }
        for (auto& theme : themeList) {
            if (!theme.empty()) params["theme"] = theme;
            // A themed picture knows the theme's symbols (lobby previews draw some of them).
            if (auto known = themes.find(Param(params, "theme", "")); known != themes.end())
                params["symbols"] = known->second;
            // With first = 1, count = 3 and path "a_{i}" the names are a_1 to a_3 while index runs
            // from 0 to 2. With no count, one picture is made and "{i}" is not replaced, so
            // SafePath would refuse its braces.
            const int first = e.value("first", 0);
            for (int i = 0; i < std::max(count, 1); ++i) {
                std::string name = expand(path, "{theme}", theme);
                if (count > 0) {
                    name = expand(name, "{i}", std::to_string(first + i));
                    params["index"] = i;  // from 0, whatever number the name starts at
                }
                p.Picture(name, e.value("draw", ""), size[0], size[1], params, frames, where);
            }
        }
    }
    // The risk game's deck: the game's own card list and size.
    for (const std::string& name : slots::content::CardNames())
        p.Picture(std::string(slots::content::kCardFolder) + name, "card", slots::content::kCardWidth,
                  slots::content::kCardHeight, {{"name", name}}, 0, "content/cards.h");
    for (auto& s : cat.value("sounds", json::array()))
        p.Sound(s.value("name", ""), s.value("synth", ""), s.value("length", 1.0), s.value("loop", false),
                s.value("params", json::object()), "catalogue.json " + s.value("name", ""));
}

}  // namespace

// Plans the machines before the catalogue, because the catalogue's "{theme}" paths need the themes
// found there. This order also lets a machine's request win over a catalogue sound of the same
// name.
Plan MakePlan(const std::string& contentDir, const json& catalogue) {
    Plan plan;
    Planner p(plan);
    std::vector<fs::path> machines;
    const fs::path dir = fs::path(contentDir) / "machines";
    if (!fs::is_directory(dir)) throw std::runtime_error(dir.string() + ": no machines folder");
    for (auto& f : fs::directory_iterator(dir))
        if (f.path().extension() == ".json") machines.push_back(f.path());
    // Directory order is unspecified. Sorting keeps the job order stable, and with it which
    // machine's request wins for a shared sound.
    std::sort(machines.begin(), machines.end());
    std::map<std::string, json> themes;
    const json roles = catalogue.value("roles", json::object());
    for (auto& f : machines) {
        auto [theme, symbols] = PlanMachine(p, f, roles);
        // emplace keeps the existing entry, so when machines share a theme, the first by file name
        // supplies its symbols.
        themes.emplace(theme, symbols);
    }
    PlanCatalogue(p, catalogue, themes);
    return plan;
}

}  // namespace assetgen
