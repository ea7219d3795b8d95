#pragma once
// Small builders that scene files use to lay out objects: labels, buttons, panels, sounds.
// UI positions are in logical screen pixels (1280 x 720, origin at the centre, y up).
#include <string>

#include "platform/animator.h"
#include "platform/scene.h"
#include "platform/sound.h"
#include "platform/ui.h"

namespace slots::content {

struct Kit {
    platform::Scene& scene;

    platform::GameObject* Node(const std::string& name, platform::Transform* parent, platform::Vec3 pos = {});
    // A label whose text shrinks (down to 12 pixels) when it would not fit its box.
    platform::Text* Label(const std::string& name, platform::Transform* parent, platform::Vec3 pos,
                          const std::string& text = "", int fontSize = 28, platform::Vec2 size = {220, 40});
    platform::Image* Picture(const std::string& name, platform::Transform* parent, platform::Vec3 pos,
                             const std::string& sprite, platform::Vec2 size);
    // A button with a picture and a caption child named "Caption".
    platform::Button* Btn(const std::string& name, platform::Transform* parent, platform::Vec3 pos,
                          const std::string& caption, platform::Vec2 size = {120, 56},
                          const std::string& sprite = "UI/Button");
    // An animator whose "Show"/"Open" fade the object in and "Hide"/"Close" fade it out and
    // switch it off.
    platform::Animator* Panel(platform::GameObject* obj, bool startsShown);
    platform::AudioSource* Sound(const std::string& name, platform::Transform* parent, const std::string& clip,
                                 float length, bool loop = false);
};

}  // namespace slots::content
