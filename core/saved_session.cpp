// The machine's saved session: what a restart needs to go on where play was. The keys are the
// machine's gameID followed by a field name; the spin in flight keeps its decided grid as 15
// letters, reel by reel, top row first ('a' the first symbol; '-' unknown); the chest game keeps
// the chests opened as "chest:prize" in the order opened, the risk game "WIN POT BETS" and, with
// a card decided and not yet judged, " BET CARD".
#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/engine_random.h"
#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "rules/boost.h"

namespace slots {

namespace {
constexpr int kCells = 15;
constexpr char kUnknown = '-';
}  // namespace

namespace {
constexpr const char* kSavedFields[] = {".freeSpins", ".seriesWin", ".boostSymbol", ".boosterLeft", ".auto",
                                        ".betStep",   ".paylines",  ".spin",        ".spinGrid",
                                        ".wheelPrize", ".bonus",    ".chestPicks",  ".risk"};
}  // namespace

void SlotMachine::ForgetSavedSessions(platform::SettingsStore& settings) {
    std::vector<std::string> gone;
    for (const auto& [key, value] : settings.All())
        for (const char* field : kSavedFields)
            if (key.ends_with(field)) gone.push_back(key);
    for (const std::string& key : gone) settings.DeleteKey(key);
}

void SlotMachine::MakeSavedKeys() {
    const std::string& id = gameID.empty() ? std::string("machine") : gameID;
    std::string* keys[] = {&savedKeys_.freeSpins, &savedKeys_.seriesWin, &savedKeys_.boostSymbol,
                           &savedKeys_.boosterLeft, &savedKeys_.autoMode,  &savedKeys_.betStep,
                           &savedKeys_.paylines,  &savedKeys_.spin,      &savedKeys_.spinGrid,
                           &savedKeys_.wheelPrize, &savedKeys_.bonus,    &savedKeys_.chestPicks,
                           &savedKeys_.risk};
    static_assert(std::size(keys) == std::size(kSavedFields));
    for (std::size_t i = 0; i < std::size(keys); ++i) *keys[i] = id + kSavedFields[i];
    // Every key exists from the start, so that writing it later takes no new entry.
    auto& s = platform::Settings();
    for (const std::string* key : {&savedKeys_.freeSpins, &savedKeys_.boostSymbol, &savedKeys_.boosterLeft,
                                   &savedKeys_.autoMode, &savedKeys_.spin, &savedKeys_.wheelPrize,
                                   &savedKeys_.bonus})
        if (!s.HasKey(*key)) s.SetInt(*key, *key == savedKeys_.boostSymbol ? -1 : 0);
    if (!s.HasKey(savedKeys_.seriesWin)) s.SetString(savedKeys_.seriesWin, "0");
    for (const std::string* key : {&savedKeys_.chestPicks, &savedKeys_.risk})
        if (!s.HasKey(*key)) s.SetString(*key, "");
    if (!s.HasKey(savedKeys_.spinGrid)) s.SetString(savedKeys_.spinGrid, std::string(kCells, kUnknown));
}

void SlotMachine::SaveSession(bool flush) {
    if (savedKeys_.spin.empty()) return;  // not started yet
    auto& s = platform::Settings();
    s.SetInt(savedKeys_.freeSpins, totalFreeSpins);
    s.SetString(savedKeys_.seriesWin, platform::FormatGeneral(totalFeeWin));
    s.SetInt(savedKeys_.boostSymbol, indexRandom);
    s.SetInt(savedKeys_.boosterLeft, timeCounter > 0 ? static_cast<std::int64_t>(timeCounter) : 0);
    s.SetInt(savedKeys_.autoMode, isAuto ? 1 : 0);
    s.SetInt(savedKeys_.betStep, betIndex);
    s.SetInt(savedKeys_.paylines, activePaylines);
    s.SetInt(savedKeys_.spin, spinSaved_ ? 1 : 0);
    s.SetInt(savedKeys_.bonus, bonusSaved_ ? 1 : 0);
    if (flush && !s.Flush()) platform::Engine::Current().log.Error("could not save the machine's session");
}

void SlotMachine::SaveSpinStart() {
    spinSaved_ = true;
    auto& s = platform::Settings();
    // The grid the session decided, as the reels will show it (a resumed spin has its own).
    std::string grid = s.GetString(savedKeys_.spinGrid);
    grid.assign(kCells, kUnknown);
    for (std::size_t reel = 0; reel < 5; ++reel)
        for (std::size_t row = 0; row < 3; ++row) {
            const int symbol = outcome.ruled[reel][row];
            grid[reel * 3 + row] = symbol >= 0 && symbol < 26 ? static_cast<char>('a' + symbol) : kUnknown;
        }
    s.SetString(savedKeys_.spinGrid, grid);
    SaveSession(false);  // the caller flushes, with the spin count
}

void SlotMachine::SaveWheelPrize(int prize) {
    if (savedKeys_.wheelPrize.empty()) return;
    auto& s = platform::Settings();
    s.SetInt(savedKeys_.wheelPrize, prize);
    // Decided: on disk before the wheel turns. Credited: the balance's own write carries it.
    if (prize > 0 && !s.Flush()) platform::Engine::Current().log.Error("could not save the wheel's prize");
}

void SlotMachine::EndSavedBonus() {
    if (savedKeys_.spin.empty()) return;
    bonusSaved_ = false;
    auto& s = platform::Settings();
    s.SetInt(savedKeys_.wheelPrize, 0);
    if (!s.GetString(savedKeys_.chestPicks).empty()) s.SetString(savedKeys_.chestPicks, "");
    SaveSession(false);
}

void SlotMachine::SaveChestPick(int chest, int prize) {
    // (A chest game opened by hand, outside a bonus won, is nothing a restart brings back.)
    if (savedKeys_.chestPicks.empty() || !bonusSaved_) return;
    auto& s = platform::Settings();
    std::string picks = s.GetString(savedKeys_.chestPicks);
    if (!picks.empty()) picks += ',';
    picks += std::to_string(chest) + ':' + std::to_string(prize);
    s.SetString(savedKeys_.chestPicks, picks);
    // An empty chest credits nothing: nothing else would write it before it shows.
    if (prize <= 0 && !s.Flush()) platform::Engine::Current().log.Error("could not save the chest game");
}

namespace {

// Reads a whole number in [lo, hi] from the front of `text`, or fails.
bool TakeInt(std::string_view& text, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    std::size_t n = 0;
    std::int64_t v = 0;
    while (n < text.size() && n < 13 && text[n] >= '0' && text[n] <= '9') v = v * 10 + (text[n++] - '0');
    if (n == 0 || (n < text.size() && text[n] >= '0' && text[n] <= '9') || v < lo || v > hi) return false;
    out = v;
    text.remove_prefix(n);
    return true;
}

}  // namespace

std::vector<SlotMachine::ChestPickSaved> SlotMachine::SavedChestPicks() const {
    std::vector<ChestPickSaved> picks;
    if (savedKeys_.chestPicks.empty() || !bonusSaved_) return picks;
    // "chest:prize" in the order they were opened, separated by commas; a list that does not
    // read is no chest game at all (nothing of it is credited again either way).
    const std::string text = platform::Settings().GetString(savedKeys_.chestPicks);
    std::string_view rest = text;
    while (!rest.empty()) {
        std::int64_t chest = 0, prize = 0;
        if (!TakeInt(rest, 0, 63, chest) || rest.empty() || rest.front() != ':') return {};
        rest.remove_prefix(1);
        if (!TakeInt(rest, 0, 999'999'999'999, prize)) return {};
        for (const ChestPickSaved& p : picks)
            if (p.chest == chest) return {};
        picks.push_back({static_cast<int>(chest), static_cast<int>(std::min<std::int64_t>(prize, 2'000'000'000))});
        if (rest.empty()) break;
        if (rest.front() != ',') return {};
        rest.remove_prefix(1);
    }
    return picks;
}

void SlotMachine::SaveRisk(const RiskSaved& risk, bool flush) {
    if (savedKeys_.risk.empty()) return;
    auto& s = platform::Settings();
    std::string text = platform::FormatGeneral(risk.win) + ' ' + platform::FormatGeneral(risk.pot) + ' ' +
                       std::to_string(risk.bets);
    if (risk.card >= 0) text += ' ' + (risk.bet.empty() ? std::string("-") : risk.bet) + ' ' + std::to_string(risk.card);
    s.SetString(savedKeys_.risk, text);
    if (flush && !s.Flush()) platform::Engine::Current().log.Error("could not save the risk game");
}

void SlotMachine::EndSavedRisk() {
    if (savedKeys_.risk.empty()) return;
    savedRisk_.reset();
    platform::Settings().SetString(savedKeys_.risk, "");
}

namespace {

// The saved risk game: "WIN POT BETS" and, with a card decided, " BET CARD"; nothing when it
// does not read (the win at stake stays in the balance, where it was before the gamble).
std::optional<SlotMachine::RiskSaved> ParseRisk(const std::string& text) {
    std::istringstream in(text);
    std::string win, pot;
    SlotMachine::RiskSaved r;
    if (!(in >> win >> pot >> r.bets)) return std::nullopt;
    if (!platform::ParseDouble(win, r.win) || !platform::ParseDouble(pot, r.pot)) return std::nullopt;
    if (!(r.win > 0) || !(r.pot >= 0) || r.win > 1e15 || r.pot > 1e18 || r.bets < 0 || r.bets > 1000) return std::nullopt;
    std::string bet;
    int card = -1;
    if (in >> bet >> card) {
        if (card < 0 || card > 1000 || bet.size() > 16) return std::nullopt;
        r.bet = bet == "-" ? "" : bet;
        r.card = card;
    }
    return r;
}

}  // namespace

void SlotMachine::OpenBonusScreen() {
    inBonus = true;
    DelayAction(2.0f, [this] {
        if (!payTable || !payTable->FeatureScreen(SymbolKind::Bonus)) {
            inBonus = false;
            return;
        }
        autoSpinRoutine.Stop();
        if (mainGame) mainGame->SetTrigger("Hide");
        if (hooks) hooks->OpenBonusGame();
        inBonus = false;
    });
}

void SlotMachine::ResumeFeature() {
    if (bonusSaved_) {
        // The bonus screen opens as it would have after the settlement; a chest game goes on
        // with the chests it had opened.
        if (!payTable || !payTable->FeatureScreen(SymbolKind::Bonus)) {
            bonusSaved_ = false;
            EndSavedBonus();
            return;
        }
        OpenBonusScreen();
        return;
    }
    if (!savedRisk_) return;
    platform::GameObject* screen = payTable ? payTable->FeatureScreen(SymbolKind::Wild) : nullptr;
    if (!screen) {
        EndSavedRisk();
        return;
    }
    // The gamble goes on where it stood: the win at stake is the last win, the pot and the
    // cards dealt as they were, and a card decided is dealt again.
    SetWin(savedRisk_->win);
    if (mainGame) mainGame->SetTrigger("Hide");
    if (auto* a = screen->GetComponent<platform::Animator>()) a->SetTrigger("Show");
    autoSpinRoutine.Stop();
    if (riskBackground) riskBackground->SetActive(true);
    inRisk = true;
    DelayAction(0.5f, [this] {
        if (hooks) hooks->ResumeRiskGame();
        savedRisk_.reset();
    });
}

int SlotMachine::SavedWheelPrize() const {
    if (savedKeys_.wheelPrize.empty()) return 0;
    const std::int64_t prize = platform::Settings().GetInt(savedKeys_.wheelPrize, 0);
    return prize > 0 && prize < 2'000'000'000 ? static_cast<int>(prize) : 0;
}

void SlotMachine::RestoreSession() {
    MakeSavedKeys();
    auto& s = platform::Settings();
    const auto clampInt = [&](const std::string& key, std::int64_t lo, std::int64_t hi, std::int64_t def) {
        const std::int64_t v = s.GetInt(key, def);
        return static_cast<int>(v < lo || v > hi ? def : v);
    };
    totalFreeSpins = clampInt(savedKeys_.freeSpins, 0, 1'000'000, 0);
    double series = 0;
    totalFeeWin = platform::ParseDouble(s.GetString(savedKeys_.seriesWin, "0"), series) && series >= 0 ? series : 0;
    indexRandom = clampInt(savedKeys_.boostSymbol, -1, totalSymbols - 1, -1);
    timeCounter = static_cast<float>(clampInt(savedKeys_.boosterLeft, 0, 120, 0));
    isAuto = s.GetInt(savedKeys_.autoMode, 0) != 0;
    const int step = clampInt(savedKeys_.betStep, 0, 1'000, betIndex);
    const int lines = clampInt(savedKeys_.paylines, 1, PayData::LineCount(), activePaylines);
    if (step != betIndex || lines != activePaylines) {
        betIndex = step;
        activePaylines = lines;
        SetLine();
    }
    if (butSpin) butSpin->SetActive(!isAuto);
    if (butAutoSpin) butAutoSpin->SetActive(isAuto);
    if (totalFreeSpins > 0) {
        // A series won before the restart: its boost symbol (drawn now when the kill came before
        // the shuffle had shown it), its count and its card.
        if (indexRandom < 0) {
            EngineRandom random(platform::Random());
            indexRandom = rules::DrawBoostSymbol(symbols, random);
        }
        SetFreeSpins(totalFreeSpins);
        DisplayFreeSpins(true);
        ShowBoostCard();
    } else {
        totalFeeWin = 0;
        indexRandom = -1;
    }
    if (timeCounter > 0) ResumeBooster(timeCounter);
    // A feature game won or under way: the bonus game (its screen not yet open, the wheel not
    // yet turned, a chest game part played), or the risk game.
    bonusSaved_ = s.GetInt(savedKeys_.bonus, 0) != 0;
    savedRisk_ = ParseRisk(s.GetString(savedKeys_.risk));
    // The win at stake is in the balance while the gamble is on the table; a balance below it
    // (changed since, outside the game) could not give it back: that gamble is over.
    if (savedRisk_ && money < savedRisk_->win) EndSavedRisk();
    // A wheel prize decided before the kill and not yet credited: the wheel's screen opens
    // again and turns onto it, and its stop credits it. (A file of the version before the
    // bonus game was saved, or a machine with no wheel, credits it now, with the win shown.)
    if (const int prize = SavedWheelPrize(); prize > 0 && !(bonusSaved_ && payTable && payTable->FeatureScreen(SymbolKind::Bonus))) {
        bonusSaved_ = true;
        SetWin(static_cast<double>(prize));
        EndSavedBonus();
        SetMoney(money + static_cast<double>(prize), MoneyCause::Wheel);
    }
    // A spin in flight is played again onto the grid it had been decided: its stake and win are
    // settled once; its count, experience and jackpot share, given as it first started, are not
    // given again. (A grid that does not read is decided anew: nothing of it had been shown.)
    if (s.GetInt(savedKeys_.spin, 0) != 0) {
        const std::string grid = s.GetString(savedKeys_.spinGrid);
        forcedRoll.clear();
        forcedResult.clear();
        if (grid.size() == static_cast<std::size_t>(kCells) &&
            std::all_of(grid.begin(), grid.end(), [&](char c) { return c >= 'a' && c - 'a' < totalSymbols; }))
            for (char c : grid) forcedResult.push_back(c - 'a');
        // Nothing else starts first: the machine takes no input until the spin is under way.
        // (No feature game is open during a spin: its settlement saves the one it wins.)
        bonusSaved_ = false;
        savedRisk_.reset();
        resumingSpin_ = true;
        isInput = false;
        for (platform::Button* b : disableWhenSpin)
            if (b) b->interactable = false;
        DelayAction(0.5f, [this] {
            isInput = true;
            Spin();
            resumingSpin_ = false;
        });
        return;
    }
    spinSaved_ = false;
    SaveSession(false);
    if (bonusSaved_ || savedRisk_) {
        // Auto mode and the series go on as the feature's screen closes.
        ResumeFeature();
        return;
    }
    if (isAuto || totalFreeSpins > 0) AutoSpin();
}

}  // namespace slots
