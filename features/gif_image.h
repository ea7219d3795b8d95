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
    float timeWait = 0.05f;         // seconds each frame is shown
    std::string gifPath = "GIFs/";  // resource folder of the frames; empty: play lstSprite as set
    platform::Image* sp = nullptr;            // own image, found by Gif
    platform::SpriteRenderer* spr = nullptr;  // own sprite renderer, found by Gif
    std::vector<platform::SpriteRef> lstSprite;
    bool loop = true;       // start again (at `from`) after the last frame
    int from = 0;           // frame at which a loop starts again
    bool blurHide = false;  // play once, fade over the last ten frames, then switch the object off
    platform::RoutineHandle gif;

    // Switching the object on restarts the sequence from frame 0 (at full opacity with blurHide).
    void OnEnable() override;
    // Reloads the frames and restarts from frame 0. An empty or missing folder changes nothing.
    // On a hidden object the frames are loaded and play starts when it is switched on.
    void Gif();
    // Opacity of the own image, keeping its colour.
    void ChangeAnpha(float a);

    // The frame shown last (-1 before the first); for tests and QA.
    int currentFrame() const { return index_; }

    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;

private:
    platform::Routine ChangeImage();
    void Show(int index);
    int index_ = -1;
};

}  // namespace slots
