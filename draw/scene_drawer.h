#pragma once
// Turns a scene's object tree into one frame's draw list, on the logical screen.
//
// Drawing order:
//  1. the canvas's backdrop: the first child of the "Canvas" root when it is named
//     "Background" (the machine's or the lobby's full-screen picture);
//  2. the world: sprite renderers, lines and world labels (Text::inWorld) outside the canvas,
//     by sorting order (tree order among equals), through the world camera (view.h). Sprites under the machine are clipped
//     to the reels' window, which hides the reels' hidden slots. A world sprite faces the
//     camera; its height comes from whichever of its up and forward axes shows on the screen
//     (the reels turn their forward axis down the screen);
//  3. the UI, root by root in tree order, children above their parents: pictures (colour,
//     fill fraction from the left, pivot, turn, mirror), labels (rich text), input fields,
//     and sprite renderers placed on the canvas. Scroll views clip their content to their
//     viewport. An animator's alpha fades its object and everything below it.
// While drawing it records the hit targets of the frame for the pointer.
//
// Once the list's vectors and the text runs have grown to the scene, a frame costs no heap
// allocation.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "draw/draw_list.h"
#include "draw/pictures.h"
#include "draw/text.h"
#include "draw/view.h"
#include "platform/input_field.h"
#include "platform/line_renderer.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace slots::draw {

// Something the pointer can land on, as drawn: a control, a picture that blocks the pointer,
// or a scroll view's viewport.
struct HitTarget {
    platform::Ref<platform::GameObject> object;
    SurfaceRect rect;
    SurfaceRect clip;
};

// A text as the frame drew it (recorded on request): its box and the glyphs' bounds on the
// surface (laid out by the same glyph metrics that draw it), and the clip it was drawn in.
struct DrawnText {
    platform::Ref<platform::GameObject> object;
    SurfaceRect box;
    SurfaceRect ink;
    SurfaceRect clip;
    float angle = 0;  // degrees; a turned text's ink is the bounds of its unturned glyphs
};

// A label to draw: its text, laid out by `layouts` under the key `owner` (the text's address).
struct Label {
    const void* owner = nullptr;
    std::string_view text;
    TextStyle style;
    platform::Vec2 centre{};  // surface position of the box's centre
    platform::Vec2 scale{1, 1};
    float angle = 0;          // degrees, clockwise on the surface
    platform::Color colour = platform::Color::White();
    float alpha = 1;
    bool shadow = true;       // a soft dark copy below and to the right
};
// Adds a label's text commands to `list`; the run it drew, or nullptr when nothing shows.
const TextRun* AddLabel(DrawList& list, TextLayouts& layouts, const Label& label);

class SceneDrawer {
public:
    SceneDrawer(PictureTable& pictures, TextLayouts& text);

    // Appends the scene's frame to `list` (which the caller clears).
    void Draw(const platform::Scene& scene, DrawList& list);

    // This frame's hit targets, bottom first.
    const std::vector<HitTarget>& hitTargets() const { return hits_; }
    const WorldView& view() const { return view_; }
    const ReelWindow& reels() const { return reels_; }
    // The reels' window on the surface (empty without reels).
    SurfaceRect ReelClip() const;
    // Where an object's position is drawn on the surface (through the camera for world objects).
    platform::Vec2 SurfacePointOf(const platform::GameObject& obj) const;

    // The input field that has the keyboard: drawn with a caret (blinking on game time).
    const platform::InputField* focusedField = nullptr;
    // When set, every text drawn (labels and input fields, with something to show) is added
    // here, in drawing order; for layout checks. The caller clears it.
    std::vector<DrawnText>* textRecord = nullptr;

    struct Counts {
        int pictures = 0, sprites = 0, labels = 0, lines = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    struct WorldItem {
        int order = 0;
        int seq = 0;
        const platform::SpriteRenderer* sprite = nullptr;
        const platform::LineRenderer* line = nullptr;
        const platform::Text* label = nullptr;  // a world label (Text::inWorld)
        const platform::GameObject* object = nullptr;
        platform::Matrix world;
        float alpha = 1;
        bool clipped = false;
    };
    // An object's placement on the screen plane: its position, the lengths of its axes there,
    // its turn (degrees, counter-clockwise) and whether it is mirrored.
    struct Placement {
        platform::Vec2 pos;
        platform::Vec2 scale;
        float angle = 0;
        bool flip = false;
    };
    static Placement Place(const platform::Matrix& m, bool facing);
    void DrawUi(const platform::GameObject& obj, const platform::Matrix& parent, float alpha, SurfaceRect clip, bool inCanvas);
    void DrawComponents(const platform::GameObject& obj, const Placement& p, float alpha, const SurfaceRect& clip,
                        bool inCanvas);
    void DrawField(const platform::InputField& field, const Placement& p, float alpha, const SurfaceRect& clip);
    void DrawText(const platform::GameObject& obj, const platform::Text& t, const Placement& p, float alpha,
                  const SurfaceRect& clip);
    void RecordText(const platform::GameObject& obj, const TextRun* run, const Label& label, platform::Vec2 box,
                    const Placement& p, const SurfaceRect& clip);
    void AddHit(const platform::GameObject& obj, const Placement& p, platform::Vec2 size, platform::Vec2 pivot,
                const SurfaceRect& clip);
    void CollectWorld(const platform::GameObject& obj, const platform::Matrix& parent, float alpha, bool underMachine,
                      const platform::GameObject* machine, int& seq);
    void DrawWorld(const platform::Scene& scene);
    // Adds a sprite's picture; false when it has none.
    bool AddPicture(const platform::Sprite& sprite, platform::Vec2 at, platform::Vec2 size, platform::Vec2 pivot,
                    float angle, bool flip, platform::Color color, float alpha, float fill);
    // Adds a line through UI points.
    template <class PointAt>
    void AddLine(std::size_t count, PointAt&& pointAt, float startWidth, float endWidth, platform::Color color, float alpha);
    void SetClip(const SurfaceRect& clip);
    // The colour a picture or label is drawn in: greyed inside a locked control.
    platform::Color Shade(platform::Color c) const;

    // The size a shrinking label is drawn at, kept with the text and box it was found for.
    struct FittedSize {
        std::string text;
        int fontSize = 0, minFontSize = 0;
        platform::Vec2 box;
        int size = 0;
    };
    int FittedFontSize(const void* owner, const std::string& text, bool rich, int fontSize, int minFontSize,
                       platform::Vec2 box);

    PictureTable& pictures_;
    TextLayouts& text_;
    std::unordered_map<const void*, FittedSize> fitted_;
    DrawList* list_ = nullptr;
    double time_ = 0;
    WorldView view_;
    ReelWindow reels_;
    // The scene last drawn (a weak token of its first object tells a new scene at the same
    // address) and its machine's bars, found once a scene.
    const platform::Scene* scene_ = nullptr;
    std::weak_ptr<char> sceneToken_;
    platform::Ref<platform::GameObject> topBar_, bottomBar_;
    const platform::GameObject* backdrop_ = nullptr;
    const platform::GameObject* canvas_ = nullptr;
    std::vector<HitTarget> hits_;
    std::vector<WorldItem> world_;
    Counts counts_;
    SurfaceRect currentClip_{-1, -1, -1, -1};
    int dimmed_ = 0;  // > 0 while drawing a locked control and its children: greyed
};

}  // namespace slots::draw
