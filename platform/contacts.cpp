/*
 * Finds which circle and box colliders of a scene overlap and tells the listeners what changed.
 * Colliders join and leave their scene's list as they are enabled and disabled. The first
 * LateUpdate of a frame runs Check for the whole scene: it compares each pair with the set kept
 * from the last check and turns the differences into enter and exit events. The events are
 * gathered before the first listener is called, because a listener may change the very lists that
 * the check walks.
 */
#include "platform/contacts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace platform {

namespace {

// The colliders of one scene and the pairs that overlapped at the last check.
struct ContactWorld {
    // Plain pointers: OnEnable adds them and OnDisable must take them out before the collider goes
    // away.
    std::vector<Collider2D*> colliders;
    std::set<std::pair<Collider2D*, Collider2D*>> touching;  // ordered: first < second
    std::uint64_t checkedFrame = ~0ull;
    bool checkedOnce = false;
};

// Kept per thread, so a scene's colliders have to be enabled, checked and disabled on the same
// thread to meet in one world.
thread_local std::map<const Scene*, ContactWorld> worlds;

ContactWorld* WorldOf(const Scene* scene) {
    auto it = worlds.find(scene);
    return it == worlds.end() ? nullptr : &it->second;
}

// Puts the lower address first, so a pair has the same key whichever collider comes first.
std::pair<Collider2D*, Collider2D*> Key(Collider2D* a, Collider2D* b) { return a < b ? std::pair(a, b) : std::pair(b, a); }

// ---- geometry -----------------------------------------------------------------------------

struct Shape {
    bool circle = true;
    Vec2 centre{};
    float radius = 0;
    std::array<Vec2, 4> corners{};  // boxes, in order round the box
};

Vec2 XY(Vec3 v) { return {v.x, v.y}; }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

Shape WorldShape(const Collider2D& c) {
    const Transform& t = *c.transform();
    Shape s;
    if (c.shape == ColliderShape::Circle) {
        const Vec3 scale = t.lossyScale();
        s.centre = XY(t.TransformPoint({c.offset.x, c.offset.y, 0}));
        s.radius = c.radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
        return s;
    }
    s.circle = false;
    const float hx = c.size.x * 0.5f, hy = c.size.y * 0.5f;
    const Vec2 o = c.offset;
    // The corners go round the box in order, as both the edge loops and the inside test need. Size
    // 2 by 1 with no offset starts at (-1, -0.5), then (1, -0.5).
    const Vec2 local[4] = {{o.x - hx, o.y - hy}, {o.x + hx, o.y - hy}, {o.x + hx, o.y + hy}, {o.x - hx, o.y + hy}};
    for (int i = 0; i < 4; ++i) s.corners[static_cast<std::size_t>(i)] = XY(t.TransformPoint({local[i].x, local[i].y, 0}));
    return s;
}

// Separating axes: the edge normals of both boxes.
bool BoxesOverlap(const Shape& a, const Shape& b) {
    for (const Shape* s : {&a, &b}) {
        for (std::size_t i = 0; i < 4; ++i) {
            const Vec2 e = s->corners[(i + 1) % 4] - s->corners[i];
            // The normal is left at the edge's length: both boxes are projected on the same axis,
            // so the scale does not alter the comparison.
            const Vec2 axis{-e.y, e.x};
            float amin = INFINITY, amax = -INFINITY, bmin = INFINITY, bmax = -INFINITY;
            for (auto& p : a.corners) {
                amin = std::min(amin, Dot(p, axis));
                amax = std::max(amax, Dot(p, axis));
            }
            for (auto& p : b.corners) {
                bmin = std::min(bmin, Dot(p, axis));
                bmax = std::max(bmax, Dot(p, axis));
            }
            // One axis with a gap is enough to prove the boxes apart. The comparison is strict, so
            // boxes that just touch overlap.
            if (amax < bmin || bmax < amin) return false;
        }
    }
    return true;
}

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = Dot(ab, ab);
    // Clamping keeps the nearest point on the segment, and a segment of zero length uses its
    // start. For a = (0, 0), b = (4, 0) and p = (6, 3), 24 / 16 = 1.5 becomes 1, so the distance
    // is measured from (4, 0) and is about 3.6.
    const float t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec2 d = p - (a + ab * t);
    return std::sqrt(Dot(d, d));
}

bool CircleBoxOverlap(const Shape& c, const Shape& box) {
    // Inside: the centre lies on the same side of every edge.
    bool inside = true;
    float sign = 0;
    for (std::size_t i = 0; i < 4 && inside; ++i) {
        const Vec2 e = box.corners[(i + 1) % 4] - box.corners[i];
        const Vec2 r = c.centre - box.corners[i];
        const float cross = e.x * r.y - e.y * r.x;
        // A centre exactly on an edge's line gives no side, so that edge does not decide. The
        // first nonzero sign sets the side to match, which works for corners in either turning
        // direction, as a mirrored scale reverses it.
        if (cross != 0) {
            if (sign == 0) sign = cross;
            else if ((cross > 0) != (sign > 0)) inside = false;
        }
    }
    if (inside) return true;
    for (std::size_t i = 0; i < 4; ++i)
        if (DistanceToSegment(c.centre, box.corners[i], box.corners[(i + 1) % 4]) <= c.radius) return true;
    return false;
}

bool ShapesOverlap(const Shape& a, const Shape& b) {
    if (a.circle && b.circle) {
        const Vec2 d = a.centre - b.centre;
        const float r = a.radius + b.radius;
        // Compares squares, which saves the root: radii 1 and 2 at distance 3 give 9 <= 9, a
        // touch.
        return Dot(d, d) <= r * r;
    }
    if (a.circle) return CircleBoxOverlap(a, b);
    if (b.circle) return CircleBoxOverlap(b, a);
    return BoxesOverlap(a, b);
}

// ---- events -------------------------------------------------------------------------------

struct Event {
    Ref<Collider2D> a, b;
    bool enter;
};

void Tell(Collider2D& self, Collider2D& other, bool enter, bool trigger) {
    GameObject* obj = self.gameObject();
    // The components are copied as references first, since a listener may add or destroy
    // components while this loop runs.
    std::vector<Ref<Component>> comps;
    for (auto& c : obj->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        auto* l = dynamic_cast<ContactListener*>(c);
        if (!l) continue;
        if (trigger) enter ? l->OnTriggerEnter2D(other) : l->OnTriggerExit2D(other);
        else enter ? l->OnCollisionEnter2D(other) : l->OnCollisionExit2D(other);
    }
}

void Check(ContactWorld& w) {
    std::vector<Collider2D*> list = w.colliders;
    std::vector<Shape> shapes;
    shapes.reserve(list.size());
    for (Collider2D* c : list) shapes.push_back(WorldShape(*c));
    std::set<std::pair<Collider2D*, Collider2D*>> now;
    std::vector<Event> events;
    // Events in the order the colliders came in, so that runs repeat exactly.
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            const auto key = Key(list[i], list[j]);
            const bool was = w.touching.count(key) > 0;
            const bool is = list[i]->gameObject() != list[j]->gameObject() && ShapesOverlap(shapes[i], shapes[j]);
            if (is) now.insert(key);
            if (is != was) events.push_back({list[i], list[j], is});
        }
    // Stored before the listeners run, so ContactCount already gives the new state inside an
    // event. A listener that disables the scene's last collider erases this world, so nothing
    // below may use `w`.
    w.touching = std::move(now);
    // Listeners may switch colliders off or destroy them: each event checks both are alive.
    for (auto& e : events) {
        Collider2D* a = e.a.get();
        Collider2D* b = e.b.get();
        if (!a || !b) continue;
        // Read once per event, so both sides get the same kind of call even if the first listener
        // changes isTrigger.
        const bool trigger = a->isTrigger || b->isTrigger;
        Tell(*a, *b, e.enter, trigger);
        // Looked up again because the first side's listeners may have destroyed either collider.
        if ((a = e.a.get()) && (b = e.b.get())) Tell(*b, *a, e.enter, trigger);
    }
}

}  // namespace

bool Collider2D::Overlaps(const Collider2D& other) const { return ShapesOverlap(WorldShape(*this), WorldShape(other)); }

int Collider2D::ContactCount() const {
    const ContactWorld* w = WorldOf(scene());
    if (!w) return 0;
    int n = 0;
    for (auto& [a, b] : w->touching) n += (a == this) + (b == this);
    return n;
}

void Collider2D::OnEnable() { worlds[scene()].colliders.push_back(this); }

void Collider2D::OnDisable() {
    ContactWorld* w = WorldOf(scene());
    if (!w) return;
    std::erase(w->colliders, this);
    // A collider that goes away leaves its contacts quietly.
    std::erase_if(w->touching, [this](auto& k) { return k.first == this || k.second == this; });
    // Dropping the empty world keeps no entry under the address of a scene that may be gone, which
    // a new scene could reuse.
    if (w->colliders.empty()) worlds.erase(scene());
}

void Collider2D::LateUpdate() {
    // The first collider to get here in a frame runs the frame's check.
    ContactWorld* w = WorldOf(scene());
    const std::uint64_t frame = Engine::Current().frameCount();
    if (!w || (w->checkedOnce && w->checkedFrame == frame)) return;
    // Marked before the check, because its listeners may erase the world that holds these fields.
    w->checkedOnce = true;
    w->checkedFrame = frame;
    Check(*w);
}

void CheckContacts() {
    if (!Engine::HasCurrent() || !Engine::Current().scene()) return;
    // Leaves the frame mark alone, so the frame's own check still runs afterwards.
    if (ContactWorld* w = WorldOf(Engine::Current().scene())) Check(*w);
}

}  // namespace platform
