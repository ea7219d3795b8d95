#pragma once
// A scene: the object tree, its timeline (routines, delayed calls, tweens) and its frame step.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/scheduler.h"
#include "platform/tween.h"

namespace platform {

class Engine;

class Scene {
public:
    Scene(Engine* engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return *engine_; }
    Scheduler& scheduler() { return scheduler_; }
    TweenManager& tweens() { return tweens_; }

    // Creates an object under `parent` (nullptr: a root of the scene).
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // An object kept outside the tree (inactive, never woken): a template for Instantiate.
    GameObject* CreateTemplate(std::string name);
    // Copies `original` with its children and components under `parent`. keepLocal keeps the
    // local placement (otherwise the world placement of the original is kept). The copy wakes
    // at once when it is active.
    GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool keepLocal = true);
    // Destroys the object after `delay` seconds of game time (0: at the end of this step).
    void Destroy(GameObject* obj, double delay = 0);
    void Destroy(Component* c);

    // While building, components do not wake; EndBuild wakes every component in creation order
    // and starts them all, so all are created before any starts.
    void BeginBuild() { building_ = true; }
    void EndBuild();
    bool building() const { return building_; }

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // First object named `name` anywhere in the tree (depth first, inactive ones included).
    GameObject* FindObject(std::string_view name) const;

    // One frame: pending Starts, Update, frame waiters, tweens, LateUpdate, destroys.
    void Frame();
    // Timers due at or before now (the engine sets the clock) and the tween events at now.
    int RunDue();
    std::int64_t NextEvent() const;

    // Internal, called by GameObject/Component.
    void OnAttached(Component* c);
    void Wake(Component* c);
    void QueueStart(Component* c);
    void DeliverEnable(Component* c, bool enable);
    void FlushDestroys();
    // Something that decides which components a frame calls has changed: an object's
    // activity, the tree, a component list, an enabled flag, a Start run.
    void TreeChanged() { ++treeVersion_; }
    // A component turned out to keep a default frame hook (its class is not a Behaviour).
    void HooksFound(Component* c) {
        if (c->HasFrameHooks()) return;
        GameObject::AddHooks(c->gameObject(), -1);
        TreeChanged();
    }

private:
    void RunPendingStarts();
    void CollectComponents(const GameObject* obj, std::vector<Component*>& out) const;
    void DestroyNow(GameObject* obj);
    void Teardown(GameObject* obj);
    std::unique_ptr<GameObject> CloneTree(const GameObject* src, Transform* parent,
                                          std::vector<Component*>& made);

    Engine* engine_;
    std::string name_;
    Scheduler scheduler_;
    TweenManager tweens_;
    bool building_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<std::unique_ptr<GameObject>> templates_;
    std::vector<Component*> builtComponents_;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> startBatch_;
    std::vector<Ref<GameObject>> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<Ref<GameObject>> spareDestroy_;           // emptied lists, kept for their capacity
    std::vector<Component*> spareComponentDestroy_;
    std::vector<Component*> spareMade_;                   // Instantiate's list of new components
    // The components that have an Update or LateUpdate of their own, in tree order; rebuilt
    // only when the tree has changed since.
    std::vector<Component*> frameList_;
    std::uint64_t treeVersion_ = 1, frameListVersion_ = 0;
    bool tearingDown_ = false;
};

}  // namespace platform
