// The machine's saved session: what a restart needs to go on where play was. The keys are the
// machine's gameID followed by a field name; the spin in flight keeps its decided grid as 15
// letters, reel by reel, top row first ('a' the first symbol; '-' unknown).
#include <algorithm>
#include <iterator>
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
                                        ".wheelPrize"};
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
                           &savedKeys_.wheelPrize};
    static_assert(std::size(keys) == std::size(kSavedFields));
    for (std::size_t i = 0; i < std::size(keys); ++i) *keys[i] = id + kSavedFields[i];
    // Every key exists from the start, so that writing it later takes no new entry.
    auto& s = platform::Settings();
    for (const std::string* key : {&savedKeys_.freeSpins, &savedKeys_.boostSymbol, &savedKeys_.boosterLeft,
                                   &savedKeys_.autoMode, &savedKeys_.spin, &savedKeys_.wheelPrize})
        if (!s.HasKey(*key)) s.SetInt(*key, *key == savedKeys_.boostSymbol ? -1 : 0);
    if (!s.HasKey(savedKeys_.seriesWin)) s.SetString(savedKeys_.seriesWin, "0");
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

void SlotMachine::RestoreSession() {
    MakeSavedKeys();
    auto& s = platform::Settings();
    // A wheel prize decided before the kill and not yet credited is credited now.
    if (const std::int64_t prize = s.GetInt(savedKeys_.wheelPrize, 0); prize > 0 && prize < 1'000'000'000'000) {
        s.SetInt(savedKeys_.wheelPrize, 0);
        SetMoney(money + static_cast<double>(prize), MoneyCause::Wheel);
    }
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
    if (isAuto || totalFreeSpins > 0) AutoSpin();
}

}  // namespace slots
