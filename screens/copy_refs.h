#pragma once
// Copies of a template keep the template's references to its parts (Instantiate copies fields
// as they are). A row view or segment that was copied finds its own parts through InCopy: the
// part at the same place under its own object.
#include <string>
#include <vector>

#include "platform/object.h"

namespace slots {

// `part` as seen from the object `self`: part itself when it lies at or under self, otherwise
// the object at the same path below self's copy of the template (found by walking up from
// part to the first object named like self); nullptr when there is no such object.
platform::Transform* InCopy(const platform::Transform& self, platform::Transform* part);

inline platform::GameObject* InCopy(const platform::Component& self, platform::GameObject* part) {
    platform::Transform* t = part ? InCopy(*self.transform(), &part->transform) : nullptr;
    return t ? t->gameObject : nullptr;
}

template <class T>
T* InCopy(const platform::Component& self, T* part) {
    if (!part) return nullptr;
    platform::Transform* t = InCopy(*self.transform(), part->transform());
    return t ? t->gameObject->template GetComponent<T>() : nullptr;
}

}  // namespace slots
