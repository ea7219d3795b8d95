#pragma once
// Lays the children of its object round a circle when the scene starts: child i is turned
// i * (360 / n) degrees counter-clockwise from the top, where the wheel's pointer is. Used for
// the wheel's segment labels, which the wheel makes when it is created.
#include "platform/object.h"

namespace slots {

class SegmentLayout : public platform::Behaviour<SegmentLayout> {
public:
    float radius = 150;  // distance of each child from the centre

    void Start() override;
};

}  // namespace slots
