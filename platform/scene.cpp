/*
 * Keeps a scene's object tree and drives its components through waking, starting, frame updates
 * and destruction. A component attached to an active object gets Awake and OnEnable at once, which
 * queues its Start for the next Frame; during a build it waits for EndBuild instead. Frame walks a
 * flat list of started components that is rebuilt when the tree version has moved, then lets
 * routines and tweens run before LateUpdate. Destroy only queues: FlushDestroys does the removal
 * at the end of Frame, RunDue and EndBuild, so raw pointers held during a step stay valid.
 */
#include "platform/scene.h"

#include <algorithm>
#include <utility>

#include "platform/engine.h"

namespace platform {

namespace {
// The object is held by Ref and checked after the wait, since it may be gone by then. With a delay
// of 1.5 s the routine resumes in RunDue at that time, queues the object, and the FlushDestroys
// ending that same RunDue removes it.
Routine DestroyLater(Scene* scene, Ref<GameObject> obj, double delay) {
    co_await Wait(delay);
    if (obj) scene->Destroy(obj.get(), 0);
}
}  // namespace

// The scheduler gets the address of the engine's clock, not a copy of the time, so it follows the
// clock as the engine moves it. The engine must outlive the scene.
Scene::Scene(Engine* engine, std::string name)
    : engine_(engine), name_(std::move(name)), scheduler_(&engine->nowUsRef()), tweens_(&engine->nowUsRef()) {
    // Room for the objects a busy frame lets go (a coin flight's arrivals), and their spares.
    constexpr std::size_t kRoom = 64;
    pendingDestroy_.reserve(kRoom);
    spareDestroy_.reserve(kRoom);
    pendingComponentDestroy_.reserve(kRoom);
    spareComponentDestroy_.reserve(kRoom);
    spareMade_.reserve(kRoom);
}

// Every root is torn down before any is freed, so an OnDestroy can still reach objects under
// another root. Templates get no callbacks here; they are just freed.
Scene::~Scene() {
    tearingDown_ = true;
    for (auto& r : roots_) Teardown(r.get());
    roots_.clear();
    templates_.clear();
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<GameObject>(this, std::move(name));
    // Taken before the move below empties obj. From then on the parent's child list, or roots_, is
    // the only owner.
    GameObject* raw = obj.get();
    if (parent) {
        obj->transform.parent_ = parent;
        parent->children_.push_back(std::move(obj));
    } else {
        roots_.push_back(std::move(obj));
    }
    return raw;
}

// Templates live in their own list, which neither CollectComponents nor FindObject walks, so they
// get no frame calls and are not found by name.
GameObject* Scene::CreateTemplate(std::string name) {
    auto obj = std::make_unique<GameObject>(this, std::move(name));
    obj->isTemplate_ = true;
    GameObject* raw = obj.get();
    templates_.push_back(std::move(obj));
    return raw;
}

// Copies the tree parent first, so `made` lists an object's components before those of its
// children and Instantiate wakes them in that order. The copy knows its parent, but the caller
// must still put it in the parent's child list.
std::unique_ptr<GameObject> Scene::CloneTree(const GameObject* src, Transform* parent, std::vector<Component*>& made) {
    auto obj = std::make_unique<GameObject>(this, src->name);
    obj->active_ = src->active_;
    obj->transform.localPosition = src->transform.localPosition;
    obj->transform.localEulerAngles = src->transform.localEulerAngles;
    obj->transform.localScale = src->transform.localScale;
    obj->transform.parent_ = parent;
    for (auto& c : src->components_) {
        auto copy = c->Clone();
        copy->gameObject_ = obj.get();
        if (copy->HasFrameHooks()) ++obj->hooks_;
        made.push_back(copy.get());
        obj->components_.push_back(std::move(copy));
    }
    for (auto& child : src->transform.children_) {
        obj->transform.children_.push_back(CloneTree(child.get(), &obj->transform, made));
        // hooks_ counts a whole subtree: two hooked components here and one on a child give 3.
        obj->hooks_ += obj->transform.children_.back()->hooks_;
    }
    return obj;
}

GameObject* Scene::Instantiate(const GameObject* original, Transform* parent, bool keepLocal) {
    if (!original) return nullptr;
    // The list of new components is a spare one, for its capacity (one it wakes may instantiate
    // again, and then gets a new list).
    std::vector<Component*> made = std::exchange(spareMade_, {});
    auto obj = CloneTree(original, parent, made);
    GameObject* raw = obj.get();
    const Vec3 world = original->transform.position();
    if (parent) parent->children_.push_back(std::move(obj));
    else roots_.push_back(std::move(obj));
    // Its components join the frame loop when they start.
    GameObject::AddHooks(parent ? parent->gameObject : nullptr, raw->hooks_);
    // Only the position is put back in world terms; rotation and scale stay the copied local
    // values.
    if (!keepLocal) raw->transform.SetPosition(world);
    // Waking comes last, when the whole copy is linked into the tree, so an Awake can look at its
    // parents and children. Activity is asked again for each component, because an earlier Awake
    // may have switched its object off.
    for (Component* c : made) {
        if (building_) builtComponents_.push_back(c);
        else if (c->gameObject()->activeInHierarchy()) Wake(c);
    }
    made.clear();
    spareMade_ = std::move(made);
    return raw;
}

void Scene::Destroy(GameObject* obj, double delay) {
    if (!obj || obj->destroyed_) return;
    if (delay > 0) {
        // No component owns this routine, so stopping the routines of whoever asked for the
        // destruction does not cancel it.
        scheduler_.Start(nullptr, DestroyLater(this, obj, delay));
        return;
    }
    pendingDestroy_.emplace_back(obj);
}

void Scene::Destroy(Component* c) {
    if (c) pendingComponentDestroy_.push_back(c);
}

void Scene::EndBuild() {
    // Cleared first, because Wake does nothing while it is set.
    building_ = false;
    auto list = std::move(builtComponents_);
    builtComponents_.clear();
    std::vector<Ref<Component>> refs(list.begin(), list.end());
    for (auto& r : refs)
        if (Component* c = r.get(); c && !c->awoken_ && c->gameObject()->activeInHierarchy()) Wake(c);
    // Every component exists and is awake: start them all before the first frame.
    RunPendingStarts();
    FlushDestroys();
}

void Scene::OnAttached(Component* c) {
    if (building_) {
        builtComponents_.push_back(c);
        return;
    }
    if (c->gameObject()->activeInHierarchy()) Wake(c);
}

void Scene::Wake(Component* c) {
    if (building_ || c->awoken_) return;
    // Set before the call, so an Awake that leads back here does not run twice. Afterwards
    // enabled_ and activity are read again, since Awake may have changed them.
    c->awoken_ = true;
    c->Awake();
    if (c->enabled_ && c->gameObject()->activeInHierarchy()) DeliverEnable(c, true);
}

// A component switched off and on before its Start is queued twice; RunPendingStarts checks
// started_ and runs it once.
void Scene::QueueStart(Component* c) {
    if (!c->started_) pendingStart_.emplace_back(c);
}

// enabledCalled_ pairs the callbacks: OnDisable follows only a delivered OnEnable, and asking
// twice for the same state does nothing. It changes before the callback, so a nested call sees the
// new state.
void Scene::DeliverEnable(Component* c, bool enable) {
    if (enable) {
        if (c->enabledCalled_ || !c->enabled_) return;
        c->enabledCalled_ = true;
        c->OnEnable();
        QueueStart(c);
    } else {
        if (!c->enabledCalled_) return;
        c->enabledCalled_ = false;
        c->OnDisable();
        // A routine belongs to its component: it stops when the component goes away.
        scheduler_.StopAllOf(c);
    }
}

// An inactive object cuts off its whole subtree. Components not yet started are left out; their
// Start marks the tree changed, which brings them in.
void Scene::CollectComponents(const GameObject* obj, std::vector<Component*>& out) const {
    if (!obj->active_ || obj->destroyed_) return;
    for (auto& c : obj->components_)
        if (c->enabled_ && c->started_ && !(c->noUpdate_ && c->noLateUpdate_)) out.push_back(c.get());
    for (auto& child : obj->transform.children_) CollectComponents(child.get(), out);
}

void Scene::RunPendingStarts() {
    // Swapping the lists lets a Start queue others without disturbing this loop: if A's Start
    // creates B, B starts in the next frame. A component that is inactive by now is dropped, and
    // its next OnEnable queues it again.
    startBatch_.swap(pendingStart_);
    pendingStart_.clear();
    for (auto& r : startBatch_)
        if (Component* c = r.get(); c && !c->started_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            if (c->HasFrameHooks()) TreeChanged();
            c->Start();
        }
    startBatch_.clear();
}

void Scene::Frame() {
    RunPendingStarts();

    // The versions begin at 1 and 0, so the first frame builds the list. Starts ran just above, so
    // a component started there gets its first Update in this same frame.
    if (frameListVersion_ != treeVersion_) {
        frameList_.clear();
        for (auto& r : roots_) CollectComponents(r.get(), frameList_);
        frameListVersion_ = treeVersion_;
    }
    // Destruction is deferred to the end of the step, so the list stays valid while it runs.
    // Its length is taken first: a component added to it meanwhile waits for the next frame.
    const std::size_t n = frameList_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Component* c = frameList_[i]; !c->noUpdate_ && c->isActiveAndEnabled()) {
            c->Update();
            // The flag was clear before the call, so the call itself set it. The component stays
            // listed while it still has a LateUpdate.
            if (c->noUpdate_) HooksFound(c);
        }
    scheduler_.RunFrameWaiters();
    tweens_.Update();
    // LateUpdate comes after routines and tweens, so it sees what they moved this frame. A
    // component whose destruction is queued still gets this call if it is active.
    for (std::size_t i = 0; i < n; ++i)
        if (Component* c = frameList_[i]; !c->noLateUpdate_ && c->isActiveAndEnabled()) {
            c->LateUpdate();
            if (c->noLateUpdate_) HooksFound(c);
        }
    FlushDestroys();
}

// Runs no Start or Update: a component created by a timer wakes now but starts in the next Frame.
// The returned count covers timers, not tweens.
int Scene::RunDue() {
    const int n = scheduler_.RunDue(engine_->nowUs());
    tweens_.Update();
    FlushDestroys();
    return n;
}

std::int64_t Scene::NextEvent() const { return std::min(scheduler_.NextDue(), tweens_.NextEvent()); }

// Runs the callbacks and cuts ties but frees nothing; the caller drops the owning pointer
// afterwards. destroyed_ is set first, so a Destroy of this object from its own callbacks is
// ignored.
void Scene::Teardown(GameObject* obj) {
    obj->destroyed_ = true;
    // Its tweens and those of its components end at the next update.
    if (obj->tweenRefs_) tweens_.TargetDestroyed(obj);
    for (auto& c : obj->components_) {
        if (c->tweenRefs_) tweens_.TargetDestroyed(c.get());
        if (c->HasFrameHooks()) TreeChanged();
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
        if (c->awoken_) c->OnDestroy();
        scheduler_.StopAllOf(c.get());
    }
    // An index and a fresh size each time, because a child's callbacks may add to this list and
    // move its storage.
    for (std::size_t i = 0; i < obj->transform.children_.size(); ++i) Teardown(obj->transform.children_[i].get());
}

void Scene::DestroyNow(GameObject* obj) {
    Teardown(obj);
    auto& list = obj->transform.parent_ ? obj->transform.parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == obj; });
    if (it != list.end()) {
        GameObject::AddHooks(obj->transform.parent_ ? obj->transform.parent_->gameObject : nullptr, -obj->hooks_);
        list.erase(it);
        return;
    }
    auto t = std::find_if(templates_.begin(), templates_.end(), [&](auto& u) { return u.get() == obj; });
    if (t != templates_.end()) templates_.erase(t);
}

void Scene::FlushDestroys() {
    // Callbacks may queue further destructions, so it repeats until both lists are empty.
    while (!pendingComponentDestroy_.empty() || !pendingDestroy_.empty()) {
        // The lists trade places with spare ones, so their capacity is kept for the next frame.
        auto comps = std::exchange(pendingComponentDestroy_, std::move(spareComponentDestroy_));
        for (Component* c : comps) {
            GameObject* obj = c->gameObject();
            auto it = std::find_if(obj->components_.begin(), obj->components_.end(),
                                   [&](auto& u) { return u.get() == c; });
            if (it == obj->components_.end()) continue;
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            if (c->awoken_) c->OnDestroy();
            scheduler_.StopAllOf(c);
            if (c->HasFrameHooks()) {
                GameObject::AddHooks(obj, -1);
                TreeChanged();
            }
            if (c->tweenRefs_) tweens_.TargetDestroyed(c);
            obj->components_.erase(it);
        }
        comps.clear();
        spareComponentDestroy_ = std::move(comps);
        auto objs = std::exchange(pendingDestroy_, std::move(spareDestroy_));
        // An object queued twice, or one that went with its parent earlier in this batch, is
        // skipped here.
        for (auto& r : objs)
            if (GameObject* o = r.get(); o && !o->destroyed_) DestroyNow(o);
        objs.clear();
        spareDestroy_ = std::move(objs);
    }
}

GameObject* Scene::FindObject(std::string_view name) const {
    std::vector<const GameObject*> stack;
    // Pushed in reverse, so the first root is popped first. With children A and B, A's whole
    // subtree is searched before B.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        if (o->name == name) return const_cast<GameObject*>(o);
        auto& ch = o->transform.children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

}  // namespace platform
