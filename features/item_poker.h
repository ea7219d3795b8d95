#pragma once
// A card object of the risk game: shows a face or the back on its picture.
#include "platform/object.h"
#include "platform/sprite.h"
#include "platform/ui.h"

namespace slots {

class ItemPoker : public platform::Behaviour<ItemPoker> {
public:
    // The picture that shows the face or the back. A copy of a card finds its own: the
    // template's reference would point at the template.
    platform::Image* image = nullptr;

    void Awake() override { image = OwnImage(); }
    // Shows `sprite` on the card.
    void UpdateData(const platform::SpriteRef& sprite) {
        if (!image) image = OwnImage();
        if (image) image->sprite = sprite;
    }

private:
    platform::Image* OwnImage() const { return gameObject()->GetComponentInChildren<platform::Image>(true); }
};

}  // namespace slots
