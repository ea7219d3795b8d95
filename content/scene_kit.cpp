/*
 * Turns one call into a scene object with its component set up. Label, Picture, Btn and Sound
 * start from Node, which creates and places the object, then return the component so the caller
 * can wire it further. Panel instead adds an animator to an object the caller already has.
 */
#include "content/scene_kit.h"

#include <algorithm>

namespace slots::content {

using namespace platform;

GameObject* Kit::Node(const std::string& name, Transform* parent, Vec3 pos) {
    GameObject* o = scene.CreateObject(name, parent);
    o->transform.localPosition = pos;
    return o;
}

// The smallest size is the lower of 12 and the asked size: a label of 34 may shrink to 12, while
// one of 9 keeps 9 as its minimum.
Text* Kit::Label(const std::string& name, Transform* parent, Vec3 pos, const std::string& text, int fontSize,
                 Vec2 size) {
    auto* t = Node(name, parent, pos)->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->size = size;
    // A text too long for its box is drawn smaller rather than across its neighbours.
    t->minFontSize = std::min(fontSize, 12);
    return t;
}

Image* Kit::Picture(const std::string& name, Transform* parent, Vec3 pos, const std::string& sprite, Vec2 size) {
    auto* i = Node(name, parent, pos)->AddComponent<Image>();
    // An empty name leaves the sprite unset, for template pictures that are filled later.
    if (!sprite.empty()) i->sprite = GetSprite(sprite);
    i->size = size;
    return i;
}

Button* Kit::Btn(const std::string& name, Transform* parent, Vec3 pos, const std::string& caption, Vec2 size,
                 const std::string& sprite) {
    GameObject* o = Node(name, parent, pos);
    auto* img = o->AddComponent<Image>();
    img->sprite = GetSprite(sprite);
    img->size = size;
    auto* b = o->AddComponent<Button>();
    b->size = size;
    // Without a caption text there is no "Caption" child, so a search for it finds nothing.
    if (!caption.empty()) Label("Caption", &o->transform, {}, caption, 24, size);
    return b;
}

Animator* Kit::Panel(GameObject* obj, bool startsShown) {
    auto* a = obj->AddComponent<Animator>();
    a->table["Show"] = {AnimAction::Show, 0.25f};
    a->table["Open"] = {AnimAction::ScaleIn, 0.3f};
    a->table["Hide"] = {AnimAction::Hide, 0.25f};
    a->table["Close"] = {AnimAction::ScaleOut, 0.25f};
    obj->SetActive(startsShown);
    return a;
}

AudioSource* Kit::Sound(const std::string& name, Transform* parent, const std::string& clip, float length, bool loop) {
    auto* s = Node(name, parent)->AddComponent<AudioSource>();
    if (!clip.empty()) s->clip = GetClip(clip, length);
    s->loop = loop;
    return s;
}

}  // namespace slots::content
