#include "screens/copy_refs.h"

namespace slots {

using platform::Transform;

Transform* InCopy(const Transform& self, Transform* part) {
    if (!part) return nullptr;
    for (Transform* t = part; t; t = t->parent())
        if (t == &self) return part;
    // The names from the template's root (named like self) down to the part.
    std::string path;
    for (Transform* t = part; t; t = t->parent()) {
        if (t->gameObject->name == self.gameObject->name) return path.empty() ? const_cast<Transform*>(&self) : self.Find(path);
        path = path.empty() ? t->gameObject->name : t->gameObject->name + "/" + path;
    }
    return nullptr;
}

}  // namespace slots
