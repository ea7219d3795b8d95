#pragma once
// A reel (Reel) of seven cells (SymbolCell). Slots 2, 3 and 4 are the visible rows 0, 1 and 2; the
// other slots are hidden and let the reel scroll. A roll step rotates the cells one slot along
// the reel and gives the cell that wraps round a fresh symbol.
#include <array>
#include <functional>
#include <vector>

#include "platform/object.h"
#include "platform/picture_sequence.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace slots {

class SlotMachine;
class Reel;

class SymbolCell : public platform::Behaviour<SymbolCell> {
public:
    SlotMachine* slotMachine = nullptr;
    int idx = 0;            // current slot, 0 to 6
    float height = 1.0f;    // cell height in scene units
    int _type = 0;          // the symbol shown
    platform::Transform* tf = nullptr;
    platform::SpriteRenderer* shapeRenderer = nullptr;  // child "Shape"
    platform::GameObject* choiceObject = nullptr;     // child "Choice": the choice frame
    platform::PictureSequence* choiceGif = nullptr;     // its animation, if any
    platform::SpriteRenderer* choiceFrame = nullptr;    // its frame, if any
    Reel* reel = nullptr;
    platform::RoutineHandle choiceTimer;

    void Awake() override;

    // Shows symbol `type`; a negative index changes nothing.
    void SetSymbol(int type);
    int GetSymbol() const { return _type; }
    void SetChoice();
    void UnSetChoice();
    // Shows the choice frame for t seconds; calling it again restarts the timer.
    void ShowChoice(float t);
    void MoveTo(int seq);
    // Slides to slot seq: a plain 0.1 s slide, or (isLinear false) the 0.2 s stopping bounce.
    void TweenMoveTo(int seq, bool isLinear);
    void TweenMove(platform::Transform* t, platform::Vec3 start, platform::Vec3 end);
    void TweenMove2Back(platform::Transform* t, platform::Vec3 start, platform::Vec3 via, platform::Vec3 end);
    platform::RoutineHandle DelayAction(float dTime, std::function<void()> action);

private:
    platform::TweenManager* tweens_ = nullptr;  // the scene's, kept (every roll step moves the tile)
    platform::TweenManager& Tweens();
    platform::Vec3 Slot(float seq) const { return platform::Vec3{0, 0, seq * height}; }
};

class Reel : public platform::Behaviour<Reel> {
public:
    int idx = 0;
    std::array<SymbolCell*, 7> items{};

    // One roll step; "RollCells" by name with a bool (false at the reel's last step).
    void RollCells(bool isLinear);
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;

private:
    std::vector<SymbolCell*> stopping_ = std::vector<SymbolCell*>(3);  // the cells of the last step, top to bottom
};

}  // namespace slots
