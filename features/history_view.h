#pragma once
// The machine's history screen: its last rounds, newest first, one at a time with the grid the
// reels showed, the paying lines, the win of each source, the balance before and after, the
// features it started and the free spins it won. Opened by the HISTORY button or the H key.
#include <string>
#include <vector>

#include "core/round_history.h"
#include "platform/animator.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

class SlotMachine;

class HistoryView : public platform::Behaviour<HistoryView> {
public:
    SlotMachine* machine = nullptr;
    platform::Animator* panel = nullptr;  // the screen: "Show" opens it, "Hide" closes it
    platform::Text* position = nullptr;   // "ROUND 1 OF 12", or that there is none yet
    platform::Text* summary = nullptr;    // the time, the lines and the bets
    platform::Text* paylines = nullptr;   // each paying line with its win
    platform::Text* wins = nullptr;       // the win of each source that paid
    platform::Text* balance = nullptr;    // before and after
    platform::Text* series = nullptr;     // the free spins under the spin that won them
    std::vector<platform::Image*> cells;  // 15, reel by reel, top row first
    platform::Button* newer = nullptr;
    platform::Button* older = nullptr;

    // Reads the history again and shows its newest round.
    void Open();
    void Close();
    bool IsOpen() const;
    void Older() { Show(index_ + 1); }
    void Newer() { Show(index_ - 1); }
    // Shows round `index` of those read (0: the newest), clamped to them.
    void Show(int index);
    int shownIndex() const { return index_; }
    int roundCount() const { return static_cast<int>(rounds_.size()); }

    void Update() override;

    // How the screen writes a time (UTC) and a round's lines of text (for tests).
    static std::string TimeText(std::int64_t secondsSince1970);

private:
    std::string SymbolName(int symbol) const;
    std::vector<RoundRecord> rounds_;
    int index_ = 0;
};

}  // namespace slots
