#pragma once
// A picture sequence: shows every picture of a resource folder in turn on its object's image or
// sprite renderer, looping, once, or fading out over the last ten pictures.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/sprite.h"
#include "platform/ui.h"

namespace platform {

class PictureSequence : public Behaviour<PictureSequence> {
public:
    float frameSeconds = 0.05f;      // seconds each picture is shown
    std::string folder = "GIFs/";    // resource folder of the pictures; empty: play `frames` as set
    Image* image = nullptr;                   // own image, found by Play
    SpriteRenderer* spriteRenderer = nullptr;  // own sprite renderer, found by Play
    std::vector<SpriteRef> frames;
    bool loop = true;      // start again (at `loopFrom`) after the last picture
    int loopFrom = 0;      // picture at which a loop starts again
    bool fadeOut = false;  // play once, fade over the last ten pictures, then switch the object off
    RoutineHandle playing;

    // Switching the object on restarts the sequence from picture 0 (at full opacity with fadeOut).
    void OnEnable() override;
    // Reloads the pictures and restarts from picture 0. An empty or missing folder changes
    // nothing. On a hidden object the pictures are loaded and play starts when it is switched
    // on. Also "Gif" by name.
    void Play();
    // Opacity of the own image, keeping its colour.
    void SetAlpha(float a);

    // The picture shown last (-1 before the first); for tests and QA.
    int currentFrame() const { return index_; }

    bool OnMessage(std::string_view name, const MessageArg& arg) override;

private:
    Routine Step();
    void Show(int index);
    int index_ = -1;
};

}  // namespace platform
