#pragma once
// A scrolling list that glides its items to a centre frame: the item nearest the frame is the
// selected one, grows while the others shrink, and is told "Selected" every frame.
//
// SpawnData(n) prepares the list: the item template itself becomes item 0 and n - 1 copies of
// it follow under the scroll view's content panel, one item pitch apart along the axis (down
// for a vertical list, right for a horizontal one).
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/scroll.h"

namespace slots {

enum class StyleList { Vertical = 0, Horizontal = 1 };

class SnapScroll : public platform::Behaviour<SnapScroll> {
public:
    StyleList styleList = StyleList::Vertical;
    int spacing = 50;
    platform::Transform* centerFrame = nullptr;
    platform::GameObject* itemSpawn = nullptr;
    int Selected = 0;
    std::vector<platform::Ref<platform::GameObject>> lstObj;
    platform::ScrollRect* RectPanel = nullptr;
    platform::Transform* ScrollPanel = nullptr;
    std::vector<float> distance;
    int bttnDistance = 0;
    int minButtonNum = 0;
    bool enable = false;
    float minDistance = 0;
    platform::Vec3 scale{0.0085f, 0.0085f, 0.0085f};

    // Prepares the list with `countPawn` items (none for 0 or less).
    void SpawnData(int countPawn);
    // Moves the content a share of the way to `pos` along the axis.
    void LerpToTargetPosition(int pos);
    // Grows the item at `index` towards 1 and shrinks the others towards 0.85.
    void ScaleUpAndScaleDown(int index);

    void Update() override;
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;
};

// The size of a screen object: its picture's, control's or label's (0 x 0 without one).
platform::Vec2 ScreenSize(const platform::GameObject& obj);

}  // namespace slots
