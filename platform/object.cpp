/*
 * Implements the object tree: ownership, cached world matrices, activity and component messages. A
 * parent transform owns its children and the scene owns the roots, so moving an object means
 * moving its unique_ptr between lists. Changes of parent or active flag compare activeInHierarchy
 * before and after, and hand a difference to PropagateActive, which has the scene wake, enable or
 * disable components down the subtree. Hook counts, kept on an object and its ancestors, decide
 * whether the scene hears of a tree change.
 */
#include "platform/object.h"

#include <algorithm>
#include <cstring>

#include "platform/engine.h"
#include "platform/scene.h"

namespace platform {

// ---- Transform ------------------------------------------------------------------------------

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // The walk starts at newParent itself, so it also refuses making an object its own parent.
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Position and activity both depend on the parent chain, so they must be read before parent_
    // changes.
    const Vec3 world = position();
    const bool wasActive = gameObject->activeInHierarchy();
    Scene* scene = gameObject->scene();

    // Take ownership out of the old place.
    std::unique_ptr<GameObject> self;
    // Moves the owning pointer into self before erasing its slot; erasing first would destroy the
    // object in the middle of the move.
    auto take = [&](std::vector<std::unique_ptr<GameObject>>& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == gameObject; });
        if (it != list.end()) {
            self = std::move(*it);
            list.erase(it);
        }
    };
    if (parent_) take(parent_->children_);
    else if (scene) take(const_cast<std::vector<std::unique_ptr<GameObject>>&>(scene->roots()));
    if (!self) return;  // a template or an object being torn down

    // The old ancestors lose this subtree's hooks while parent_ still leads to them, then the new
    // ones gain them. Ancestors common to both places end with the count they had.
    GameObject::AddHooks(parent_ ? parent_->gameObject : nullptr, -gameObject->hooks_);
    parent_ = newParent;
    GameObject::AddHooks(newParent ? newParent->gameObject : nullptr, gameObject->hooks_);
    if (scene && gameObject->hooks_ > 0) scene->TreeChanged();
    if (newParent) newParent->children_.push_back(std::move(self));
    else const_cast<std::vector<std::unique_ptr<GameObject>>&>(scene->roots()).push_back(std::move(self));

    // Must follow the change of parent_, because SetPosition converts through the new parent.
    // Under an unturned, unscaled parent at x = 10, world x = 12 becomes local x = 2. Local
    // rotation and scale are left alone.
    if (worldPositionStays) SetPosition(world);
    const bool nowActive = gameObject->activeInHierarchy();
    if (wasActive != nowActive) gameObject->PropagateActive(nowActive, true);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &children_[static_cast<std::size_t>(index)]->transform;
}

// An empty path gives this transform, and a trailing slash is ignored. Inactive children are found
// too. Among equal names the first sibling wins, without going back: if the first "A" has no "B",
// "A/B" fails even when a second "A" has one.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name == part) {
                next = &c->transform;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// A root gives 0 whatever its place among the roots.
int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    for (std::size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == gameObject) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    const int cur = GetSiblingIndex();
    // The index is the final position, counted after removal: moving A to 2 in A B C D leaves B C
    // D, then gives B C A D.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    auto self = std::move(list[static_cast<std::size_t>(cur)]);
    list.erase(list.begin() + cur);
    list.insert(list.begin() + index, std::move(self));
    if (gameObject->scene() && gameObject->hooks_ > 0) gameObject->scene()->TreeChanged();
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

namespace {
// Comparing bits instead of values lets an unchanged NaN count as equal, so it does not force a
// recomputation on each call; 0 and -0 count as different.
bool SameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }
// Stamps of computed world matrices, unique on the thread (a transform lives on one thread).
thread_local std::uint64_t worldStamps = 0;
}  // namespace

// Brings the ancestors up to date first, then compares stamps. If a root with stamp 1 has a child
// with stamp 2 and the root moves, the root gets stamp 3; the child remembers 1, so it recomputes
// too. This is how direct writes to the public local fields are noticed without any setter.
const Matrix& Transform::World() const {
    std::uint64_t parentStamp = 0;
    if (parent_) {
        parent_->World();
        parentStamp = parent_->cache_.stamp;
    }
    WorldCache& c = cache_;
    if (c.stamp != 0 && c.parent == parent_ && c.parentStamp == parentStamp && SameBits(c.position, localPosition) &&
        SameBits(c.euler, localEulerAngles) && SameBits(c.scale, localScale))
        return c.world;
    const Matrix local = Matrix::TRS(localPosition, localEulerAngles, localScale);
    c.world = parent_ ? parent_->cache_.world * local : local;
    c.position = localPosition;
    c.euler = localEulerAngles;
    c.scale = localScale;
    c.parent = parent_;
    c.parentStamp = parentStamp;
    // Incremented before use, so the first stamp is 1 and 0 stays free for "nothing computed" and
    // "no parent".
    c.stamp = ++worldStamps;
    c.hasInverse = false;
    return c.world;
}

// World() must run first, since a recomputation there clears hasInverse and so discards an
// outdated inverse.
const Matrix& Transform::WorldInverse() const {
    World();
    if (!cache_.hasInverse) {
        cache_.inverse = cache_.world.Inverse();
        cache_.hasInverse = true;
    }
    return cache_.inverse;
}

Vec3 Transform::position() const { return World().Apply(Vec3{}); }

// If the parent's matrix cannot be inverted, as with a zero scale, Inverse returns the identity
// and the world value is stored as the local one.
void Transform::SetPosition(Vec3 world) {
    localPosition = parent_ ? parent_->WorldInverse().Apply(world) : world;
}

// Multiplies the local scales up the tree and ignores rotation: 2 on the parent and 3 here give 6.
Vec3 Transform::lossyScale() const {
    return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale) : localScale;
}

Vec3 Transform::eulerAngles() const {
    Vec3 e = localEulerAngles;
    for (Transform* p = parent_; p; p = p->parent_) e.z += p->localEulerAngles.z;
    return e;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const { return WorldInverse().Apply(world); }

std::string Transform::Path() const {
    std::string out = gameObject->name;
    for (Transform* p = parent_; p; p = p->parent_) out = p->gameObject->name + "/" + out;
    return out;
}

// ---- GameObject -----------------------------------------------------------------------------

GameObject::GameObject(Scene* scene, std::string n) : name(std::move(n)), scene_(scene) {}

GameObject::~GameObject() = default;

void GameObject::AddHooks(GameObject* o, int d) {
    if (d == 0) return;
    for (; o; o = o->transform.parent_ ? o->transform.parent_->gameObject : nullptr) o->hooks_ += d;
}

// The object's own destroyed_ flag counts, but for ancestors only active_ is checked. The template
// flag is read from the topmost object, so everything below a template root is inactive.
bool GameObject::activeInHierarchy() const {
    if (!active_ || destroyed_) return false;
    const GameObject* top = this;
    for (Transform* p = transform.parent_; p; p = p->parent_) {
        if (!p->gameObject->active_) return false;
        top = p->gameObject;
    }
    // Templates live outside the tree and never count as active.
    return !top->isTemplate_;
}

void GameObject::SetActive(bool value) {
    if (active_ == value) return;
    // Read before the flag changes. Under an inactive parent both readings are false, so the flag
    // is stored and nothing is delivered.
    const bool before = activeInHierarchy();
    active_ = value;
    if (scene_ && hooks_ > 0) scene_->TreeChanged();
    const bool after = activeInHierarchy();
    if (before != after) PropagateActive(after, true);
}

void GameObject::PropagateActive(bool nowActive, bool changedHere) {
    // Below the object that changed, children whose own flag is off stay as they are.
    if (!changedHere && !active_) return;
    if (!scene_) return;
    // Indexed, with the size read again each turn, because a hook may add components and a growing
    // vector would invalidate iterators.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (nowActive) {
            // A component that has not woken yet goes to Wake even when it is disabled; later
            // activations only reach enabled ones.
            if (!c->awoken_) scene_->Wake(c);
            else if (c->enabled_) scene_->DeliverEnable(c, true);
            // A component may switch its own object (or a parent) off again while waking: the
            // rest of the object and its children then stay asleep.
            if (!activeInHierarchy()) return;
        } else if (c->awoken_) {
            scene_->DeliverEnable(c, false);
        }
    }
    for (std::size_t i = 0; i < transform.children_.size(); ++i) transform.children_[i]->PropagateActive(nowActive, false);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    // The back pointer, the list entry and the hook count are all in place before the scene is
    // told, so code run from OnAttached can already find the component.
    c->gameObject_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    // Not started yet: it joins the frame loop when it starts.
    if (raw->HasFrameHooks()) AddHooks(this, 1);
    if (scene_) scene_->OnAttached(raw);
}

bool GameObject::SendMessage(std::string_view n, const MessageArg& arg) {
    bool any = false;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // An answer does not stop the loop: later components still get the message.
        if (c->OnMessage(n, arg)) any = true;
    }
    return any;
}

// ---- Component ------------------------------------------------------------------------------

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (HasFrameHooks() && gameObject_ && gameObject_->scene()) gameObject_->scene()->TreeChanged();
    // Before waking, or on an inactive object, only the flag changes; PropagateActive reads it
    // when the object next becomes active.
    if (!awoken_ || !gameObject_->activeInHierarchy()) return;
    gameObject_->scene()->DeliverEnable(this, value);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

void Component::Invoke(std::string n, double delay) {
    // Seconds become whole microseconds, 0.25 giving 250000. The last argument is the repeat
    // interval, -1 here for a single call. The component must already be attached to an object in
    // a scene.
    scene()->scheduler().Invoke(this, std::move(n), static_cast<std::int64_t>(std::llround(delay * 1e6)), -1);
}

void Component::InvokeRepeating(std::string n, double delay, double rate) {
    // The interval is at least 1 microsecond, so a zero or negative rate still passes a positive
    // one, distinct from the -1 of a single call.
    scene()->scheduler().Invoke(this, std::move(n), static_cast<std::int64_t>(std::llround(delay * 1e6)),
                                std::max<std::int64_t>(1, std::llround(rate * 1e6)));
}

void Component::CancelInvoke() { scene()->scheduler().CancelInvokes(this, nullptr); }

void Component::CancelInvoke(std::string_view n) {
    const std::string s(n);
    scene()->scheduler().CancelInvokes(this, &s);
}

bool Component::IsInvoking(std::string_view n) const { return scene()->scheduler().IsInvoking(this, n); }

}  // namespace platform
