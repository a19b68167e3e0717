/*
 * Implements the object tree, its transforms and the copying of templates. A parent owns its
 * children through unique_ptr and each child keeps a bare pointer back; world values aren't stored
 * but worked out by walking up the parents. Changes to the tree relink the object first, then
 * refresh the cached active flags, and only then tell the scene. Objects can be built without a
 * scene; their components are registered and woken once the tree is placed in one.
 */
#include "platform/GameObject.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UI.h"

// A full floor holds thousands of objects and components; keep them from growing unnoticed.
static_assert(sizeof(void*) != 8 || sizeof(Component) <= 40, "Component grew: its fields are packed on purpose");
static_assert(sizeof(void*) != 8 || sizeof(GameObject) <= 120, "GameObject grew: its fields are packed on purpose");

// ---- Transform ----

Transform* Transform::parent() const {
    // Transforms keep no links of their own: the hierarchy is the one of the game objects that
    // contain them.
    return gameObject()->parent_ ? &gameObject()->parent_->transform_ : nullptr;
}
int Transform::childCount() const { return static_cast<int>(gameObject()->children_.size()); }
Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &gameObject()->children_[index]->transform_;
}
Transform* Transform::Find(const std::string& path) const {
    GameObject* g = gameObject()->Find(path);
    return g ? &g->transform() : nullptr;
}

// A plain sum that isn't wrapped: 350 under a parent at 20 gives 370.
float Transform::worldRotationZ() const {
    float r = localEulerAngles.z;
    for (Transform* p = parent(); p; p = p->parent()) r += p->localEulerAngles.z;
    return r;
}

// Multiplies axis by axis and ignores rotation, so the skew from a rotated child under an unevenly
// scaled parent doesn't show in the result.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale;
    for (Transform* p = parent(); p; p = p->parent()) s = Vector3::Scale(s, p->localScale);
    return s;
}

// Scales, then rotates, then moves. With scale 2, rotation 90 and position (5, 0), the point (1,
// 0) becomes (2, 0), then (0, 2), then (5, 2).
static Vector3 ApplyLocal(const Transform& t, Vector3 p) {
    Vector3 s = Vector3::Scale(p, t.localScale);
    float rad = t.localEulerAngles.z * Mathf::Deg2Rad;
    if (rad != 0.f) {
        float c = std::cos(rad), sn = std::sin(rad);
        s = {s.x * c - s.y * sn, s.x * sn + s.y * c, s.z};
    }
    return s + t.localPosition;
}

// Undoes ApplyLocal in reverse order: (5, 2) goes back to (0, 2), (2, 0) and (1, 0) in the same
// example.
static Vector3 UnapplyLocal(const Transform& t, Vector3 p) {
    Vector3 s = p - t.localPosition;
    float rad = -t.localEulerAngles.z * Mathf::Deg2Rad;
    if (rad != 0.f) {
        float c = std::cos(rad), sn = std::sin(rad);
        s = {s.x * c - s.y * sn, s.x * sn + s.y * c, s.z};
    }
    // A zero scale can't be undone, so that axis gives 0 instead of infinity.
    auto inv = [](float v) { return v == 0.f ? 0.f : 1.f / v; };
    return {s.x * inv(t.localScale.x), s.y * inv(t.localScale.y), s.z * inv(t.localScale.z)};
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p = local;
    // Each round takes the point from one object's space into its parent's, so the walk must start
    // here and end at the root.
    for (const Transform* t = this; t; t = t->parent()) p = ApplyLocal(*t, p);
    return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // Root first, this object last; recursion keeps it free of allocations (walkers call it
    // every fixed step).
    const Transform* p = parent();
    return UnapplyLocal(*this, p ? p->InverseTransformPoint(world) : world);
}

// `localPosition` is already in the parent's space, so only the parent's transform is applied, not
// this object's own scale or rotation.
Vector3 Transform::position() const {
    Transform* p = parent();
    return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vector3 world) {
    Transform* p = parent();
    localPosition = p ? p->InverseTransformPoint(world) : world;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* self = gameObject();
    GameObject* target = newParent ? newParent->gameObject() : nullptr;
    if (target == self->parent_) return;
    for (GameObject* g = target; g; g = g->parent_)
        if (g == self) return;  // can't become a child of its own subtree

    // Measured before unlinking, because these values depend on the old parent.
    Vector3 worldPos = position();
    Vector3 worldScale = lossyScale();
    float worldRot = worldRotationZ();
    bool wasActive = self->activeInHierarchy();

    // Owns the object between the two lists; without it, erasing the old entry would delete
    // `self`.
    std::unique_ptr<GameObject> owned;
    Scene* scene = self->scene_;
    if (self->parent_) {
        auto& siblings = self->parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == self; });
        owned = std::move(*it);
        siblings.erase(it);
    } else if (scene) {
        owned = scene->DetachRoot(self);
    }
    // An object with neither parent nor scene is owned by someone else, so there is nothing to
    // move and it stays as it was.
    if (!owned) return;
    self->parent_ = target;
    if (target) {
        target->children_.push_back(std::move(owned));
        self->RefreshActive();
    } else if (scene) {
        scene->AdoptRoot(std::move(owned));
    }

    // Chooses local values that keep the world ones: world scale 6 under a parent scale of 2
    // becomes 3, and rotation 90 under 30 becomes 60. Under a zero parent scale the world scale is
    // taken as it is. Without this step the local values stay and the object shifts with its new
    // parent.
    if (worldPositionStays) {
        Transform* p = parent();
        Vector3 ps = p ? p->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b == 0.f ? a : a / b; };
        localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        localEulerAngles.z = worldRot - (p ? p->worldRotationZ() : 0.f);
        SetPosition(worldPos);
    }
    // Comes last, so the scene hears of an active change only when the links and the transform are
    // final.
    self->PropagateActive(wasActive);
}

// Searches the parent's list, so the cost grows with the number of siblings. Root objects ask the
// scene for their place.
int Transform::GetSiblingIndex() const {
    GameObject* self = gameObject();
    if (!self->parent_) return self->scene_ ? self->scene_->RootIndex(self) : 0;
    auto& s = self->parent_->children_;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == self) return static_cast<int>(i);
    return 0;
}

// `index` is the place in the finished list: moving A to 2 in A, B, C leaves B, C, then gives B,
// C, A. Out-of-range values are clamped, and root objects are left alone.
void Transform::SetSiblingIndex(int index) {
    GameObject* self = gameObject();
    if (!self->parent_) return;
    auto& s = self->parent_->children_;
    int cur = GetSiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(s.size()) - 1);
    auto owned = std::move(s[cur]);
    s.erase(s.begin() + cur);
    s.insert(s.begin() + index, std::move(owned));
}

void Transform::SetAsLastSibling() {
    if (gameObject()->parent_) SetSiblingIndex(static_cast<int>(gameObject()->parent_->children_.size()) - 1);
}

// ---- GameObject ----

GameObject::GameObject(std::string_view n) : name(n) {}

GameObject::~GameObject() {
    // Children first, then our components, so nothing sees a half-destroyed parent.
    children_.clear();
    // Done while the components still exist, as Unregister is handed their raw pointers. The
    // children removed above did the same in their own destructors.
    if (scene_)
        for (auto& c : components_) scene_->Unregister(c.get());
    components_.clear();
}

void GameObject::RefreshActive() {
    bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // the subtree below already agrees
    // Set before the loop, because each child reads its parent's flag to work out its own.
    activeInHierarchy_ = now;
    for (auto& c : children_) c->RefreshActive();
}

// Under an inactive parent only the object's own flag changes. The effective state stays the same,
// so the scene isn't told.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    RefreshActive();
    PropagateActive(was);
}

// `wasActive` must be read before the change. The scene gets one call for the top of the changed
// subtree, not one for each child.
void GameObject::PropagateActive(bool wasActive) {
    bool now = activeInHierarchy();
    if (now == wasActive || !scene_) return;
    scene_->OnActiveChanged(this, now);
}

GameObject* GameObject::CreateChild(const std::string& childName) {
    return AdoptChild(std::make_unique<GameObject>(childName));
}

// Links the child and settles its active flags before the scene registers and wakes it, so waking
// components find their parent and state in place. The returned pointer doesn't own the child, and
// `child` must not be null.
GameObject* GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
    GameObject* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    raw->RefreshActive();
    if (scene_) {
        raw->SetScene(scene_);
        scene_->WakeTree(raw);
    }
    return raw;
}

// Tries every sibling with a matching name: for "a/b", a first "a" without a "b" doesn't end the
// search if a second "a" has one.
GameObject* FindPath(std::span<const std::unique_ptr<GameObject>> level, std::string_view path) {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (auto& c : level) {
        if (c->name != head) continue;
        if (slash == std::string_view::npos) return c.get();
        const std::string_view rest = path.substr(slash + 1);
        if (rest.empty()) return c.get();  // "a/" is a itself
        if (GameObject* g = FindPath(c->children(), rest)) return g;
    }
    return nullptr;
}

// The search starts among the children, so this object's own name isn't part of `path`. An empty
// path means the object itself.
GameObject* GameObject::Find(const std::string& path) const {
    if (path.empty()) return const_cast<GameObject*>(this);
    return FindPath(children_, path);
}

// Starts with the root's name, so Find on that root needs the text after the first slash: "r/b"
// here is "b" there.
std::string GameObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name : name;
}

void GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The owner and the cleared flags are set before the scene sees the component, so it starts
    // afresh whatever flags it arrived with.
    raw->gameObject = this;
    raw->awoken_ = false;
    raw->started_ = false;
    // The first RectTransform attached stays the cached one; later ones don't replace it.
    if (!rectTransform_) rectTransform_ = ComponentAs<RectTransform>(raw);
    components_.push_back(std::move(component));
    if (scene_) {
        scene_->Register(raw);
        scene_->WakeTree(this);
    }
}

// `scene` must not be null. The early return keeps components from being registered twice with the
// same scene, since AttachComponent registers later additions itself.
void GameObject::SetScene(Scene* scene) {
    if (scene_ == scene) return;
    scene_ = scene;
    for (auto& c : components_) scene->Register(c.get());
    for (auto& ch : children_) ch->SetScene(scene);
}

// Only marks the object and queues it with its scene, so pointers to it stay good during the call.
// The flag keeps it from being queued twice.
void GameObject::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (scene_) scene_->QueueDestroy(this);
}

// ---- copying templates ----

static std::unique_ptr<GameObject> CloneTree(const GameObject& src, CloneMap& map,
                                             std::vector<Component*>& made) {
    // Copies an object, then its components, then its children, noting each original with its copy
    // in `map`. Pointers in `made` stay valid because only the ownership moves, not the
    // components.
    auto copy = std::make_unique<GameObject>(src.name);
    copy->transform().localPosition = src.transform().localPosition;
    copy->transform().localEulerAngles = src.transform().localEulerAngles;
    copy->transform().localScale = src.transform().localScale;
    if (!src.activeSelf()) copy->SetActive(false);
    map.Add(&src, copy.get());
    map.Add(&src.transform(), &copy->transform());
    for (auto& c : src.components()) {
        auto cc = c->CloneComponent();
        map.Add(c.get(), cc.get());
        made.push_back(cc.get());
        copy->AttachComponent(std::move(cc));  // no scene yet: registration happens on placement
    }
    for (auto& ch : src.children()) copy->AdoptChild(CloneTree(*ch, map, made));
    return copy;
}

// Works in two passes: references are remapped only after the whole tree is copied, since a
// component may point to an object copied later. Placement comes after that, so components wake
// with references into their own copy. Without a parent the copy becomes a root in the original's
// scene; with no scene either, it is dropped and null returned.
GameObject* Instantiate(const GameObject& original, GameObject* parent) {
    CloneMap map;
    std::vector<Component*> made;
    auto tree = CloneTree(original, map, made);
    for (Component* c : made) c->RemapReferences(map);

    Scene* scene = parent ? parent->scene() : original.scene();
    if (parent) return parent->AdoptChild(std::move(tree));
    if (!scene) {
        Debug::LogError("Instantiate without a scene: " + original.name);
        return nullptr;
    }
    return scene->AdoptRoot(std::move(tree));
}

GameObject* Instantiate(const GameObject& original, GameObject* parent, Vector3 localPosition) {
    GameObject* g = Instantiate(original, parent);
    // Set after placement, so code that runs while the copy is placed still sees the template's
    // position.
    if (g) g->transform().localPosition = localPosition;
    return g;
}

Component::~Component() = default;

// Does nothing until the component is attached to an object in a scene.
void Component::EnabledChanged() {
    if (gameObject && gameObject->scene()) gameObject->scene()->OnEnabledChanged(this);
}
