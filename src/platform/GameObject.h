#pragma once
#include <functional>
#include <memory>
#include <string>
#include <span>
#include <string_view>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "platform/ObjectName.h"
#include "platform/SmallList.h"

class GameObject;
class Component;
class Scene;
class RectTransform;

// Maps objects and components of a template to their copies while a template is copied, so that
// references inside the copied tree point into the copy.
class CloneMap {
public:
    void Add(const void* from, void* to) { map_[from] = to; }
    template <class T>
    T* Get(T* p) const {
        auto it = map_.find(p);
        return it == map_.end() ? p : static_cast<T*>(it->second);
    }
    template <class T>
    void Remap(T*& p) const { p = Get(p); }

private:
    std::unordered_map<const void*, void*> map_;
};

// Position, rotation and scale of a scene object relative to its parent. Rotation is Euler
// degrees; the 2D world composes only the z rotation.
class Transform {
public:
    Transform() = default;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Vector3 localPosition{};
    Vector3 localEulerAngles{};
    Vector3 localScale{1, 1, 1};

    // A transform is always its object's member, so the object is found from its address.
    GameObject* gameObject() const;
    Transform* parent() const;
    int childCount() const;
    Transform* GetChild(int index) const;
    // Finds a descendant by a path of names separated by '/'.
    Transform* Find(const std::string& path) const;

    Vector3 position() const;  // world
    void SetPosition(Vector3 world);
    Vector3 lossyScale() const;
    float worldRotationZ() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    // Moves this object under `parent` (null = scene root). With worldPositionStays the world
    // position, rotation and scale are kept by adjusting the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    void SetAsLastSibling();
    void SetSiblingIndex(int index);
    int GetSiblingIndex() const;
};

namespace detail {
// Component look-ups run every frame; dynamic_cast (a walk of the class graph, often ending in
// type-name compares) was a fifth of the game's time. The answer only depends on the component's
// concrete class, so it is worked out once per (class, wanted type) and kept here: the pointer
// offset to the wanted base, or "no".
template <class T>
struct ComponentCast {
    static constexpr ptrdiff_t kNo = PTRDIFF_MIN;
    struct Entry {
        const std::type_info* type = nullptr;
        ptrdiff_t offset = 0;
    };
    static constexpr size_t kSlots = 64;  // more concrete classes than this: plain dynamic_cast
    static inline Entry entries[kSlots];

    template <class C>
    static T* Cast(C* c) {
        if constexpr (std::is_base_of_v<T, C>) {
            return c;  // an upcast needs no look-up
        } else {
            const std::type_info* type = &typeid(*c);
            if (type == &typeid(T)) return static_cast<T*>(c);
            size_t slot = (reinterpret_cast<uintptr_t>(type) >> 4) % kSlots;
            for (size_t probe = 0; probe < kSlots; ++probe, slot = (slot + 1) % kSlots) {
                Entry& e = entries[slot];
                if (e.type == type)
                    return e.offset == kNo ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + e.offset);
                if (!e.type) {
                    T* t = dynamic_cast<T*>(c);
                    e.offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNo;
                    e.type = type;
                    return t;
                }
            }
            return dynamic_cast<T*>(c);
        }
    }
};
}  // namespace detail

// Converts a component to T (or a base of it) the way dynamic_cast does, but cheaply.
template <class T, class C>
T* ComponentAs(C* c) {
    return c ? detail::ComponentCast<T>::Cast(c) : nullptr;
}

class GameObject {
public:
    explicit GameObject(std::string_view name = "GameObject");
    // A copy of a template object shares the template's name entry.
    explicit GameObject(const ObjectName& name) : name(name) {}
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    ObjectName name;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    // Kept up to date on every SetActive and re-parenting, so hot paths can ask it every frame.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    GameObject* parent() const { return parent_; }
    using Children = SmallList<std::unique_ptr<GameObject>>;
    using Components = SmallList<std::unique_ptr<Component>, 2>;
    const Children& children() const { return children_; }
    // Creates a new child object.
    GameObject* CreateChild(const std::string& name);
    // Takes ownership of a detached object as the last child.
    GameObject* AdoptChild(std::unique_ptr<GameObject> child);
    // Finds a descendant by a path of names separated by '/'.
    GameObject* Find(const std::string& path) const;
    std::string Path() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        if constexpr (std::is_same_v<T, RectTransform>) return rectTransform_;  // the layout asks all the time
        for (auto& c : components_)
            if (auto* t = detail::ComponentCast<T>::Cast(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_) {
            if (!includeInactive && !ch->activeSelf()) continue;
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
        for (auto& c : components_)
            if (auto* t = detail::ComponentCast<T>::Cast(c.get())) out.push_back(t);
        for (auto& ch : children_)
            if (includeInactive || ch->activeSelf()) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent_)
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    const Components& components() const { return components_; }

    void AttachComponent(std::unique_ptr<Component> component);

    // Marks this object (and its subtree) for destruction at the end of the frame.
    void Destroy();
    bool destroyed() const { return destroyed_; }

private:
    friend class Transform;
    friend class Scene;
    friend GameObject* Instantiate(const GameObject&, GameObject*);
    void SetScene(Scene* scene);
    void PropagateActive(bool wasActive);
    // Recomputes activeInHierarchy for this object and its subtree from the parent's.
    void RefreshActive();

    // Thousands of objects make up a full floor: the fields are ordered to leave no gaps.
    Transform transform_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    Children children_;
    Components components_;  // most objects have one or two: kept inside the object
    RectTransform* rectTransform_ = nullptr;  // the first one attached
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline GameObject* Transform::gameObject() const {
    return reinterpret_cast<GameObject*>(const_cast<char*>(reinterpret_cast<const char*>(this)) - offsetof(GameObject, transform_));
}
#pragma GCC diagnostic pop

// The object at `path` (names separated by '/') below one of the objects of `level`: the first
// that matches, going on to the next of the same name when the rest of the path is not below
// one. Looks by name only, without copying the path (bots and scripts look things up by path).
GameObject* FindPath(std::span<const std::unique_ptr<GameObject>> level, std::string_view path);

// Copies a template object with all its children and components under `parent` (null = scene
// root of the template's scene). References between objects and components inside the copied
// tree are redirected to the copies.
GameObject* Instantiate(const GameObject& original, GameObject* parent);
GameObject* Instantiate(const GameObject& original, GameObject* parent, Vector3 localPosition);

// Base of everything attached to a scene object. Lifecycle hooks are called by the scene:
// Awake once when the object is first active, Start before the first Update, Update every
// frame, FixedUpdate every physics step, while the component is enabled and its object active.
class Component {
public:
    // Reads as a bool. Switching it also takes the component out of the scene's update and start
    // lists (or back in, in order), so a switched-off component costs a frame nothing. The flag
    // inside a component finds its component from its own address, so it holds just a byte.
    class EnabledFlag {
    public:
        operator bool() const { return on_; }
        EnabledFlag& operator=(bool on);
        EnabledFlag& operator=(const EnabledFlag& o) { return *this = o.on_; }
        // A copy is a plain value, tied to no component.
        EnabledFlag(const EnabledFlag& o) : on_(o.on_), loose_(true) {}

    private:
        friend class Component;
        explicit EnabledFlag(bool on) : on_(on) {}
        bool on_;
        bool loose_ = false;
    };

    Component() = default;
    // A copy is a new component with the same settings; the scene gives it its own bookkeeping.
    Component(const Component& o)
        : gameObject(o.gameObject),
          sequence_(o.sequence_),
          enabled(o.enabled.on_),
          awoken_(o.awoken_),
          started_(o.started_),
          dormant_(o.dormant_),
          hasUpdate_(o.hasUpdate_),
          hasFixedUpdate_(o.hasFixedUpdate_),
          hasStart_(o.hasStart_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();
    GameObject* gameObject = nullptr;

    // Lifecycle bookkeeping, owned by the scene. The flags sit together after the sequence so
    // the base stays small and a derived class's first fields fill the rest of its last word
    // (thousands of components live on a full floor).
    uint64_t sequence_ = 0;
    EnabledFlag enabled{true};
    bool awoken_ = false;
    bool started_ = false;
    // Not started and left out of the scene's start list while its object is inactive; the
    // scene puts it back when the object becomes active.
    bool dormant_ = false;
    // Whether the class has its own Update / FixedUpdate; the scene calls only those that do.
    bool hasUpdate_ = true;
    bool hasFixedUpdate_ = true;
    // Without Start, Update or FixedUpdate the scene never needs to start it (sprites, images,
    // colliders ...), so it stays out of the start list.
    bool hasStart_ = true;
    // In the scene's Update / FixedUpdate list. Components of inactive objects leave the lists
    // when the scene meets them and come back when their object is active again.
    bool listedUpdate_ = false;
    bool listedFixed_ = false;
    // Switched off before it started: out of the start list until it is switched on.
    bool parked_ = false;
    // Asked to be left out of the update lists until it wakes (a finished animator).
    bool sleeping_ = false;

    Transform& transform() const { return gameObject->transform(); }
    bool isActiveAndEnabled() const { return enabled && gameObject && gameObject->activeInHierarchy(); }

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The app goes to the background (true; it may be ended there without warning) or comes back.
    virtual void OnApplicationPause(bool /*paused*/) {}
    // Lower values get their hooks called first; equal values keep creation order.
    virtual int ExecutionOrder() const { return 0; }

    virtual std::unique_ptr<Component> CloneComponent() const = 0;
    // After a copy, redirect references that pointed into the template tree.
    virtual void RemapReferences(const CloneMap&) {}

private:
    void EnabledChanged();
};

// The flag is a member of exactly one component at a fixed place, so its component is found
// from its address (offsetof on a class with virtual functions is supported by the compilers
// this game is built with; there are no virtual bases).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline Component::EnabledFlag& Component::EnabledFlag::operator=(bool on) {
    if (on != on_) {
        on_ = on;
        if (!loose_)
            reinterpret_cast<Component*>(reinterpret_cast<char*>(this) - offsetof(Component, enabled))->EnabledChanged();
    }
    return *this;
}
#pragma GCC diagnostic pop

// Gives a component its copy operation: `class Foo : public Behaviour<Foo> { ... };`
template <class Derived, class Base = Component>
class Behaviour : public Base {
public:
    Behaviour() { MarkHooks(); }
    Behaviour(const Behaviour& o) : Base(o) { MarkHooks(); }

    std::unique_ptr<Component> CloneComponent() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

private:
    // A hook declared only by Component has the type "member of Component"; any class that
    // declares its own has another type.
    void MarkHooks() {
        this->hasUpdate_ = !std::is_same_v<decltype(&Derived::Update), void (Component::*)()>;
        this->hasFixedUpdate_ = !std::is_same_v<decltype(&Derived::FixedUpdate), void (Component::*)()>;
        this->hasStart_ = !std::is_same_v<decltype(&Derived::Start), void (Component::*)()>;
    }
};
