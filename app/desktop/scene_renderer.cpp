/*
 * Draws a scene through SDL and records which rectangles the pointer can hit. Draw works from back
 * to front: the canvas's background, then the world's sprites and lines sorted by their order,
 * then the UI tree. Matrices and alpha are multiplied down the tree, Place reduces each matrix to
 * a position, scale, angle and flip, and the primitives at the end convert UI coordinates to the
 * surface. The view, the reel window and the canvas are found anew at the start of each Draw, and
 * the passes after it rely on them. Hits are appended as things are drawn, so a later hit lies
 * above an earlier one.
 */
#include "app/desktop/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "core/slot_machine.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/line_renderer.h"
#include "platform/scroll.h"
#include "platform/ui.h"

namespace slots::desktop {

using namespace platform;

namespace {

constexpr float kRadToDeg = 57.2957795f;
const SurfaceRect kScreen{0, 0, static_cast<float>(kLogicalWidth), static_cast<float>(kLogicalHeight)};

// Clamped first, because a value outside 0 to 1 would not fit a Uint8, then rounded: 0.5 gives
// 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Only x and y are kept: columns 0 to 2 are the axes as seen on the screen plane, and column 3 is
// the position.
Vec2 Column(const Matrix& m, int j) { return {m.m[0][j], m.m[1][j]}; }
float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Matrix Local(const Transform& t) { return Matrix::TRS(t.localPosition, t.localEulerAngles, t.localScale); }

float AlphaOf(const GameObject& obj, float parentAlpha) {
    if (const auto* a = obj.GetComponent<Animator>()) return parentAlpha * std::clamp(a->alpha, 0.0f, 1.0f);
    return parentAlpha;
}

// Tests the component's own switch only; whether the object is active is checked by the tree walks
// before they call this.
template <class T>
const T* Enabled(const GameObject& obj) {
    const T* c = obj.GetComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

}  // namespace

// One sprite or one line waiting to be sorted; exactly one of the two pointers is set. They point
// into the scene, so an item must not outlive the DrawWorld call that collected it.
struct SceneRenderer::WorldItem {
    int order = 0;
    int seq = 0;
    const SpriteRenderer* sprite = nullptr;
    const LineRenderer* line = nullptr;
    Matrix world;
    float alpha = 1;
    bool clipped = false;
};

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, TextureCache& textures, TextRenderer& text)
    : renderer_(renderer), textures_(textures), text_(text) {}

// `facing`: a world sprite, which takes its height from its up or forward axis, whichever
// shows more on the screen plane.
SceneRenderer::Placement SceneRenderer::Place(const Matrix& m, bool facing) {
    Placement p;
    p.pos = Column(m, 3);
    const Vec2 ax = Column(m, 0);
    Vec2 ay = Column(m, 1);
    // A quarter turn about the x axis leaves the up axis no length on the screen, and the sprite
    // would get no height without this choice.
    if (facing && Length(Column(m, 2)) > Length(ay)) {
        // The forward axis points down the screen: its picture's top is where that axis starts.
        const Vec2 az = Column(m, 2);
        ay = {-az.x, -az.y};
    }
    p.scale = {Length(ax), Length(ay)};
    p.angle = p.scale.x > 0 ? std::atan2(ax.y, ax.x) * kRadToDeg : 0;
    // A negative cross product means the axes are mirrored. With x scaled by -1 the angle is 180
    // and the product is negative: half a turn plus a vertical flip is the left-right mirror that
    // was asked for.
    p.flip = ax.x * ay.y - ax.y * ay.x < 0;
    return p;
}

SurfaceRect SceneRenderer::ReelClip() const {
    // DrawWorld tests the result with Empty() and uses the whole screen instead.
    if (!reels_.valid) return {};
    const Vec2 tl = view_.ToSurface({reels_.left, reels_.top, 0});
    const Vec2 br = view_.ToSurface({reels_.right, reels_.bottom, 0});
    return {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
}

Vec2 SceneRenderer::SurfacePointOf(const GameObject& obj) const {
    const Transform* t = &obj.transform;
    while (t->parent()) t = t->parent();
    const Vec3 p = obj.transform.position();
    // Objects on a canvas, or carrying a UI component anywhere in the scene, have positions in UI
    // coordinates. The rest go through view_, which Draw sets, so a world point is placed as in
    // the last frame drawn.
    if (t->gameObject == canvas_ || t->gameObject->name == "Canvas" || obj.GetComponent<Image>() ||
        obj.GetComponent<Button>() || obj.GetComponent<Text>())
        return UiToSurface({p.x, p.y});
    return view_.ToSurface(p);
}

void SceneRenderer::SetClip(const SurfaceRect& clip) {
    // Many objects in a row share a clip, so an unchanged one is not sent to SDL again. This holds
    // only while every clip change goes through here.
    if (clip.x == currentClip_.x && clip.y == currentClip_.y && clip.w == currentClip_.w && clip.h == currentClip_.h) return;
    currentClip_ = clip;
    if (clip.x <= 0 && clip.y <= 0 && clip.x + clip.w >= kScreen.w && clip.y + clip.h >= kScreen.h) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // Rounded outwards so that partly covered pixels stay visible: x 10.4 with width 20.3 becomes
    // 10 to 31.
    const int x0 = static_cast<int>(std::floor(clip.x)), y0 = static_cast<int>(std::floor(clip.y));
    const int x1 = static_cast<int>(std::ceil(clip.x + clip.w)), y1 = static_cast<int>(std::ceil(clip.y + clip.h));
    // Clips that do not overlap may leave a negative size, which is raised to 0.
    const SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_RenderSetClipRect(renderer_, &r);
}

void SceneRenderer::Draw(const Scene& scene) {
    hits_.clear();
    counts_ = {};
    // No real clip has this value, so the SetClip that follows always reaches SDL, whatever clip
    // the renderer had before.
    currentClip_ = {-1, -1, -1, -1};
    SetClip(kScreen);
    reels_ = FindReelWindow(scene);
    view_ = ViewForScene(scene, reels_);
    canvas_ = nullptr;
    backdrop_ = nullptr;
    for (const auto& root : scene.roots())
        if (root->name == "Canvas") {
            canvas_ = root.get();
            break;
        }
    // Only the first child of the canvas can be the backdrop. It is drawn before the world and
    // remembered in backdrop_, so that DrawUi skips it later and does not cover the world with it.
    if (canvas_ && canvas_->activeSelf() && canvas_->transform.childCount() > 0) {
        const GameObject* first = canvas_->transform.GetChild(0)->gameObject;
        if (first->name == "Background") {
            backdrop_ = first;
            // The canvas's own matrix and alpha are passed by hand, since this call does not come
            // down through the canvas.
            if (first->activeSelf())
                DrawUi(*first, Local(canvas_->transform), AlphaOf(*canvas_, 1), kScreen, true);
        }
    }
    DrawWorld(scene);
    // Every root is walked, not just the canvas, because UI components can sit on other roots too.
    for (const auto& root : scene.roots()) DrawUi(*root, Matrix{}, 1, kScreen, false);
    SetClip(kScreen);
}

// ---- world ---------------------------------------------------------------------------------

void SceneRenderer::CollectWorld(const GameObject& obj, const Matrix& parent, float alpha, bool underMachine,
                                 std::vector<WorldItem>& out, int& seq) const {
    // An inactive object hides its whole subtree, as its children are not visited.
    if (!obj.activeSelf()) return;
    const Matrix world = parent * Local(obj.transform);
    alpha = AlphaOf(obj, alpha);
    // Once set, this holds for everything below the slot machine's object, whose sprites are cut
    // to the reel window.
    underMachine = underMachine || (SlotMachine::Instance && SlotMachine::Instance->gameObject() == &obj);
    if (const auto* s = Enabled<SpriteRenderer>(obj); s && s->sprite)
        out.push_back({s->sortingOrder, seq++, s, nullptr, world, alpha, underMachine});
    // Lines are never cut to the reel window, even under the machine. One with fewer than two
    // points has no segment to draw.
    if (const auto* l = Enabled<LineRenderer>(obj); l && l->positions.size() >= 2)
        out.push_back({l->sortingOrder, seq++, nullptr, l, world, alpha, false});
    for (int i = 0; i < obj.transform.childCount(); ++i)
        CollectWorld(*obj.transform.GetChild(i)->gameObject, world, alpha, underMachine, out, seq);
}

void SceneRenderer::DrawWorld(const Scene& scene) {
    std::vector<WorldItem> items;
    int seq = 0;
    // Sprites and lines under the canvas are measured in its pixels and are drawn by
    // DrawComponents; collecting them here would draw them twice.
    for (const auto& root : scene.roots())
        if (root.get() != canvas_) CollectWorld(*root, Matrix{}, 1, false, items, seq);
    // Stable, so items of equal order keep the tree's order, with a parent below its children.
    std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });
    const SurfaceRect reelClip = ReelClip();
    for (const WorldItem& it : items) {
        SetClip(it.clipped && !reelClip.Empty() ? reelClip : kScreen);
        if (it.sprite) {
            const Placement p = Place(it.world, true);
            const float ppu = view_.pixelsPerUnit;
            // From picture pixels to world units, then to UI pixels: a picture
            // kSpritePixelsPerUnit wide at scale 1 covers one world unit, which is
            // view_.pixelsPerUnit on the screen.
            const Vec2 size{static_cast<float>(it.sprite->sprite->width) / kSpritePixelsPerUnit * p.scale.x * ppu,
                            static_cast<float>(it.sprite->sprite->height) / kSpritePixelsPerUnit * p.scale.y * ppu};
            const Vec2 at = view_.ToUi({p.pos.x, p.pos.y, 0});
            if (DrawTexture(*it.sprite->sprite, at, size, {0.5f, 0.5f}, p.angle, p.flip, it.sprite->color, it.alpha, 1))
                ++counts_.sprites;
        } else if (it.line) {
            std::vector<Vec3> pts;
            pts.reserve(it.line->positions.size());
            // The points are already world positions, so the object's own matrix is not applied;
            // its alpha still is.
            for (const Vec3& w : it.line->positions) {
                const Vec2 ui = view_.ToUi(w);
                pts.push_back({ui.x, ui.y, 0});
            }
            DrawLine(pts, it.line->startWidth * view_.pixelsPerUnit, it.line->endWidth * view_.pixelsPerUnit,
                     it.line->color, it.alpha);
        }
    }
    SetClip(kScreen);
}

// ---- UI ------------------------------------------------------------------------------------

void SceneRenderer::DrawUi(const GameObject& obj, const Matrix& parent, float alpha, SurfaceRect clip, bool inCanvas) {
    if (!obj.activeSelf()) return;
    const Matrix world = parent * Local(obj.transform);
    alpha = AlphaOf(obj, alpha);
    inCanvas = inCanvas || &obj == canvas_;
    const Placement p = Place(world, false);
    // Set again for each object, because drawing the one before may have left a narrower clip.
    SetClip(clip);
    DrawComponents(obj, p, alpha, clip, inCanvas);
    if (const auto* scroll = Enabled<ScrollRect>(obj)) {
        // Added before the children, so they lie above it and the scroll view gets the pointer in
        // the gaps between them.
        AddHit(obj, p, scroll->size, {0.5f, 0.5f}, clip);
        // Only the children are cut, since the view's own components are drawn by now.
        // Intersecting means a nested scroll view can narrow the outer clip but never widen it.
        clip = clip.Intersect(UiRect(p.pos, {scroll->size.x * p.scale.x, scroll->size.y * p.scale.y}));
    }
    for (int i = 0; i < obj.transform.childCount(); ++i) {
        const GameObject* child = obj.transform.GetChild(i)->gameObject;
        if (child == backdrop_) continue;  // drawn under the world
        DrawUi(*child, world, alpha, clip, inCanvas);
    }
}

void SceneRenderer::AddHit(const GameObject& obj, const Placement& p, Vec2 size, Vec2 pivot, const SurfaceRect& clip) {
    // The cast is needed because input acts on the object later, while drawing sees the scene as
    // const. The rectangle is upright and takes no account of the angle; the clip goes with it, so
    // parts scrolled out of sight cannot be hit.
    hits_.push_back({Ref<GameObject>(const_cast<GameObject*>(&obj)),
                     UiRect(p.pos, {size.x * p.scale.x, size.y * p.scale.y}, pivot), clip});
}

void SceneRenderer::DrawComponents(const GameObject& obj, const Placement& p, float alpha, const SurfaceRect& clip,
                                   bool inCanvas) {
    if (const auto* img = Enabled<Image>(obj); img && img->sprite) {
        const Vec2 size{img->size.x * p.scale.x, img->size.y * p.scale.y};
        // False means there is no texture, and then the picture is neither counted nor hit. A
        // faded-out picture still returns true, which is why the alpha is tested again for the
        // hit.
        if (DrawTexture(*img->sprite, p.pos, size, img->pivot, p.angle, p.flip, img->color, alpha, img->fillAmount)) {
            ++counts_.pictures;
            // A picture takes the pointer (and keeps it from what lies below) while it shows.
            if (alpha * img->color.a > 0.01f) AddHit(obj, p, img->size, img->pivot, clip);
        }
    }
    if (const auto* raw = Enabled<RawImage>(obj)) {
        // A camera's drawing target: shown as a dimmed pane of its size.
        const SurfaceRect r = UiRect(p.pos, {raw->size.x * p.scale.x, raw->size.y * p.scale.y});
        // Without blending SDL would ignore the alpha and paint the pane solid.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 10, 16, 40, Channel(0.6f * alpha * raw->color.a));
        const SDL_FRect fr{r.x, r.y, r.w, r.h};
        SDL_RenderFillRectF(renderer_, &fr);
        AddHit(obj, p, raw->size, {0.5f, 0.5f}, clip);
    }
    // Outside the canvas DrawWorld has drawn these already.
    if (inCanvas) {
        // Sprites and lines placed on the canvas are in its pixels.
        if (const auto* s = Enabled<SpriteRenderer>(obj); s && s->sprite) {
            const Vec2 size{static_cast<float>(s->sprite->width) * p.scale.x, static_cast<float>(s->sprite->height) * p.scale.y};
            if (DrawTexture(*s->sprite, p.pos, size, {0.5f, 0.5f}, p.angle, p.flip, s->color, alpha, 1)) ++counts_.sprites;
        }
        // Points and widths are used as they stand, in canvas coordinates, without the object's
        // placement.
        if (const auto* l = Enabled<LineRenderer>(obj); l && l->positions.size() >= 2)
            DrawLine(l->positions, l->startWidth, l->endWidth, l->color, alpha);
    }
    if (const auto* field = Enabled<InputField>(obj)) {
        DrawField(*field, p, alpha);
        AddHit(obj, p, field->size, {0.5f, 0.5f}, clip);
    }
    if (const auto* t = Enabled<Text>(obj)) {
        TextRenderer::Label label;
        label.text = &t->text;
        label.fontSize = t->fontSize;
        label.rich = t->richText;
        label.boxSize = t->size;
        label.centre = UiToSurface(p.pos);
        label.scale = p.scale;
        // Place measures angles anticlockwise with y up, while the surface has y down, hence the
        // sign.
        label.angle = -p.angle;
        label.color = t->color;
        label.alpha = alpha;
        text_.Draw(label);
        ++counts_.labels;
    }
    // Buttons and toggles add a hit of their own size, so they can be pressed without a picture or
    // beyond its edge.
    if (const auto* b = Enabled<Button>(obj)) AddHit(obj, p, b->size, {0.5f, 0.5f}, clip);
    if (const auto* tg = Enabled<Toggle>(obj)) AddHit(obj, p, tg->size, {0.5f, 0.5f}, clip);
}

void SceneRenderer::DrawField(const InputField& field, const Placement& p, float alpha) {
    const SurfaceRect r = UiRect(p.pos, {field.size.x * p.scale.x, field.size.y * p.scale.y});
    const SDL_FRect fr{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, Channel(0.85f * alpha));
    SDL_RenderFillRectF(renderer_, &fr);
    const bool focused = focusedField == &field;
    SDL_SetRenderDrawColor(renderer_, focused ? 47 : 90, focused ? 128 : 90, focused ? 237 : 90, Channel(alpha));
    SDL_RenderDrawRectF(renderer_, &fr);
    // The caret blinks twice a second.
    const bool caret = focused && (SDL_GetTicks() / 500) % 2 == 0;
    // The caret is part of the text, so it follows the last character. The label holds only a
    // pointer to this string, which must live until the Draw call below.
    const std::string shown = field.text + (caret ? "|" : "");
    TextRenderer::Label label;
    label.text = &shown;
    label.fontSize = field.fontSize;
    // Typed tags show as the characters they are.
    label.rich = false;
    // 16 narrower about the same centre leaves a margin of 8 on each side.
    label.boxSize = {field.size.x - 16, field.size.y};
    label.centre = UiToSurface(p.pos);
    label.scale = p.scale;
    label.color = {0.1f, 0.1f, 0.15f, 1};
    label.alpha = alpha;
    label.shadow = false;
    label.alignLeft = true;
    text_.Draw(label);
}

// ---- primitives ----------------------------------------------------------------------------

bool SceneRenderer::DrawTexture(const Sprite& sprite, Vec2 at, Vec2 size, Vec2 pivot, double angle, bool flip,
                                Color color, float alpha, float fill) {
    // The only case that returns false. A picture too faint, too small, unfilled or off the screen
    // returns true, as nothing went wrong.
    SDL_Texture* tex = textures_.Get(sprite);
    if (!tex) return false;
    const float a = color.a * alpha;
    // An alpha of 0.004 is about one step of 255, and a side under half a pixel would round away.
    if (a <= 0.004f || size.x < 0.5f || size.y < 0.5f) return true;
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (fill <= 0) return true;
    const SurfaceRect r = UiRect(at, size, pivot);
    // Off screen (with room for a turn): nothing to draw.
    const float reach = std::max(r.w, r.h);
    if (r.x > kScreen.w + reach || r.y > kScreen.h + reach || r.x + r.w < -reach || r.y + r.h < -reach) return true;
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    const bool plain = angle == 0 && !flip && fill >= 1;
    if (plain) {
        // Whole pixels: a picture of the very size is copied, not scaled.
        const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
        // Both edges are rounded, not the width, so pictures that share an edge meet on the same
        // pixel: x 10.4 and width 20.3 give 10 to 31, a width of 21.
        const int w = static_cast<int>(std::lround(r.x + r.w)) - x0, h = static_cast<int>(std::lround(r.y + r.h)) - y0;
        // If no scaled copy can be had, the original stays and SDL scales it while drawing.
        if (w != tw || h != th)
            if (SDL_Texture* copy = textures_.ScaledCopy(sprite, tex, w, h)) tex = copy;
        // Tint, alpha and blend mode stay on a texture after the draw, and sprites may share one,
        // so they are set every time and only once tex is final.
        SDL_SetTextureColorMod(tex, Channel(color.r), Channel(color.g), Channel(color.b));
        SDL_SetTextureAlphaMod(tex, Channel(a));
        // A texture without transparency at full alpha looks the same without blending, and a
        // plain copy is cheaper.
        SDL_SetTextureBlendMode(tex, IsOpaque(tex) && Channel(a) == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        const SDL_Rect dst{x0, y0, w, h};
        SDL_RenderCopy(renderer_, tex, nullptr, &dst);
        return true;
    }
    SDL_Rect src{0, 0, tw, th};
    SDL_FRect dst{r.x, r.y, r.w, r.h};
    // Source and target are cut by the same share from the right, so the picture is uncovered and
    // not squeezed: 0.25 of a 200-pixel texture takes its left 50 pixels. At least one source
    // pixel is kept.
    if (fill < 1) {
        src.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(tw) * fill)));
        dst.w = r.w * fill;
    }
    SDL_SetTextureColorMod(tex, Channel(color.r), Channel(color.g), Channel(color.b));
    SDL_SetTextureAlphaMod(tex, Channel(a));
    SDL_SetTextureBlendMode(tex, IsOpaque(tex) && Channel(a) == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (angle == 0 && !flip) {
        SDL_RenderCopyF(renderer_, tex, &src, &dst);
    } else {
        // Taken from the full size, not the filled part, so a partly filled picture turns about
        // the same point. Pivots count y from the bottom and SDL from the top: pivot (0.5, 0) on
        // 100 x 40 gives (50, 40).
        const SDL_FPoint centre{pivot.x * size.x, (1 - pivot.y) * size.y};
        SDL_RenderCopyExF(renderer_, tex, &src, &dst, -angle, &centre, flip ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    }
    return true;
}

void SceneRenderer::DrawLine(const std::vector<Vec3>& points, float startWidth, float endWidth, Color color, float alpha) {
    const float a = color.a * alpha;
    if (a <= 0.004f) return;
    const SDL_Color c{Channel(color.r), Channel(color.g), Channel(color.b), Channel(a)};
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    const std::size_t n = points.size();
    // Written as i + 1 < n because n - 1 would wrap round for an empty list. It also means n - 1
    // is at least 1 in the divisions below.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Vec2 p0 = UiToSurface({points[i].x, points[i].y});
        const Vec2 p1 = UiToSurface({points[i + 1].x, points[i + 1].y});
        // The width changes by point number, not by distance: three points going from width 2 to 6
        // have width 4 at the middle one, wherever it lies.
        const float t0 = static_cast<float>(i) / static_cast<float>(n - 1);
        const float t1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
        // At least a pixel and a half wide, so thin lines still show.
        const float w0 = std::max(1.5f, startWidth + (endWidth - startWidth) * t0) / 2;
        const float w1 = std::max(1.5f, startWidth + (endWidth - startWidth) * t1) / 2;
        const float dx = p1.x - p0.x, dy = p1.y - p0.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // Two points in the same place have no direction, and dividing by their distance would
        // give corners that are not numbers.
        if (len < 1e-3f) continue;
        const float nx = -dy / len, ny = dx / len;
        // Taken from the vertices so far, not from i, because skipped segments add none.
        const int base = static_cast<int>(verts.size());
        verts.push_back({{p0.x + nx * w0, p0.y + ny * w0}, c, {0, 0}});
        verts.push_back({{p0.x - nx * w0, p0.y - ny * w0}, c, {0, 0}});
        verts.push_back({{p1.x - nx * w1, p1.y - ny * w1}, c, {0, 0}});
        verts.push_back({{p1.x + nx * w1, p1.y + ny * w1}, c, {0, 0}});
        // Two triangles share the diagonal from corner 0 to corner 2; the second segment uses 4,
        // 5, 6 and 4, 6, 7.
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(base + k);
    }
    if (verts.empty()) return;
    // The whole line goes out in one call, without a texture, coloured by its vertices, and counts
    // as one line however many segments it has.
    SDL_RenderGeometry(renderer_, nullptr, verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
    ++counts_.lines;
}

}  // namespace slots::desktop
