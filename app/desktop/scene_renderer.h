#pragma once
// Draws a scene's object tree on the logical screen, one frame at a time.
//
// Drawing order:
//  1. the canvas's backdrop: the first child of the "Canvas" root when it is named
//     "Background" (the machine's or the lobby's full-screen picture);
//  2. the world: sprite renderers and lines outside the canvas, by sorting order (tree order
//     among equals), through the world camera (view.h). Sprites under the machine are clipped
//     to the reels' window, which hides the reels' hidden slots. A world sprite faces the
//     camera; its height comes from whichever of its up and forward axes shows on the screen
//     (the reels turn their forward axis down the screen);
//  3. the UI, root by root in tree order, children above their parents: pictures (colour,
//     fill fraction from the left, pivot, turn, mirror), labels (rich text), input fields,
//     and sprite renderers placed on the canvas. Scroll views clip their content to their
//     viewport. An animator's alpha fades its object and everything below it.
// While drawing it records the hit targets of the frame for the pointer (pointer_input.h).
#include <SDL.h>

#include <vector>

#include "app/desktop/text_renderer.h"
#include "app/desktop/textures.h"
#include "app/desktop/draw_names.h"
#include "draw/scene_drawer.h"
#include "platform/input_field.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace slots::desktop {

using draw::HitTarget;

class SceneRenderer {
public:
    SceneRenderer(SDL_Renderer* renderer, TextureCache& textures, TextRenderer& text);

    // Draws the scene (the caller clears before and presents after).
    void Draw(const platform::Scene& scene);

    // This frame's hit targets, bottom first.
    const std::vector<HitTarget>& hitTargets() const { return hits_; }
    const WorldView& view() const { return view_; }
    const ReelWindow& reels() const { return reels_; }
    // The reels' window on the surface (empty without reels).
    SurfaceRect ReelClip() const;
    // Where an object's position is drawn on the surface (through the camera for world objects).
    platform::Vec2 SurfacePointOf(const platform::GameObject& obj) const;

    // The input field that has the keyboard: drawn with a caret.
    const platform::InputField* focusedField = nullptr;

    struct Counts {
        int pictures = 0, sprites = 0, labels = 0, lines = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    struct WorldItem;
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
    void DrawField(const platform::InputField& field, const Placement& p, float alpha);
    void AddHit(const platform::GameObject& obj, const Placement& p, platform::Vec2 size, platform::Vec2 pivot,
                const SurfaceRect& clip);
    void CollectWorld(const platform::GameObject& obj, const platform::Matrix& parent, float alpha, bool underMachine,
                      std::vector<WorldItem>& out, int& seq) const;
    void DrawWorld(const platform::Scene& scene);
    // Draws a sprite's picture; false when it has none.
    bool DrawTexture(const platform::Sprite& sprite, platform::Vec2 at, platform::Vec2 size, platform::Vec2 pivot,
                     double angle, bool flip, platform::Color color, float alpha, float fill);
    void DrawLine(const std::vector<platform::Vec3>& points, float startWidth, float endWidth, platform::Color color,
                  float alpha);
    void SetClip(const SurfaceRect& clip);

    SDL_Renderer* renderer_;
    TextureCache& textures_;
    TextRenderer& text_;
    WorldView view_;
    ReelWindow reels_;
    const platform::GameObject* backdrop_ = nullptr;
    const platform::GameObject* canvas_ = nullptr;
    std::vector<HitTarget> hits_;
    Counts counts_;
    SurfaceRect currentClip_{-1, -1, -1, -1};
};

}  // namespace slots::desktop
