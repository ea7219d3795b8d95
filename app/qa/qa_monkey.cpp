// The monkey's player: random input on every control, and a server with moods.
#include "app/qa/qa_monkey.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "app/qa/qa_monkey_impl.h"
#include "content/machine_content.h"
#include "content/scenes.h"
#include "core/pay_data.h"
#include "features/bonus_controller.h"
#include "features/credit_offer.h"
#include "features/poker_controller.h"
#include "features/reality_check.h"
#include "platform/format.h"
#include "platform/http.h"
#include "platform/input_field.h"
#include "platform/picture.h"
#include "platform/scene.h"
#include "screens/scene_find.h"

namespace slots::qa {

using platform::Button;
using platform::GameObject;

namespace {

constexpr double kLongestStep = 2.0;  // a spin takes longer, so no step sees two spins start
constexpr std::int64_t kMonkeyClockStart = 1'767'225'600;  // the soak's wall clock starts on 2026-01-01

// Calls back when its object goes with the scene, while the scene's objects still exist.
class SceneEndWatch : public platform::Behaviour<SceneEndWatch> {
public:
    std::function<void()> onEnd;
    void OnDestroy() override {
        if (auto end = std::move(onEnd)) end();
    }
};

// Every control of the scene, shown or hidden.
void CollectButtons(const GameObject& obj, std::vector<platform::Ref<Button>>& out) {
    if (auto* b = obj.GetComponent<Button>()) out.emplace_back(b);
    for (int i = 0; i < obj.transform.childCount(); ++i) CollectButtons(*obj.transform.GetChild(i)->gameObject, out);
}

std::string SamplePicture() {
    platform::Picture p(96, 64);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t* px = p.At(x, y);
            px[0] = static_cast<std::uint8_t>(x * 2);
            px[1] = static_cast<std::uint8_t>(y * 3);
            px[2] = 90;
            px[3] = 255;
        }
    return platform::EncodeJpeg(p, 80);
}

// The value of form field `name` of a request ("" when absent).
std::string Field(const platform::HttpRequest& req, const std::string& name) {
    for (const auto& f : req.outgoing().fields)
        if (f.name == name) return f.value;
    return "";
}

// Chests opened and their prizes as one text, by chest: "2:150000,5:0" ("-" for none).
std::string ChestsText(std::vector<std::pair<int, long long>> chests) {
    if (chests.empty()) return "-";
    std::sort(chests.begin(), chests.end());
    std::string text;
    for (const auto& [chest, prize] : chests) {
        if (!text.empty()) text += ',';
        text += std::to_string(chest) + ':' + std::to_string(prize);
    }
    return text;
}

// The saved chest game ("chest:prize,..." in the order opened) as ChestsText.
std::string SavedChestsText(const std::string& saved) {
    std::vector<std::pair<int, long long>> chests;
    std::istringstream in(saved);
    for (std::string item; std::getline(in, item, ',');) {
        const auto colon = item.find(':');
        if (colon == std::string::npos) continue;
        try {
            chests.emplace_back(std::stoi(item.substr(0, colon)), std::stoll(item.substr(colon + 1)));
        } catch (const std::exception&) {
        }
    }
    return ChestsText(chests);
}

// The pot of the saved risk game ("WIN POT BETS ..."), "-" when none.
std::string SavedRiskText(const std::string& saved) {
    std::istringstream in(saved);
    std::string win, pot;
    if (!(in >> win >> pot)) return "-";
    return pot;
}

}  // namespace

std::string Monkey::ShownChests() const {
    const platform::GameObject* screen = m_ && m_->payTable ? m_->payTable->FeatureScreen(SymbolKind::Bonus) : nullptr;
    const BonusController* game = FindInScene<BonusController>();
    if (!screen || !screen->activeInHierarchy() || !game || !game->itemBonus || !game->itemBonus->transform.parent())
        return "-";
    // Each chest's open look, its prize label or its empty marker (bonus_controller.h).
    std::vector<std::pair<int, long long>> chests;
    const platform::Transform* row = game->itemBonus->transform.parent();
    for (int i = 0; i < row->childCount(); ++i) {
        const platform::Transform* open = row->GetChild(i)->GetChild(1);
        if (!open || !open->gameObject->activeSelf()) continue;
        const platform::Transform* label = open->GetChild(0);
        const auto* text = label ? label->gameObject->GetComponent<platform::Text>() : nullptr;
        long long prize = 0;
        if (text && label->gameObject->activeSelf()) {
            std::string digits;
            for (char c : text->text)
                if (c >= '0' && c <= '9') digits += c;
            prize = digits.empty() ? -1 : std::stoll(digits);
        }
        chests.emplace_back(i, prize);
    }
    return ChestsText(chests);
}

std::string Monkey::ShownRisk() const {
    if (!m_ || !m_->inRisk || m_->SavedRisk()) return "-";  // (a risk game a restart is about to resume shows nothing yet)
    const PokerController* poker = FindInScene<PokerController>();
    if (!poker) return "-";
    // As the screen shows it: the win at stake until the first card, then the pot.
    return platform::FormatGeneral(poker->gamble.bets() > 0 ? poker->gamble.pot() : m_->lastWin);
}

// The game's file store, which first tells the balance it is about to write, whether the
// machine's spin is in flight in it (1) or settled (0), and the machine's free spins in it: a
// process killed during the write has told every state the file may hold.
class Monkey::TellingStore final : public platform::SettingsStore {
public:
    TellingStore(const std::string& path, const Monkey& monkey) : file_(path), monkey_(monkey) { values_ = file_.All(); }

    bool Flush() override {
        if (!dirty_) return true;
        for (const auto& [key, value] : file_.All())
            if (!values_.count(key)) file_.DeleteKey(key);
        for (const auto& [key, value] : values_) {
            if (const auto* i = std::get_if<std::int64_t>(&value)) file_.SetInt(key, *i);
            else file_.SetString(key, std::get<std::string>(value));
        }
        // (By the machine's content: the writes of its start come before its scene is there.)
        const std::string& id = monkey_.gameID_;
        const bool inFlight = !id.empty() && GetInt(id + ".spin", 0) != 0;
        const std::int64_t free = !id.empty() ? GetInt(id + ".freeSpins", 0) : 0;
        const bool bonus = !id.empty() && GetInt(id + ".bonus", 0) != 0;
        const std::int64_t wheel = !id.empty() ? GetInt(id + ".wheelPrize", 0) : 0;
        monkey_.Tell("write " + GetString("mm", "6000000") + (inFlight ? " 1 " : " 0 ") + std::to_string(free) +
                     (bonus ? " 1 " : " 0 ") + std::to_string(wheel) + " " +
                     SavedChestsText(id.empty() ? "" : GetString(id + ".chestPicks")) + " " +
                     SavedRiskText(id.empty() ? "" : GetString(id + ".risk")));
        if (!file_.Flush()) return false;
        dirty_ = false;
        return true;
    }

private:
    platform::FileSettingsStore file_;
    const Monkey& monkey_;
};

void Monkey::Tell(const std::string& line) const {
    if (options_.tellFd < 0) return;
    std::string text = line;
    for (char& c : text)
        if (c == '\n') c = ' ';
    text += '\n';
    if (holdTold_) {
        heldTold_ += text;
        return;
    }
    WriteTold(text);
}

void Monkey::TellHeld() const {
    holdTold_ = false;
    if (heldTold_.empty()) return;
    WriteTold(heldTold_);
    heldTold_.clear();
}

void Monkey::WriteTold(const std::string& text) const {
    // One write of at most a pipe's atomic size: a kill never tells half of it.
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(options_.tellFd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

Monkey::Monkey(const std::string& machine, std::uint64_t seed, const MonkeyOptions& options)
    : machine_(machine), options_(options), rng_(seed) {
    stats_.machine = machine;
    std::string file = machine;
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    try {
        gameID_ = content::LoadMachineFile(content::ContentDir() + "/machines/" + file + ".json").gameID;
    } catch (const std::exception&) {
        // Not a machine of the content: the scene's start says so.
    }
    namespace fs = std::filesystem;
    pictureDir_ = (fs::temp_directory_path() / ("slots-monkey-" + std::to_string(::getpid()) + "-" + machine)).string();
    fs::create_directories(pictureDir_);
    pictureFile_ = pictureDir_ + "/photo.jpg";
    jpeg_ = SamplePicture();
    std::ofstream(pictureFile_, std::ios::binary) << jpeg_;
    if (options.dataDir.empty()) store_ = std::make_unique<platform::MemorySettingsStore>();
    else store_ = std::make_unique<TellingStore>(options.dataDir + "/settings.txt", *this);
    engine_ = std::make_unique<platform::Engine>(*store_, seed);
    engine_->recording = false;  // hours of records would only fill memory
    engine_->log.echoLevel = 99;
    engine_->log.AddListener([this](platform::LogLevel level, const std::string& message) {
        if (level == platform::LogLevel::Error) Break("the game logged an error: " + message);
    });
    engine_->device.SetIdentifier("monkey-" + machine);
    // A wall clock of its own that runs with the game time, so that a seed plays the same soak
    // (the special offer's hour is wall-clock time).
    engine_->SetWallClock(kMonkeyClockStart);
    if (options.realityCheckMinutes >= 0) store_->SetInt(RealityCheck::kMinutesKey, options.realityCheckMinutes);
    engine_->picker.cacheDir = pictureDir_;
    auto fake = std::make_unique<platform::FakeHttpTransport>();
    http_ = fake.get();
    engine_->http.SetTransport(std::move(fake));
    content::RegisterScenes();
}

Monkey::~Monkey() {
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(pictureDir_, ec);
}

void Monkey::LeaveMachine() {
    if (!m_) return;
    HoldTold();
    for (const CreditsLedger::Entry& e : m_->ledger.entries) Book(e);
    TellHeld();
    m_->ledger.entries.clear();
    CloseSpin();
    AddLedger(m_->ledger);
    if (auto* watch = static_cast<SceneEndWatch*>(machineWatch_.get())) watch->onEnd = nullptr;
    machineWatch_ = {};
    m_ = nullptr;
}

void Monkey::LoadScene(bool broke) {
    LeaveMachine();
    if (broke) {
        store_->SetString("mm", "30000");
        Tell("reset 30000");
        store_->Flush();
        lastMoney_ = 30'000;
        ++stats_.brokeReturns;
    }
    // What the old scene still waited for dies with it.
    while (!http_->held.empty()) http_->Answer(0, {"", 0, "cancelled"});
    held_.clear();
    known_.clear();
    http_->seen.clear();
    if (!engine_->StartScene(machine_)) throw std::runtime_error("unknown machine " + machine_);
    m_ = FindInScene<SlotMachine>();
    if (!m_) throw std::runtime_error("the scene " + machine_ + " has no machine");
    m_->ledger.keepEntries = true;  // read and cleared after every step
    auto* watch = m_->gameObject()->AddComponent<SceneEndWatch>();
    watch->onEnd = [this] { LeaveMachine(); };
    machineWatch_ = watch;
    realityShown_ = false;
    engine_->targetFrameRate = 20;  // coarse frames: the waits still land on their times
    pressed_ = {};
    paused_ = false;
    CollectControls();
    StartChecks();
}

void Monkey::CollectControls() {
    controls_.clear();
    for (const auto& root : engine_->scene()->roots()) CollectButtons(*root, controls_);
}

MonkeyStats Monkey::Run(double gameSeconds) {
    const auto wallStart = std::chrono::steady_clock::now();
    LoadScene();
    const double end = engine_->time() + gameSeconds;
    nextReload_ = engine_->time() + Uniform(600, 3600);
    while (engine_->time() < end) {
        Act();
        ServeRequests();
        Step();
        if (!m_) {
            // The player went to the lobby (LOBBY, the back key, the reality check's way out) and
            // comes back.
            ++stats_.lobbyVisits;
            LoadScene();
        }
        Observe();
        if (++steps_ % 64 == 0) {
            CollectControls();
            http_->seen.clear();
        }
        if (engine_->time() >= nextReload_) {
            // The player leaves and comes back: the machine starts again from the store. Now and
            // then the balance was played away meanwhile: only the special offer goes on from there.
            ++stats_.reloads;
            LoadScene(Chance(0.4));
            nextReload_ = engine_->time() + Uniform(600, 3600);
        }
    }
    LeaveMachine();
    stats_.gameSeconds = gameSeconds;
    stats_.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    stats_.ledgerTotal = ledgerSoFar_.Sum();
    for (int i = 0; i < kMoneyCauses; ++i)
        if (ledgerSoFar_.counts[i] > 0)
            stats_.ledgerByCause[ToString(static_cast<MoneyCause>(i))] = ledgerSoFar_.totals[i];
    return stats_;
}

// ---- acting ------------------------------------------------------------------------------------

void Monkey::Act() {
    const double now = engine_->time();
    if (pressed_ && now >= releaseAt_) {
        pressed_->PointerUp(Chance(0.8));  // now and then the pointer slides off before letting go
        pressed_ = {};
        return;  // one thing at a time, so that every step's outcome is seen
    }
    if (paused_ && now >= resumeAt_) {
        engine_->SetApplicationPause(false);
        paused_ = false;
    }
    WhenLow();
    if (!Chance(0.7)) return;
    ++stats_.actions;
    const double r = Uniform(0, 1);
    if (r < 0.55) {
        ClickSome();
    } else if (r < 0.65) {
        PressSome();
    } else if (r < 0.70) {
        // Holding the spin button switches auto mode on.
        auto* spin = m_->butSpin ? m_->butSpin->GetComponent<Button>() : nullptr;
        if (!pressed_ && spin && spin->PointerDown()) {
            pressed_ = spin;
            releaseAt_ = now + Uniform(1.8, 2.6);
            ++stats_.presses;
        }
    } else if (r < 0.76) {
        static const char* kKeys[] = {"Escape", "Space", "BackQuote", "Return", "Tab", "A", "F1", "Backspace"};
        const std::string key = kKeys[Pick(8)];
        // Escape and the back key lead to the lobby from a machine at rest.
        if ((key == "Escape" || key == "Backspace") && !Chance(kLeaveChance)) return;
        engine_->input.PressKey(key);
        engine_->input.ReleaseKey(key);
        ++stats_.keys;
    } else if (r < 0.79) {
        static const char* kNames[] = {"ANNA", "", "caf\xc3\xa9", "x'; DROP TABLE players;--", "../../etc",
                                       "a very long name that goes on and on and on"};
        std::vector<platform::InputField*> fields;
        for (const auto& root : engine_->scene()->roots()) root->GetComponentsInChildren(fields, false);
        if (!fields.empty()) {
            platform::InputField* f = fields[static_cast<std::size_t>(Pick(static_cast<int>(fields.size())))];
            f->text.clear();
            f->Type(kNames[Pick(6)]);
            ++stats_.typed;
        }
    } else if (r < 0.81) {
        if (engine_->picker.waiting() && engine_->picker.Choose(pictureFile_)) ++stats_.picks;
    } else if (r < 0.82) {
        if (!paused_) {
            engine_->SetApplicationPause(true);
            paused_ = true;
            resumeAt_ = now + Uniform(0.1, 30);
            ++stats_.pauses;
        }
    } else if (r < 0.84) {
        ForceResult();
    }
}

void Monkey::ClickSome() {
    std::vector<Button*> shown, taking;
    for (const auto& ref : controls_)
        if (Button* b = ref.get(); b && b->gameObject()->activeInHierarchy() && !LeavesAlone(*b)) {
            shown.push_back(b);
            if (b->Accepts()) taking.push_back(b);
        }
    // Mostly controls that take the pointer; sometimes one that should ignore it.
    std::vector<Button*>& from = taking.empty() || Chance(0.1) ? shown : taking;
    if (from.empty()) return;
    Button* b = from[static_cast<std::size_t>(Pick(static_cast<int>(from.size())))];
    if (LeavesTheMachine(*b) && !Chance(kLeaveChance)) return;
    if (b->PointerDown()) b->PointerUp(true);
    ++stats_.clicks;
}

// The way out to the lobby is one control among many on the machine's screen; taken at every
// pick, the player would spend more time on the way than at play, and no hour of play (the
// reality check's) would ever come.
bool Monkey::LeavesTheMachine(const Button& b) { return b.gameObject()->name == "butLobby"; }

bool Monkey::LeavesAlone(const Button& b) const {
    return options_.realityCheckMinutes >= 0 && b.gameObject()->name == "RealityCheckChoice";
}

void Monkey::PressSome() {
    if (pressed_) return;
    std::vector<Button*> taking;
    for (const auto& ref : controls_)
        if (Button* b = ref.get(); b && b->Accepts() && !LeavesAlone(*b)) taking.push_back(b);
    if (taking.empty()) return;
    Button* b = taking[static_cast<std::size_t>(Pick(static_cast<int>(taking.size())))];
    if (LeavesTheMachine(*b) && !Chance(kLeaveChance)) return;
    if (!b->PointerDown()) return;
    pressed_ = b;
    releaseAt_ = engine_->time() + Uniform(0.05, 3.0);
    ++stats_.presses;
}

void Monkey::ForceResult() {
    const int n = m_->totalSymbols;
    if (n <= 0) return;
    std::vector<int> grid(15);
    for (int& s : grid) s = Pick(n);
    // Mostly results that start something.
    const int special[] = {m_->scatterIndex, m_->bonusIndex, m_->wildIndex, m_->otherIndex};
    const int kind = Pick(8);
    if (kind < 4 && special[kind] >= 0) {
        const int count = kind == 2 ? 5 : 2 + Pick(3);
        for (int reel = 0; reel < count && reel < 5; ++reel) grid[static_cast<std::size_t>(reel * 3 + 1)] = special[kind];
    }
    m_->forcedResult = grid;
    ++stats_.forced;
}

void Monkey::WhenLow() {
    const bool low = m_->money < 3 * m_->totalBet || m_->activePaylines == 0;
    if (!low) {
        lowSeen_ = false;
        return;
    }
    if (!lowSeen_) {
        lowSeen_ = true;
        buysWhenLow_ = Chance(0.5);
    }
    // Waiting for the offer ends in a purchase when not even one line can be bet and the
    // offer is not due (its hour has not passed).
    const platform::GameObject* panel = engine_->scene()->FindObject("SpecialOffer");
    const CreditOffer* offer = panel ? panel->GetComponent<CreditOffer>() : nullptr;
    const bool broke = m_->money < static_cast<double>(PayData::betline[0]);
    if (buysWhenLow_ || (broke && (!offer || offer->SecondsToNext() > 0))) TopUp();
}

void Monkey::TopUp() {
    // The player buys credits: the one change of balance from outside the game.
    const double add = 50'000'000;
    topUpsDue_.push_back(add);
    m_->SetMoney(m_->money + add, MoneyCause::Scene);
    ++stats_.topUps;
}

// ---- stepping ----------------------------------------------------------------------------------

void Monkey::Step() {
    const double dt = Chance(0.6) ? Uniform(0.02, 0.5) : Uniform(0.5, kLongestStep);
    if (Chance(0.2)) engine_->Advance(dt);  // frame by frame (coarse frames)
    else engine_->AdvanceByEvents(dt);
}

// ---- the server --------------------------------------------------------------------------------

void Monkey::ServeRequests() {
    const double now = engine_->time();
    for (const auto& req : http_->held) {
        if (!known_.insert(req.get()).second) continue;
        Held h{req, now + Uniform(0.05, 2.0), 0};
        const double r = Uniform(0, 1);
        if (r < 0.10) h.outcome = 1;
        else if (r < 0.18) h.outcome = 2;
        else if (r < 0.22) h.outcome = 3;
        else if (r < 0.30) {
            h.outcome = 4;
            h.due = now + Uniform(30, 900);  // the transfer's own time limit ends it at last
        }
        held_.push_back(std::move(h));
    }
    for (std::size_t k = 0; k < held_.size();) {
        if (held_[k].due > now) {
            ++k;
            continue;
        }
        const Held h = held_[k];
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(k));
        known_.erase(h.req.get());
        const auto it = std::find(http_->held.begin(), http_->held.end(), h.req);
        if (it == http_->held.end()) continue;
        const auto index = static_cast<std::size_t>(it - http_->held.begin());
        switch (h.outcome) {
            case 0: {
                const auto reply = GoodReply(*h.req);
                // A jackpot win that the game will credit.
                if (platform::UrlPath(h.req->outgoing().url) == "/SLOTs/PHP/jackpot.php" && Field(*h.req, "isJackpot") == "True")
                    jackpotPaid_.insert(std::stod(reply.body));
                http_->Answer(index, reply);
                ++stats_.answered;
                break;
            }
            case 1: http_->Answer(index, {"", 0, "connection reset"}); ++stats_.failed; break;
            case 2: http_->Answer(index, {"internal error", Chance(0.5) ? 500 : 404}); ++stats_.failed; break;
            case 3: http_->Answer(index, {Chance(0.5) ? "{\"Items\":[{\"Rank\":\"x\"},7" : "-12e5x"}); ++stats_.failed; break;
            default: http_->Answer(index, {"", 0, "timed out"}); ++stats_.hung; break;
        }
    }
}

platform::FakeHttpTransport::Reply Monkey::GoodReply(const platform::HttpRequest& req) {
    const std::string path = platform::UrlPath(req.outgoing().url);
    if (path == "/SLOTs/PHP/jackpot.php") {
        if (Field(req, "isJackpot") == "True") return {std::to_string(10'000'000 + Pick(90'000'000))};
        return {std::to_string(10'000'000 + Pick(5'000'000)) + (Chance(0.2) ? ".5" : "")};
    }
    if (path == "/SLOTs/PHP/uploadPNG.php") return {"Done"};
    if (path == "/SLOTs/PHP/Control.php") {
        if (Field(req, "type") != "getrank") return {"Done"};
        // The top rows, and the player's own row below them now and then.
        std::string items;
        const int rows = Pick(11);
        for (int i = 1; i <= rows; ++i) {
            if (!items.empty()) items += ",";
            const std::string avatar = Chance(0.3) ? "player" + std::to_string(i) : std::to_string(Pick(12) - 1);
            items += "{\"User\":\"player" + std::to_string(i) + "\",\"Name\":\"P" + std::to_string(i) + "\",\"EXP\":\"" +
                     std::to_string(100000 - i) + "\",\"Level\":" + std::to_string(50 - i) + ",\"Rank\":\"" +
                     std::to_string(i) + "\",\"Credit\":\"5000000\",\"Avatar\":\"" + avatar + "\"}";
        }
        if (Chance(0.5)) {
            if (!items.empty()) items += ",";
            items += "{\"User\":\"" + Field(req, "device") + "\",\"Name\":\"" + Field(req, "name") + "\",\"EXP\":\"" +
                     Field(req, "exp") + "\",\"Level\":" + Field(req, "level") + ",\"Rank\":\"" +
                     std::to_string(rows + 1 + Pick(100)) + "\",\"Credit\":\"1\",\"Avatar\":\"" + Field(req, "avatar") +
                     "\"}";
        }
        return {"{\"Items\":[" + items + "]}"};
    }
    if (path.rfind("/SLOTs/PHP/avatars/", 0) == 0) return Chance(0.7) ? platform::FakeHttpTransport::Reply{jpeg_}
                                                                       : platform::FakeHttpTransport::Reply{"no such avatar", 404};
    return {"", 404};
}

// ---- the soak ----------------------------------------------------------------------------------

std::vector<MonkeyStats> RunMonkey(const MonkeyOptions& options) {
    std::vector<MonkeyStats> all;
    std::uint64_t seed = options.seed;
    for (const std::string& machine : options.machines) {
        Monkey monkey(machine, seed++, options);
        all.push_back(monkey.Run(options.gameSeconds));
    }
    return all;
}

void PrintMonkeyReport(const std::vector<MonkeyStats>& stats, std::ostream& out) {
    auto row = [&](const std::string& label, auto get) {
        out << std::left << std::setw(26) << label << std::right;
        for (const MonkeyStats& s : stats) out << std::setw(20) << get(s);
        out << "\n";
    };
    auto money = [](double v) { return platform::FormatMoney(v); };
    row("machine", [](const MonkeyStats& s) { return s.machine; });
    row("game time (h)", [](const MonkeyStats& s) { return platform::FormatGeneral(std::round(s.gameSeconds / 36.0) / 100); });
    row("wall time (s)", [](const MonkeyStats& s) { return platform::FormatGeneral(std::round(s.wallSeconds * 10) / 10); });
    row("actions", [](const MonkeyStats& s) { return s.actions; });
    row("  clicks", [](const MonkeyStats& s) { return s.clicks; });
    row("  presses", [](const MonkeyStats& s) { return s.presses; });
    row("  keys", [](const MonkeyStats& s) { return s.keys; });
    row("  names typed", [](const MonkeyStats& s) { return s.typed; });
    row("  pictures picked", [](const MonkeyStats& s) { return s.picks; });
    row("  pauses", [](const MonkeyStats& s) { return s.pauses; });
    row("  forced results", [](const MonkeyStats& s) { return s.forced; });
    row("  restarts", [](const MonkeyStats& s) { return s.reloads; });
    row("    broke", [](const MonkeyStats& s) { return s.brokeReturns; });
    row("  ways to the lobby", [](const MonkeyStats& s) { return s.lobbyVisits; });
    row("  credit top-ups", [](const MonkeyStats& s) { return s.topUps; });
    row("spins", [](const MonkeyStats& s) { return s.spins; });
    row("  paid", [](const MonkeyStats& s) { return s.paidSpins; });
    row("  free", [](const MonkeyStats& s) { return s.freeSpins; });
    row("free-spin awards", [](const MonkeyStats& s) { return s.freeSpinAwards; });
    row("bonus games", [](const MonkeyStats& s) { return s.bonusGames; });
    row("risk games", [](const MonkeyStats& s) { return s.riskGames; });
    row("boosters", [](const MonkeyStats& s) { return s.boosters; });
    row("jackpots", [](const MonkeyStats& s) { return s.jackpots; });
    row("reality checks", [](const MonkeyStats& s) { return s.realityChecks; });
    row("offers claimed", [](const MonkeyStats& s) { return s.offers; });
    row("server: answered", [](const MonkeyStats& s) { return s.answered; });
    row("server: failed", [](const MonkeyStats& s) { return s.failed; });
    row("server: hung", [](const MonkeyStats& s) { return s.hung; });
    for (const char* cause : {"stake", "line win", "two-scatter award", "chest", "wheel", "risk", "jackpot", "offer", "scene"})
        row(std::string("ledger: ") + cause, [&](const MonkeyStats& s) {
            auto it = s.ledgerByCause.find(cause);
            return money(it == s.ledgerByCause.end() ? 0 : it->second);
        });
    row("ledger total", [&](const MonkeyStats& s) { return money(s.ledgerTotal); });
    row("longest wait (s)", [](const MonkeyStats& s) { return platform::FormatGeneral(std::round(s.longestWait * 10) / 10); });
    row("invariant breaks", [](const MonkeyStats& s) { return s.breaks; });
    for (const MonkeyStats& s : stats)
        for (const std::string& b : s.firstBreaks) out << s.machine << ": " << b << "\n";
}

int MonkeyMain(int argc, char** argv, std::ostream& out, std::ostream& err) {
    MonkeyOptions o;
    double hours = 10;
    std::vector<std::string> machines;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        try {
            if (a == "--hours" && hasValue) hours = std::stod(argv[++i]);
            else if (a == "--machine" && hasValue) machines.push_back(argv[++i]);
            else if (a == "--seed" && hasValue) o.seed = std::stoull(argv[++i]);
            else if (a == "--data-dir" && hasValue) o.dataDir = argv[++i];
            else if (a == "--tell") o.tellFd = 1;
            else if (a == "--reality-check-minutes" && hasValue) o.realityCheckMinutes = std::stoi(argv[++i]);
            else throw std::invalid_argument(a);
        } catch (const std::exception&) {
            err << "usage: slots-qa monkey [--hours H] [--machine NAME]... [--seed N] [--data-dir DIR] [--tell]\n"
                   "                      [--reality-check-minutes M]\n";
            return 2;
        }
    }
    if (!machines.empty()) o.machines = machines;
    if (!(hours > 0) || hours > 1e4) {
        err << "slots-qa monkey: --hours takes a positive number of hours\n";
        return 2;
    }
    o.gameSeconds = hours * 3600 / static_cast<double>(o.machines.size());
    try {
        const auto stats = RunMonkey(o);
        PrintMonkeyReport(stats, out);
        long breaks = 0;
        for (const auto& s : stats) breaks += s.breaks;
        return breaks == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        err << "slots-qa monkey: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace slots::qa
