/*
 * Turns a machine's JSON text into a checked MachineDef, or stops with a ContentError that names
 * the file, the field and the fault. LoadMachineFile reads the bytes and hands them to
 * ParseMachine, which goes through the fields in a fixed order and leaves most presence and type
 * checks to Reader. The first fault ends the parse, so a caller never receives a half-filled
 * definition. Separate from this path, one function checks the risk game's card pictures and
 * another chooses the content directory.
 */
#include "content/machine_content.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/json.h"

namespace slots::content {

using platform::Json;

namespace {

constexpr double kWheelRewardCap = 500'000;  // the wheel's redraw loop needs one reward at most this

// Holds a reference to the file name, which must outlive the reader. The path argument of its
// methods is the prefix of the enclosing element, dot included, so a message reads like
// "game.json: symbols[2].name: missing".
struct Reader {
    const std::string& file;

    // Declared noreturn because callers rely on it: Need dereferences its pointer right after the
    // check, and Kind ends without a return.
    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw ContentError(file + ": " + field + ": " + what);
    }
    const Json& Need(const Json& obj, const std::string& key, const std::string& path) const {
        const Json* v = obj.Find(key);
        if (!v) Fail(path + key, "missing");
        return *v;
    }
    // A null counts as missing here, unlike in Number, where it fails as a wrong type. An empty
    // text passes even when the field is required, so a field that must not be empty needs its own
    // check, as gameID has.
    std::string Text(const Json& obj, const std::string& key, const std::string& path, bool required = true) const {
        const Json* v = obj.Find(key);
        if (!v || v->isNull()) {
            if (required) Fail(path + key, "missing");
            return "";
        }
        if (!v->isString()) Fail(path + key, "must be a text");
        return v->asString();
    }
    // The default stands in for an absent field only; a value of the wrong type fails even when
    // the field is optional.
    double Number(const Json& obj, const std::string& key, const std::string& path, double def, bool required) const {
        const Json* v = obj.Find(key);
        if (!v) {
            if (required) Fail(path + key, "missing");
            return def;
        }
        if (!v->isNumber()) Fail(path + key, "must be a number");
        return v->asNumber();
    }
    int Int(const Json& obj, const std::string& key, const std::string& path, int def, bool required) const {
        const double d = Number(obj, key, path, def, required);
        // The range is tested before the cast because converting a double outside int's range is
        // undefined. 3.0 passes, 3.5 fails, and 3000000000 fails although it is whole.
        if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) Fail(path + key, "must be a whole number");
        return static_cast<int>(d);
    }
    // Returns a reference into the parsed document, valid only as long as that document lives.
    const Json& Array(const Json& obj, const std::string& key, const std::string& path) const {
        const Json& v = Need(obj, key, path);
        if (!v.isArray()) Fail(path + key, "must be a list");
        return v;
    }
    SymbolKind Kind(const Json& obj, const std::string& path) const {
        const std::string k = Text(obj, "kind", path);
        // The text must equal the ToString spelling exactly, including upper and lower case. A new
        // kind has to be added to this list to be accepted.
        for (SymbolKind s : {SymbolKind::Normal, SymbolKind::Scatter, SymbolKind::Wild, SymbolKind::Bonus, SymbolKind::Other})
            if (k == ToString(s)) return s;
        Fail(path + "kind", "unknown kind \"" + k + "\"");
    }
};

}  // namespace

MachineDef ParseMachine(std::string_view text, const std::string& file) {
    std::string error;
    // Owns the tree that root and the other Json references below point into, so it must live
    // until the end of the function. What goes into the result is copied out of it.
    auto doc = Json::Parse(text, &error);
    Reader r{file};
    if (!doc) r.Fail("(file)", "not valid JSON: " + error);
    if (!doc->isObject()) r.Fail("(file)", "must be an object");
    const Json& root = *doc;

    MachineDef m;
    m.file = file;
    m.scene = r.Text(root, "scene", "");
    m.gameID = r.Text(root, "gameID", "");
    if (m.gameID.empty() || m.gameID.size() > 64) r.Fail("gameID", "must be 1 to 64 characters");
    for (char c : m.gameID)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            r.Fail("gameID", "letters, digits, '-' and '_' only");
    m.theme = r.Text(root, "theme", "");
    m.betIndex = r.Int(root, "betIndex", "", 0, false);
    // The upper limit follows BetSteps(), but the range in the message is fixed text and must be
    // edited if the number of steps changes.
    if (m.betIndex < 0 || m.betIndex >= PayData::BetSteps()) r.Fail("betIndex", "must be a bet step from 0 to 10");
    // When the field is absent, MachineDef's own default stays.
    if (const Json* a = root.Find("isAuto")) {
        if (!a->isBool()) r.Fail("isAuto", "must be true or false");
        m.isAuto = a->asBool();
    }
    if (const Json* fair = root.Find("fairInformation")) {
        if (!fair->isObject()) r.Fail("fairInformation", "must be an object");
        const std::string path = "fairInformation.";
        m.fair.returnToPlayer = r.Number(*fair, "returnToPlayer", path, 0, true);
        m.fair.hitFrequency = r.Number(*fair, "hitFrequency", path, 0, true);
        // Written as a negated range so that a NaN, for which every comparison is false, would
        // fail as well. Both ends are excluded: 0 and 1000 are refused.
        if (!(m.fair.returnToPlayer > 0 && m.fair.returnToPlayer < 1000))
            r.Fail(path + "returnToPlayer", "must be a percentage above 0");
        if (!(m.fair.hitFrequency > 0 && m.fair.hitFrequency <= 100))
            r.Fail(path + "hitFrequency", "must be a percentage from above 0 to 100");
        m.fair.measuredSpins = r.Int(*fair, "measuredSpins", path, 0, true);
        m.fair.measuredSeed = r.Int(*fair, "measuredSeed", path, 0, true);
        if (m.fair.measuredSpins < 1) r.Fail(path + "measuredSpins", "must be 1 or more");
    } else {
        r.Fail("fairInformation", "missing (the return to player and hit frequency the simulator measured)");
    }
    // Optional: an empty text means that no bonus game is named. The value also decides whether
    // wheelRewards is read further down.
    m.bonusGame = r.Text(root, "bonusGame", "", false);
    if (!m.bonusGame.empty() && m.bonusGame != "wheel" && m.bonusGame != "chests")
        r.Fail("bonusGame", "must be \"wheel\" or \"chests\"");

    const Json& symbols = r.Array(root, "symbols", "");
    int normals = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const std::string path = "symbols[" + std::to_string(i) + "].";
        const Json& s = symbols[i];
        if (!s.isObject()) r.Fail(path.substr(0, path.size() - 1), "must be an object");
        SymbolDef d;
        d.name = r.Text(s, "name", path);
        d.kind = r.Kind(s, path);
        const Json& pays = r.Array(s, "pays", path);
        // Exactly five entries are needed because the position carries the count: pays[0] is for
        // one symbol and pays[4] for five.
        if (pays.size() != 5) r.Fail(path + "pays", "must have 5 entries (one per count from 1 to 5)");
        for (std::size_t k = 0; k < pays.size(); ++k) {
            // The type test comes first so that asNumber is reached only for numbers. The limit of
            // 1e9 in size keeps the cast below within an int; negative values are accepted.
            if (!pays[k].isNumber() || pays[k].asNumber() != std::floor(pays[k].asNumber()) ||
                std::fabs(pays[k].asNumber()) > 1e9)
                r.Fail(path + "pays[" + std::to_string(k) + "]", "must be a whole number");
            d.pays.push_back(static_cast<int>(pays[k].asNumber()));
        }
        d.sprite = r.Text(s, "sprite", path);
        d.animation = r.Text(s, "animation", path, false);
        d.sound = r.Text(s, "sound", path, false);
        d.soundLength = static_cast<float>(r.Number(s, "soundLength", path, 1.0, false));
        d.effect = r.Text(s, "effect", path, false);
        if (d.kind == SymbolKind::Normal) ++normals;
        m.symbols.push_back(std::move(d));
    }
    // The result rules draw replacements from the normal symbols and give reel 2 symbols
    // absent from reel 1's three: that needs at least four.
    if (normals < 4) r.Fail("symbols", "needs at least 4 Normal symbols, has " + std::to_string(normals));
    // Normal is left out since it must occur several times. The comparison adds 1 for each match,
    // so a second Wild, for example, makes n 2 and fails.
    for (SymbolKind k : {SymbolKind::Scatter, SymbolKind::Wild, SymbolKind::Bonus, SymbolKind::Other}) {
        int n = 0;
        for (auto& s : m.symbols) n += s.kind == k;
        if (n > 1) r.Fail("symbols", std::string("at most one ") + ToString(k) + " symbol");
    }
    // The last symbol never enters reels 1 and 5 while they roll: it must not be the wild.
    if (m.symbols.back().kind == SymbolKind::Wild) r.Fail("symbols", "the last symbol must not be the Wild");

    if (const Json* rules = root.Find("rules")) {
        if (!rules->isArray()) r.Fail("rules", "must be a list");
        for (std::size_t i = 0; i < rules->size(); ++i) {
            const std::string path = "rules[" + std::to_string(i) + "].";
            m.rules.push_back({r.Text((*rules)[i], "picture", path, false), r.Text((*rules)[i], "text", path)});
        }
    }
    // Optional as a whole, but an entry that is present must have a kind; its text and screen may
    // be left out.
    if (const Json* features = root.Find("features")) {
        if (!features->isArray()) r.Fail("features", "must be a list");
        for (std::size_t i = 0; i < features->size(); ++i) {
            const std::string path = "features[" + std::to_string(i) + "].";
            const Json& f = (*features)[i];
            m.features.push_back({r.Kind(f, path), r.Text(f, "text", path, false), r.Text(f, "screen", path, false)});
        }
    }
    // The list is required for the wheel and is not looked at for other machines, so mistakes in
    // it go unreported there.
    if (m.bonusGame == "wheel") {
        const Json& wheel = r.Array(root, "wheelRewards", "");
        if (wheel.size() == 0) r.Fail("wheelRewards", "the wheel needs rewards");
        bool reachable = false;
        for (std::size_t i = 0; i < wheel.size(); ++i) {
            const std::string path = "wheelRewards[" + std::to_string(i) + "].";
            WheelRewardDef w{r.Text(wheel[i], "name", path), r.Number(wheel[i], "reward", path, 0, true)};
            if (w.reward < 0) r.Fail(path + "reward", "must not be negative");
            // The wheel pays whole credits counted in an int.
            if (w.reward != std::floor(w.reward) || w.reward > 2147483647.0)
                r.Fail(path + "reward", "must be a whole number up to 2,147,483,647");
            // One reward within the cap is enough and the cap itself counts: 1000000 with 500000
            // passes, while a list holding only 500001 fails after the loop.
            reachable |= w.reward <= kWheelRewardCap;
            m.wheelRewards.push_back(w);
        }
        if (!reachable) r.Fail("wheelRewards", "needs at least one reward of at most 500,000");
    }
    const Json& bgs = r.Array(root, "backgrounds", "");
    for (std::size_t i = 0; i < bgs.size(); ++i) {
        if (!bgs[i].isString()) r.Fail("backgrounds[" + std::to_string(i) + "]", "must be a text");
        m.backgrounds.push_back(bgs[i].asString());
    }
    if (m.backgrounds.empty()) r.Fail("backgrounds", "needs at least one picture");
    // Role names are not checked against a list, so a misspelt one is stored as written without an
    // error.
    if (const Json* sounds = root.Find("sounds")) {
        if (!sounds->isObject()) r.Fail("sounds", "must be an object");
        for (auto& [role, clip] : sounds->members()) {
            if (role == "scatter") {
                if (!clip.isArray()) r.Fail("sounds.scatter", "must be a list");
                for (auto& c : clip.items()) {
                    if (!c.isString()) r.Fail("sounds.scatter", "must hold texts");
                    m.scatterSounds.push_back(c.asString());
                }
                // Needed because the scatter entry is a list and would fail the text check below.
                continue;
            }
            if (!clip.isString()) r.Fail("sounds." + role, "must be a text");
            m.sounds[role] = clip.asString();
        }
    }
    return m;
}

MachineDef LoadMachineFile(const std::string& path) {
    // Binary mode keeps the bytes as they are in the file, without line-end translation.
    std::ifstream in(path, std::ios::binary);
    // Error messages carry the bare file name: ".../machines/game2.json" gives "game2.json".
    // Without a slash, find_last_of returns npos, which wraps to 0 when 1 is added, so the whole
    // path is kept.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!in) throw ContentError(name + ": cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ParseMachine(ss.str(), name);
}

// Succeeds at the first name that does not contain "FaceDown". An empty list and a list of card
// backs alone both end in the error, whose message gives the number of pictures looked at.
void CheckCardDeck(const std::vector<std::string>& pictureNames, const std::string& folder) {
    for (const std::string& name : pictureNames)
        if (name.find("FaceDown") == std::string::npos) return;
    throw ContentError(folder + ": the risk game's deck is empty (no card face among its " +
                       std::to_string(pictureNames.size()) + " pictures)");
}

std::string ContentDir() {
    // The environment variable wins over the directory compiled in under the same name. One that
    // is set but empty counts as unset. It is read anew at each call.
    if (const char* env = std::getenv("SLOTS_CONTENT_DIR"); env && *env) return env;
    return SLOTS_CONTENT_DIR;
}

}  // namespace slots::content
