#pragma once
// The object tree: game objects with a transform and components.
//
// Lifecycle contract (kept by Scene):
//  - Awake runs once, when the object is first active in the hierarchy; during a scene build it
//    is deferred until the whole scene exists, so every component is created before any wakes.
//  - OnEnable/OnDisable follow the component's enabled flag and its object's activity.
//  - Start runs once, before the component's first Update (all Starts of a scene build run
//    before its first frame).
//  - Destroy is deferred: the object leaves the tree at the end of the current step, children
//    first get OnDisable and OnDestroy. Weak references (Ref) go empty then.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/block_pool.h"
#include "platform/math.h"

namespace platform {

class Scene;
class TweenManager;
class GameObject;
class Component;
template <class T>
class Behaviour;

// Base of everything that can be destroyed while others still point at it.
// Objects, their components and their life tokens come from the block pool: a coin that is
// spawned as another goes takes the memory that one left.
class Object {
public:
    Object() : alive_(NewLifeToken()) {}
    // A copy is a new object: it gets its own life token.
    Object(const Object&) : alive_(NewLifeToken()) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;
    std::weak_ptr<char> LifeToken() const { return alive_; }

    static void* operator new(std::size_t size) { return PoolAllocate(size); }
    // (The destructor is virtual: `size` is the size of the object's own class.)
    static void operator delete(void* p, std::size_t size) noexcept { PoolFree(p, size); }

private:
    friend class TweenManager;
    friend class Scene;
    friend class Scheduler;
    static std::shared_ptr<char> NewLifeToken() { return std::allocate_shared<char>(PoolAllocator<char>{}, 0); }
    std::shared_ptr<char> alive_;
    // Live tweens that act on this object: when it is destroyed, its scene tells them.
    mutable std::uint32_t tweenRefs_ = 0;
    // Routines and invokes that this object owns: none to stop when it is destroyed (most
    // objects) is known at once.
    mutable std::uint32_t scheduledRefs_ = 0;
};

// A weak pointer to an Object: empty once the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p) {  // NOLINT: implicit from a pointer, like a pointer
        if (p) token_ = p->LifeToken();
    }
    T* get() const { return (p_ && !token_.expired()) ? p_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }

private:
    T* p_ = nullptr;
    std::weak_ptr<char> token_;
};

// Argument of an operation called by name.
using MessageArg = std::variant<std::monostate, bool, int, float, std::string>;

class Transform {
public:
    explicit Transform(GameObject* owner) : gameObject(owner) {}
    GameObject* const gameObject;

    Vec3 localPosition{};
    Vec3 localEulerAngles{};
    Vec3 localScale = Vec3::One();

    Transform* parent() const { return parent_; }
    // Moves this object under newParent (nullptr: a scene root). With worldPositionStays the
    // world position is kept, otherwise the local values are.
    void SetParent(Transform* newParent, bool worldPositionStays = true);

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;  // nullptr when out of range
    // Direct child by name, or a path of names separated by '/'; nullptr when absent.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();

    // The object's placement in the world (kept from the last call while neither its local
    // values nor anything above it changed, so asking again costs a few comparisons).
    Matrix localToWorld() const { return World(); }
    Vec3 position() const;  // world position
    void SetPosition(Vec3 world);
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const;  // sum of the Z turns up the tree (2D); x and y as local
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformPoint(Vec3 local) const { return World().Apply(local); }

    // Path of names from the scene root, "A/B/C" (for dumps and logs).
    std::string Path() const;

private:
    friend class GameObject;
    friend class Scene;
    // The world matrix and its inverse as last computed, with what they were computed from:
    // the local values bit for bit, the parent, and the stamp of the parent's own matrix.
    struct WorldCache {
        Vec3 position, euler, scale;
        const Transform* parent = nullptr;
        std::uint64_t parentStamp = 0;
        std::uint64_t stamp = 0;  // 0: nothing computed yet
        bool hasInverse = false;
        Matrix world, inverse;
    };
    const Matrix& World() const;
    const Matrix& WorldInverse() const;
    Transform* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    mutable WorldCache cache_;
};

class GameObject final : public Object {
public:
    GameObject(Scene* scene, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    Transform transform{this};

    Scene* scene() const { return scene_; }
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool value);
    bool IsDestroyed() const { return destroyed_; }

    // Adds a component. During a scene build it wakes when the build ends, otherwise at once
    // (when the object is active).
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const;
    // First component of type T on this object or below it, depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;
    const ComponentList& components() const { return components_; }

    // Calls the operation `name` on every component of this object that answers it; a message
    // without a receiver is ignored. Returns whether any component answered.
    bool SendMessage(std::string_view name, const MessageArg& arg = {});

private:
    friend class Scene;
    friend class Transform;
    void Attach(std::unique_ptr<Component> c);
    void PropagateActive(bool nowActive, bool changedHere);

    Scene* scene_;
    bool active_ = true;
    bool destroyed_ = false;
    bool isTemplate_ = false;  // root of a template kept outside the tree
    // Components with frame hooks in this object and below it: changes to a subtree without
    // any leave the frame loop's list as it is.
    int hooks_ = 0;
    // Adds d to the hook count of `o` and of every object above it.
    static void AddHooks(GameObject* o, int d);
    ComponentList components_;
};

class Component : public Object {
public:
    Component() = default;
    // Copies (made by Instantiate) take the fields but none of the runtime state.
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const { return &gameObject_->transform; }
    Scene* scene() const { return gameObject_->scene(); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled and on an active object.
    bool isActiveAndEnabled() const;

    // Lifecycle hooks, in the order of the contract above.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The frame loop skips a component whose class has no Update or LateUpdate of its own:
    // these defaults note that they were reached.
    virtual void Update() { noUpdate_ = true; }
    virtual void LateUpdate() { noLateUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Operations callable by name: return true when `name` is one this component answers.
    virtual bool OnMessage(std::string_view name, const MessageArg& arg) {
        (void)name;
        (void)arg;
        return false;
    }

    // A fresh copy of this component's fields, for Instantiate.
    virtual std::unique_ptr<Component> Clone() const = 0;
    // Names the component's exact class (Behaviour<T> gives each T its own); GetComponent
    // compares it before it asks the type system.
    virtual const void* ClassKey() const noexcept { return nullptr; }

    // Delayed and repeated calls of an operation by name (dropped when the component dies).
    void Invoke(std::string name, double delay);
    void InvokeRepeating(std::string name, double delay, double rate);
    void CancelInvoke();                       // every pending call of this component
    void CancelInvoke(std::string_view name);  // the pending calls of one operation
    bool IsInvoking(std::string_view name) const;

private:
    friend class GameObject;
    friend class Scene;
    template <class>
    friend class Behaviour;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
    bool noUpdate_ = false, noLateUpdate_ = false;  // the class keeps the default hook
    bool HasFrameHooks() const { return !(noUpdate_ && noLateUpdate_); }
};

namespace detail {
// T is a Behaviour of its own (not a class derived from one): it has its own class key.
template <class T>
concept OwnBehaviour = requires { typename T::BehaviourOf; } && std::is_same_v<typename T::BehaviourOf, T>;

// Whether T keeps Component's own Update / LateUpdate (it declares none of its own). When the
// member cannot be named from here, T is taken to have its own, and the frame loop finds out.
template <class T, class = void>
struct KeepsDefaultUpdate : std::false_type {};
template <class T>
struct KeepsDefaultUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::Update), void (Component::*)()>>>
    : std::true_type {};
template <class T, class = void>
struct KeepsDefaultLateUpdate : std::false_type {};
template <class T>
struct KeepsDefaultLateUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>>>
    : std::true_type {};
}  // namespace detail

// Base for concrete components: supplies Clone through the copy constructor.
template <class T>
class Behaviour : public Component {
public:
    using BehaviourOf = T;
    Behaviour() { NoteHooks(); }
    Behaviour(const Behaviour& o) : Component(o) { NoteHooks(); }
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
    const void* ClassKey() const noexcept override { return ClassKeyOf(); }
    static const void* ClassKeyOf() noexcept {
        static const char key = 0;
        return &key;
    }

private:
    // A class without frame hooks of its own never joins the frame loop.
    void NoteHooks() {
        noUpdate_ = detail::KeepsDefaultUpdate<T>::value;
        noLateUpdate_ = detail::KeepsDefaultLateUpdate<T>::value;
    }
};

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_) {
        Component* p = c.get();
        if constexpr (detail::OwnBehaviour<T>) {
            // Every class derived from T has T's key (only Behaviour<T> gives one out), and
            // no other class has it.
            if (p->ClassKey() == Behaviour<T>::ClassKeyOf()) return static_cast<T*>(p);
        } else if (auto* t = dynamic_cast<T*>(p)) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : transform.children_)
        if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& child : transform.children_) child->GetComponentsInChildren<T>(out, includeInactive);
}

}  // namespace platform
