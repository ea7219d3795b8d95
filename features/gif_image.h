#pragma once
// A frame-sequence player: shows every picture of a resource folder in turn on its object's
// image or sprite renderer, looping, once, or fading out over the last ten frames.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/sprite.h"
#include "platform/ui.h"

namespace slots {

class GifImage : public platform::Behaviour<GifImage> {
public:
    float timeWait = 0.05f;
    std::string gifPath = "GIFs/";  // empty: play the frames set in lstSprite
    platform::Image* sp = nullptr;
    platform::SpriteRenderer* spr = nullptr;
    std::vector<platform::SpriteRef> lstSprite;
    bool loop = true;
    int from = 0;
    bool blurHide = false;
    platform::RoutineHandle gif;

    // Switching the object on restarts the sequence from frame 0.
    void OnEnable() override;
    // Reloads the frames and restarts from frame 0; an empty folder changes nothing.
    void Gif();
    void ChangeAnpha(float a);

    int currentFrame() const { return index_; }

private:
    platform::Routine ChangeImage();
    void Show(int index);
    int index_ = -1;
};

}  // namespace slots
