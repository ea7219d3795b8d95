/*
 * Walks a scene's object tree and appends pictures, glyphs and triangles to a draw list, recording
 * pointer targets on the way. Draw first sets the state the other methods read (list, view, reel
 * window, canvas, backdrop), then runs three passes: backdrop, world, UI. The world pass gathers
 * items into world_, sorts them and then draws; the UI pass draws while it recurses. Both reduce a
 * matrix to a Placement and end in AddPicture, AddLine or AddLabel. list_ is set only during Draw,
 * while ReelClip and SurfacePointOf work from the view that the last Draw left behind.
 */
#include "draw/scene_drawer.h"

#include <algorithm>
#include <cmath>

#include "core/slot_machine.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/line_renderer.h"
#include "platform/scroll.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

namespace slots::draw {

using namespace platform;

namespace {

constexpr float kRadToDeg = 57.2957795f;
// Doubles as the "no clip" value: SetClip turns a clip that covers this rectangle into Unclip.
const SurfaceRect kScreen{0, 0, static_cast<float>(kLogicalWidth), static_cast<float>(kLogicalHeight)};

// Clamps first, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.2 gives 255 instead of
// wrapping round.
std::uint8_t Channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
Rgba ToRgba(Color c, float alpha = 1) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a * alpha)}; }

// Only x and y are taken, which projects the column onto the screen plane. Columns 0 to 2 are the
// object's axes, column 3 its position.
Vec2 Column(const Matrix& m, int j) { return {m.m[0][j], m.m[1][j]}; }
float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Matrix Local(const Transform& t) { return Matrix::TRS(t.localPosition, t.localEulerAngles, t.localScale); }

// The factor multiplies down the tree: an animator at 0.5 below another at 0.5 leaves 0.25. The
// animator counts here even when it is disabled, unlike the components read through Enabled.
float AlphaOf(const GameObject& obj, float parentAlpha) {
    if (const auto* a = obj.GetComponent<Animator>()) return parentAlpha * std::clamp(a->alpha, 0.0f, 1.0f);
    return parentAlpha;
}

// A disabled component is treated as if the object had none, so callers need a single null check.
template <class T>
const T* Enabled(const GameObject& obj) {
    const T* c = obj.GetComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

Rect ToRect(const SurfaceRect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

// Lays the text out, or reuses its layout, then copies the glyphs into the list once for the
// shadow and once for the text. A run without visible glyphs is still returned, though it adds no
// command, so a caller can read its line position; nullptr comes back only when the label is
// skipped before layout.
const TextRun* AddLabel(DrawList& list, TextLayouts& layouts, const Label& label) {
    // An alpha of 0.004 is about one step of 255, so nothing would be seen below it.
    if (label.text.empty() || label.alpha <= 0.004f) return nullptr;
    const Vec2 scale{std::fabs(label.scale.x), std::fabs(label.scale.y)};
    if (scale.x < 1e-3f || scale.y < 1e-3f) return nullptr;
    const TextRun& run = layouts.Get(label.owner, label.text, label.style);
    if (run.glyphs.empty()) return &run;
    // The glyph positions and bounds are relative to the label's centre, so only the pivot moves
    // between the two copies.
    auto add = [&](Vec2 offset, Rgba colour) {
        Command c;
        c.type = CommandType::Text;
        c.colour = colour;
        c.dst = run.bounds;
        c.angle = label.angle;
        // The shadow's offset is in the label's own pixels, as the glyphs are.
        const float ox = offset.x * scale.x, oy = offset.y * scale.y;
        const float rad = label.angle / kRadToDeg;
        // Turns the offset with the label, y pointing down: at 90 degrees an offset of (2, 2)
        // becomes (-2, 2).
        c.pivot = {label.centre.x + ox * std::cos(rad) - oy * std::sin(rad), label.centre.y + ox * std::sin(rad) + oy * std::cos(rad)};
        c.scale = {scale.x, scale.y};
        c.first = static_cast<std::uint32_t>(list.glyphs.size());
        c.count = static_cast<std::uint32_t>(run.glyphs.size());
        // Id and version together name one layout: the id stays with the owner's entry, and the
        // version rises each time TextLayouts::Get lays it out again.
        c.run = run.id;
        c.runVersion = run.version;
        for (const RunGlyph& g : run.glyphs) list.glyphs.push_back({g.page, g.src, g.x, g.y, g.colour});
        list.commands.push_back(c);
    };
    if (label.shadow) {
        // The shadow's distance grows with the font: size 36 gives 2 pixels, and anything up to 18
        // gives 1.
        const float d = std::max(1.0f, static_cast<float>(label.style.fontSize) / 18.0f);
        add({d, d}, {0, 0, 0, Channel(0.55f * label.alpha)});
    }
    // Added after the shadow so that it lies on top. The command's colour is white because the
    // text's own colours are already in the glyphs; only the fade is carried here.
    add({0, 0}, {255, 255, 255, Channel(label.alpha)});
    return &run;
}

// Both vectors are cleared and refilled each frame, which keeps their capacity, so this reserve
// spares the first frames their regrowth.
SceneDrawer::SceneDrawer(PictureTable& pictures, TextLayouts& text) : pictures_(pictures), text_(text) {
    hits_.reserve(1024);
    world_.reserve(1024);
}

// `facing`: a world sprite, which takes its height from its up or forward axis, whichever
// shows more on the screen plane.
SceneDrawer::Placement SceneDrawer::Place(const Matrix& m, bool facing) {
    // The result is in the units of the matrix: world units for world items, UI pixels for the UI.
    // Callers convert the position themselves.
    Placement p;
    p.pos = Column(m, 3);
    const Vec2 ax = Column(m, 0);
    Vec2 ay = Column(m, 1);
    if (facing && Length(Column(m, 2)) > Length(ay)) {
        // The forward axis points down the screen: its picture's top is where that axis starts.
        const Vec2 az = Column(m, 2);
        ay = {-az.x, -az.y};
    }
    p.scale = {Length(ax), Length(ay)};
    // An x axis of no length has no direction, so the turn is then 0.
    p.angle = p.scale.x > 0 ? std::atan2(ax.y, ax.x) * kRadToDeg : 0;
    // The cross product of the two axes is negative when they are mirrored. With x scaled by -1
    // the axes are (-1, 0) and (0, 1): the product is -1 and the angle half a turn, and half a
    // turn plus a vertical flip is the horizontal mirror that was asked for.
    p.flip = ax.x * ay.y - ax.y * ay.x < 0;
    return p;
}

// Valid only after Draw has set reels_ and view_. The two corners are converted separately and the
// size is their difference, so the camera's scale is already in it.
SurfaceRect SceneDrawer::ReelClip() const {
    if (!reels_.valid) return {};
    const Vec2 tl = view_.ToSurface({reels_.left, reels_.top, 0});
    const Vec2 br = view_.ToSurface({reels_.right, reels_.bottom, 0});
    return {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
}

// Call it after Draw, since it uses that frame's view_ and canvas_. A world label goes through the
// camera wherever it hangs in the tree. Other objects count as UI when their root is the canvas or
// is named "Canvas", or when they carry an image, button or text themselves; the remaining ones go
// through the camera.
Vec2 SceneDrawer::SurfacePointOf(const GameObject& obj) const {
    const Transform* t = &obj.transform;
    while (t->parent()) t = t->parent();
    const Vec3 p = obj.transform.position();
    if (const auto* label = obj.GetComponent<Text>(); label && label->inWorld) return view_.ToSurface(p);
    if (t->gameObject == canvas_ || t->gameObject->name == "Canvas" || obj.GetComponent<Image>() ||
        obj.GetComponent<Button>() || obj.GetComponent<Text>())
        return UiToSurface({p.x, p.y});
    return view_.ToSurface(p);
}

// Adds a clip command only when the clip really changes, so callers may set it before each item at
// no cost to the list. currentClip_ mirrors the list's state, so clips must not be added to the
// list by another way during Draw.
void SceneDrawer::SetClip(const SurfaceRect& clip) {
    if (clip.x == currentClip_.x && clip.y == currentClip_.y && clip.w == currentClip_.w && clip.h == currentClip_.h) return;
    const bool whole = clip.x <= 0 && clip.y <= 0 && clip.x + clip.w >= kScreen.w && clip.y + clip.h >= kScreen.h;
    const bool wasWhole = currentClip_.x <= 0 && currentClip_.y <= 0 && currentClip_.x + currentClip_.w >= kScreen.w &&
                          currentClip_.y + currentClip_.h >= kScreen.h;
    currentClip_ = clip;
    if (whole) {
        // Going from one clip that covers the screen to another needs no command, as nothing was
        // clipped before either.
        if (!wasWhole) list_->Unclip();
        return;
    }
    list_->Clip(ToRect(clip));
}

void SceneDrawer::Draw(const Scene& scene, DrawList& list) {
    list_ = &list;
    time_ = scene.engine().time();
    hits_.clear();
    counts_ = {};
    // The list starts unclipped.
    currentClip_ = kScreen;
    const bool rooted = !scene.roots().empty();
    // The lookups by name run once per scene. A scene first drawn without objects stores an empty
    // token, which counts as expired, so the lookups run again on the first frame that has a root.
    if (&scene != scene_ || (rooted && sceneToken_.expired())) {
        scene_ = &scene;
        sceneToken_ = rooted ? scene.roots().front()->LifeToken() : std::weak_ptr<char>{};
        topBar_ = scene.FindObject("TopBar");
        bottomBar_ = scene.FindObject("BottomBar");
        fitted_.clear();  // its labels went with the scene
    }
    reels_ = FindReelWindow(scene);
    // Needs the reel window and both bars, so it comes after they are found and before anything is
    // placed.
    view_ = ViewForScene(scene, reels_, topBar_.get(), bottomBar_.get());
    // Both pointers are looked up anew each frame, so none is kept to an object that has since
    // been destroyed.
    canvas_ = nullptr;
    backdrop_ = nullptr;
    for (const auto& root : scene.roots())
        if (root->name == "Canvas") {
            canvas_ = root.get();
            break;
        }
    if (canvas_ && canvas_->activeSelf() && canvas_->transform.childCount() > 0) {
        const GameObject* first = canvas_->transform.GetChild(0)->gameObject;
        if (first->name == "Background") {
            // Set even when the backdrop is inactive; DrawUi skips it in the later pass and would
            // not have drawn it anyway.
            backdrop_ = first;
            // Starts below the canvas, so the canvas's own matrix and alpha are passed in just as
            // the recursion would have done. inCanvas must be given as true because the walk never
            // meets the canvas itself.
            if (first->activeSelf()) DrawUi(*first, Local(canvas_->transform), AlphaOf(*canvas_, 1), kScreen, true);
        }
    }
    DrawWorld(scene);
    // Goes through each root, not just the canvas, so images and labels on world objects are drawn
    // too. Their sprites and lines are not drawn twice, since DrawComponents handles those only
    // inside the canvas.
    for (const auto& root : scene.roots()) DrawUi(*root, Matrix{}, 1, kScreen, false);
    // Leaves the list unclipped for whatever is appended next.
    SetClip(kScreen);
    list_ = nullptr;
}

// ---- world ---------------------------------------------------------------------------------

void SceneDrawer::CollectWorld(const GameObject& obj, const Matrix& parent, float alpha, bool underMachine,
                               const GameObject* machine, int& seq) {
    // An inactive object hides its whole subtree.
    if (!obj.activeSelf()) return;
    const Matrix world = parent * Local(obj.transform);
    alpha = AlphaOf(obj, alpha);
    // Once the machine is passed the flag stays true for all its descendants. With no machine the
    // pointer is null and never matches.
    underMachine = underMachine || &obj == machine;
    const auto* s = Enabled<SpriteRenderer>(obj);
    // seq counts items in tree order and breaks ties in the sort. Only sprites carry the machine's
    // clip; lines and world labels pass false and so can reach past the reels.
    if (s && s->sprite) world_.push_back({s->sortingOrder, seq++, s, nullptr, nullptr, &obj, world, alpha, underMachine});
    if (const auto* l = Enabled<LineRenderer>(obj); l && l->positions.size() >= 2)
        world_.push_back({l->sortingOrder, seq++, nullptr, l, nullptr, &obj, world, alpha, false});
    // A world label has no order of its own and borrows that of a sprite renderer on the same
    // object, or 0. Its seq is the later one, so it lies over that sprite.
    if (const auto* t = Enabled<Text>(obj); t && t->inWorld)
        world_.push_back({s ? s->sortingOrder : 0, seq++, nullptr, nullptr, t, &obj, world, alpha, false});
    for (int i = 0; i < obj.transform.childCount(); ++i)
        CollectWorld(*obj.transform.GetChild(i)->gameObject, world, alpha, underMachine, machine, seq);
}

void SceneDrawer::DrawWorld(const Scene& scene) {
    world_.clear();
    int seq = 0;
    const SlotMachine* slotMachine = FindIn<SlotMachine>(scene);
    const GameObject* machine = slotMachine ? slotMachine->gameObject() : nullptr;
    // The canvas is left out because its sprites are placed in UI pixels, not through the camera.
    for (const auto& root : scene.roots())
        if (root.get() != canvas_) CollectWorld(*root, Matrix{}, 1, false, machine, seq);
    // By sorting order, tree order among equals (an in-place sort: no buffer to allocate).
    std::sort(world_.begin(), world_.end(),
              [](const WorldItem& a, const WorldItem& b) { return a.order != b.order ? a.order < b.order : a.seq < b.seq; });
    const SurfaceRect reelClip = ReelClip();
    for (const WorldItem& it : world_) {
        // With an empty reel window the machine's sprites are drawn unclipped rather than hidden.
        SetClip(it.clipped && !reelClip.Empty() ? reelClip : kScreen);
        if (it.sprite) {
            const Placement p = Place(it.world, true);
            const float ppu = view_.pixelsPerUnit;
            // Picture pixels over kSpritePixelsPerUnit give world units; the object's scale and
            // the view's pixels per unit turn those into UI pixels.
            const Vec2 size{static_cast<float>(it.sprite->sprite->width) / kSpritePixelsPerUnit * p.scale.x * ppu,
                            static_cast<float>(it.sprite->sprite->height) / kSpritePixelsPerUnit * p.scale.y * ppu};
            const Vec2 at = view_.ToUi({p.pos.x, p.pos.y, 0});
            if (AddPicture(*it.sprite->sprite, at, size, {0.5f, 0.5f}, p.angle, p.flip, it.sprite->color, it.alpha, 1))
                ++counts_.sprites;
        } else if (it.line) {
            // The points are taken as world positions: the object's own matrix is not applied to
            // them. The widths are in world units and need the view's scale.
            const auto& points = it.line->positions;
            AddLine(
                points.size(), [&](std::size_t i) { return view_.ToUi(points[i]); }, it.line->startWidth * view_.pixelsPerUnit,
                it.line->endWidth * view_.pixelsPerUnit, it.line->color, it.alpha);
        } else if (it.label) {
            Placement p = Place(it.world, false);
            // Only the position goes through the camera. The scale stays the object's own, so the
            // font size is not multiplied by the pixels per unit.
            p.pos = view_.ToUi({p.pos.x, p.pos.y, 0});
            DrawText(*it.object, *it.label, p, it.alpha, kScreen);
        }
    }
    SetClip(kScreen);
}

// ---- UI ------------------------------------------------------------------------------------

void SceneDrawer::DrawUi(const GameObject& obj, const Matrix& parent, float alpha, SurfaceRect clip, bool inCanvas) {
    if (!obj.activeSelf()) return;
    const Matrix world = parent * Local(obj.transform);
    alpha = AlphaOf(obj, alpha);
    inCanvas = inCanvas || &obj == canvas_;
    const Placement p = Place(world, false);
    // Set on each visit because the previous sibling's subtree may have left a narrower clip
    // behind; nothing has to be restored on the way out.
    SetClip(clip);
    const auto* button = Enabled<Button>(obj);
    const bool locked = button && !button->interactable && button->dimsWhenLocked;
    // A count rather than a flag, so a locked button inside another keeps the outer one's greying
    // when it ends. The early return for inactive objects comes before this, so each increase has
    // its decrease below.
    dimmed_ += locked;
    DrawComponents(obj, p, alpha, clip, inCanvas);
    if (const auto* scroll = Enabled<ScrollRect>(obj)) {
        AddHit(obj, p, scroll->size, {0.5f, 0.5f}, clip);
        // Narrowed after the view's own components are drawn, so only its children are cut. Nested
        // views intersect: 0 to 100 inside 50 to 200 leaves 50 to 100.
        clip = clip.Intersect(UiRect(p.pos, {scroll->size.x * p.scale.x, scroll->size.y * p.scale.y}));
    }
    for (int i = 0; i < obj.transform.childCount(); ++i) {
        const GameObject* child = obj.transform.GetChild(i)->gameObject;
        if (child == backdrop_) continue;  // drawn under the world
        DrawUi(*child, world, alpha, clip, inCanvas);
    }
    dimmed_ -= locked;
}

// White comes out at 0.55. Pure red has a grey of 0.3 and becomes (0.65 * 0.55, 0.15 * 0.55), or
// about 0.36 red with 0.08 green and blue. Alpha is kept, so a locked control is darker but no
// more transparent.
Color SceneDrawer::Shade(Color c) const {
    if (dimmed_ <= 0) return c;
    // Greyed: half way to its own grey, then darker.
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    const auto dim = [grey](float v) { return (v + grey) * 0.5f * 0.55f; };
    return {dim(c.r), dim(c.g), dim(c.b), c.a};
}

// Takes the unscaled size and applies the placement's scale itself. The rectangle leaves out any
// turn. Targets are stored in drawing order, so the order of the calls decides which one lies on
// top.
void SceneDrawer::AddHit(const GameObject& obj, const Placement& p, Vec2 size, Vec2 pivot, const SurfaceRect& clip) {
    hits_.push_back({Ref<GameObject>(const_cast<GameObject*>(&obj)), UiRect(p.pos, {size.x * p.scale.x, size.y * p.scale.y}, pivot),
                     clip});
}

// The order of the blocks is the stacking within one object: picture, camera pane, sprite, line,
// field, text. The button's and toggle's targets come last and so lie above the target of the same
// object's picture.
void SceneDrawer::DrawComponents(const GameObject& obj, const Placement& p, float alpha, const SurfaceRect& clip,
                                 bool inCanvas) {
    if (const auto* img = Enabled<Image>(obj); img && img->sprite) {
        const Vec2 size{img->size.x * p.scale.x, img->size.y * p.scale.y};
        // True means that the sprite has a picture, even if it was too faint or too small to draw,
        // so the count includes those. The hit target below covers the full size whatever the
        // fill.
        if (AddPicture(*img->sprite, p.pos, size, img->pivot, p.angle, p.flip, Shade(img->color), alpha, img->fillAmount)) {
            ++counts_.pictures;
            // A picture takes the pointer (and keeps it from what lies below) while it shows.
            if (alpha * img->color.a > 0.01f) AddHit(obj, p, img->size, img->pivot, clip);
        }
    }
    if (const auto* raw = Enabled<RawImage>(obj)) {
        // A camera's drawing target: shown as a dimmed pane of its size.
        const SurfaceRect r = UiRect(p.pos, {raw->size.x * p.scale.x, raw->size.y * p.scale.y});
        list_->Fill(ToRect(r), {10, 16, 40, Channel(0.6f * alpha * raw->color.a)});
        AddHit(obj, p, raw->size, {0.5f, 0.5f}, clip);
    }
    if (inCanvas) {
        // Sprites and lines placed on the canvas are in its pixels.
        if (const auto* s = Enabled<SpriteRenderer>(obj); s && s->sprite) {
            // One picture pixel is one UI pixel times the scale, with no pixels per unit as in the
            // world pass.
            const Vec2 size{static_cast<float>(s->sprite->width) * p.scale.x, static_cast<float>(s->sprite->height) * p.scale.y};
            if (AddPicture(*s->sprite, p.pos, size, {0.5f, 0.5f}, p.angle, p.flip, s->color, alpha, 1)) ++counts_.sprites;
        }
        if (const auto* l = Enabled<LineRenderer>(obj); l && l->positions.size() >= 2) {
            const auto& points = l->positions;
            AddLine(
                points.size(), [&](std::size_t i) { return Vec2{points[i].x, points[i].y}; }, l->startWidth, l->endWidth,
                l->color, alpha);
        }
    }
    if (const auto* field = Enabled<InputField>(obj)) {
        DrawField(*field, p, alpha, clip);
        AddHit(obj, p, field->size, {0.5f, 0.5f}, clip);
    }
    // World labels were already drawn in the world pass.
    if (const auto* t = Enabled<Text>(obj); t && !t->inWorld) DrawText(obj, *t, p, alpha, clip);
    // Recorded for a locked button too: interactable is not checked here.
    if (const auto* b = Enabled<Button>(obj)) AddHit(obj, p, b->size, {0.5f, 0.5f}, clip);
    if (const auto* tg = Enabled<Toggle>(obj)) AddHit(obj, p, tg->size, {0.5f, 0.5f}, clip);
}

// The address of the component's string is the layout key, so a label keeps its run for as long as
// the component lives.
void SceneDrawer::DrawText(const GameObject& obj, const Text& t, const Placement& p, float alpha, const SurfaceRect& clip) {
    Label label;
    label.owner = &t.text;
    label.text = t.text;
    // A minimum size above 0 switches shrinking on; otherwise the font size is used as it stands.
    label.style.fontSize =
        t.minFontSize > 0 ? FittedFontSize(&t.text, t.text, t.richText, t.fontSize, t.minFontSize, t.size) : t.fontSize;
    label.style.rich = t.richText;
    label.style.boxWidth = t.size.x;
    // The colour is part of the style, so greying a label lays it out again. The fade travels in
    // label.alpha instead, and fading costs no new layout.
    label.style.colour = ToRgba(Shade(t.color));
    label.centre = UiToSurface(p.pos);
    label.scale = p.scale;
    // Placement turns counter-clockwise, a label clockwise.
    label.angle = -p.angle;
    label.alpha = alpha;
    const TextRun* run = AddLabel(*list_, text_, label);
    if (textRecord) RecordText(obj, run, label, t.size, p, clip);
    ++counts_.labels;
}

// Returns the largest size, going down one step at a time, at which the laid-out text fits the
// box. The answer is kept per owner, so the repeated layouts happen only when the text, sizes or
// box change.
int SceneDrawer::FittedFontSize(const void* owner, const std::string& text, bool rich, int fontSize, int minFontSize, Vec2 box) {
    FittedSize& f = fitted_[owner];
    if (f.size > 0 && f.text == text && f.fontSize == fontSize && f.minFontSize == minFontSize && f.box.x == box.x &&
        f.box.y == box.y)
        return f.size;
    f.text = text;
    f.fontSize = fontSize;
    f.minFontSize = minFontSize;
    f.box = box;
    // Measured by laying the text out as it is drawn, step by step smaller.
    TextStyle style;
    style.rich = rich;
    style.boxWidth = box.x;
    int size = fontSize;
    // From 20 with a minimum of 12, sizes 20 down to 13 are tried and 12 is taken untested, so a
    // text that fits at no size is drawn at the minimum and may overflow.
    for (; size > minFontSize; size -= 1) {
        style.fontSize = size;
        const TextRun& run = text_.Trial(text, style);
        // Half a pixel of slack keeps rounded glyph positions from forcing a smaller size.
        if (run.bounds.w <= box.x + 0.5f && run.bounds.h <= box.y + 0.5f) break;
    }
    f.size = std::max(size, minFontSize);
    return f.size;
}

void SceneDrawer::RecordText(const GameObject& obj, const TextRun* run, const Label& label, Vec2 box, const Placement& p,
                             const SurfaceRect& clip) {
    if (!run || run->glyphs.empty()) return;
    DrawnText d;
    d.object = Ref<GameObject>(const_cast<GameObject*>(&obj));
    d.box = UiRect(p.pos, {box.x * p.scale.x, box.y * p.scale.y});
    const Vec2 s{std::fabs(label.scale.x), std::fabs(label.scale.y)};
    // The bounds are relative to the centre: with the centre at 100, a left bound of -20 and a
    // scale of 2, the ink starts at 60.
    d.ink = {label.centre.x + run->bounds.x * s.x, label.centre.y + run->bounds.y * s.y, run->bounds.w * s.x,
             run->bounds.h * s.y};
    d.clip = clip;
    d.angle = label.angle;
    textRecord->push_back(d);
}

void SceneDrawer::DrawField(const InputField& field, const Placement& p, float alpha, const SurfaceRect& clip) {
    const SurfaceRect r = UiRect(p.pos, {field.size.x * p.scale.x, field.size.y * p.scale.y});
    list_->Fill(ToRect(r), {255, 255, 255, Channel(0.85f * alpha)});
    const bool focused = focusedField == &field;
    list_->Outline(ToRect(r), focused ? Rgba{47, 128, 237, Channel(alpha)} : Rgba{90, 90, 90, Channel(alpha)});
    Label label;
    label.owner = &field.text;
    label.text = field.text;
    // A long name is drawn smaller rather than out of the field.
    label.style.fontSize = FittedFontSize(&field, field.text, false, field.fontSize, std::min(field.fontSize, 8),
                                          {field.size.x - 16, field.size.y});
    label.style.rich = false;
    label.style.boxWidth = field.size.x - 16;
    label.style.alignLeft = true;
    label.style.colour = ToRgba({0.1f, 0.1f, 0.15f, 1});
    label.centre = UiToSurface(p.pos);
    label.scale = p.scale;
    label.alpha = alpha;
    label.shadow = false;
    const TextRun* run = AddLabel(*list_, text_, label);
    if (textRecord) RecordText(*field.gameObject(), run, label, {label.style.boxWidth, field.size.y}, p, clip);
    // The caret blinks twice a second of game time, after the text's last glyph.
    if (focused && static_cast<long long>(time_ * 2) % 2 == 0) {
        const int size = std::clamp(label.style.fontSize, 4, 256);
        // An empty field has no run, so the caret's line is worked out as Layout would place it:
        // same size limits, left edge of the box, one line centred vertically.
        const float skip = run ? static_cast<float>(run->lineSkip) : static_cast<float>(text_.font().Lines(size).lineSkip);
        const float endX = run ? run->endX : -label.style.boxWidth / 2;
        const float top = run ? run->lineTop : -skip / 2;
        const float width = std::max(1.5f, static_cast<float>(size) / 14.0f);
        // The caret covers the middle 70 percent of the line's height and stands one pixel after
        // the text, both scaled with the field.
        list_->Fill({label.centre.x + (endX + 1) * p.scale.x, label.centre.y + (top + skip * 0.15f) * p.scale.y, width * p.scale.x,
                     skip * 0.7f * p.scale.y},
                    {26, 26, 38, Channel(alpha)});
    }
}

// ---- primitives ----------------------------------------------------------------------------

bool SceneDrawer::AddPicture(const Sprite& sprite, Vec2 at, Vec2 size, Vec2 pivot, float angle, bool flip, Color color,
                             float alpha, float fill) {
    const PictureId id = pictures_.OfSprite(sprite);
    const PictureEntry* entry = id ? pictures_.Find(id) : nullptr;
    if (!entry || entry->missing) return false;
    const float a = color.a * alpha;
    if (a <= 0.004f || size.x < 0.5f || size.y < 0.5f) return true;
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (fill <= 0) return true;
    const SurfaceRect r = UiRect(at, size, pivot);
    // Off screen (with room for a turn): nothing to draw.
    const float reach = std::max(r.w, r.h);
    if (r.x > kScreen.w + reach || r.y > kScreen.h + reach || r.x + r.w < -reach || r.y + r.h < -reach) return true;
    const auto tw = static_cast<float>(entry->width), th = static_cast<float>(entry->height);
    Command c;
    c.type = CommandType::Picture;
    c.picture = id;
    c.colour = ToRgba(color, alpha);
    c.src = {0, 0, tw, th};
    if (angle == 0 && !flip && fill >= 1) {
        // Whole pixels: a picture of the very size is copied, not scaled.
        const float x0 = std::round(r.x), y0 = std::round(r.y);
        // Both edges are rounded, not the width: from 10.4 to 30.7 becomes 10 to 31. Pictures that
        // share an edge therefore still meet without a gap or overlap.
        c.dst = {x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
    } else {
        c.dst = {r.x, r.y, r.w, r.h};
        if (fill < 1) {
            // Source and destination are cut by the same fraction, so the picture is uncovered and
            // not squeezed: a fill of 0.25 on 100 pixels shows the first 25. At least one source
            // pixel is kept.
            c.src.w = std::max(1.0f, std::round(tw * fill));
            c.dst.w = r.w * fill;
        }
        c.angle = -angle;
        // The pivot counts from the bottom in the UI, while the surface's y points down, hence 1 -
        // pivot.y. It uses the full size, so a changing fill doesn't move the centre of the turn.
        c.pivot = {r.x + pivot.x * size.x, r.y + (1 - pivot.y) * size.y};
        if (flip) c.flags |= kFlipVertical;
    }
    list_->commands.push_back(c);
    return true;
}

// Makes one command of separate quads, one per segment, with no joins at the corners. Fewer than
// two points give no segment and no command.
template <class PointAt>
void SceneDrawer::AddLine(std::size_t n, PointAt&& pointAt, float startWidth, float endWidth, Color color, float alpha) {
    const float a = color.a * alpha;
    if (a <= 0.004f) return;
    const Rgba colour = ToRgba(color, alpha);
    Command c;
    c.type = CommandType::Triangles;
    c.first = static_cast<std::uint32_t>(list_->indices.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Vec2 p0 = UiToSurface(pointAt(i));
        const Vec2 p1 = UiToSurface(pointAt(i + 1));
        // Width runs by point number, not by distance: with 5 points and widths from 4 to 8, the
        // second segment goes from 5 to 6.
        const float t0 = static_cast<float>(i) / static_cast<float>(n - 1);
        const float t1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
        // At least a pixel and a half wide, so thin lines still show.
        const float w0 = std::max(1.5f, startWidth + (endWidth - startWidth) * t0) / 2;
        const float w1 = std::max(1.5f, startWidth + (endWidth - startWidth) * t1) / 2;
        const float dx = p1.x - p0.x, dy = p1.y - p0.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // Points that coincide have no direction to take a normal from; dividing by the length
        // would fail.
        if (len < 1e-3f) continue;
        const float nx = -dy / len, ny = dx / len;
        // Indices count from the start of the list's whole vertex array, which other lines share.
        const auto base = static_cast<std::uint32_t>(list_->vertices.size());
        list_->vertices.push_back({p0.x + nx * w0, p0.y + ny * w0, colour});
        list_->vertices.push_back({p0.x - nx * w0, p0.y - ny * w0, colour});
        list_->vertices.push_back({p1.x - nx * w1, p1.y - ny * w1, colour});
        list_->vertices.push_back({p1.x + nx * w1, p1.y + ny * w1, colour});
        // Two triangles that share the diagonal from corner 0 to corner 2.
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) list_->indices.push_back(base + k);
    }
    c.count = static_cast<std::uint32_t>(list_->indices.size()) - c.first;
    if (c.count == 0) return;
    list_->commands.push_back(c);
    ++counts_.lines;
}

}  // namespace slots::draw
