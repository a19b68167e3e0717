#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Routine.h"
#include "platform/Tween.h"

class BoxCollider;
class Canvas;
class Camera;

// A scene owns every object and component in it and drives their lifecycle hooks.
//
// Order of the hooks, fixed and relied on by the game:
//   1. Begin(): Awake on every component built so far, sorted by ExecutionOrder(), then by
//      creation. OnEnable follows each Awake. Objects added later are woken when they are
//      placed in an active part of the scene (or when they become active).
//   2. Each Tick(dt):
//      a. Start on every woken, enabled component that has not started, in the same order;
//      b. FixedUpdate on started components, once per whole 0.02 s step of scaled time
//         accumulated (at most maxFixedStepsPerFrame steps);
//      c. Update on started components;
//      d. routines whose wait is over resume;
//      e. tweens advance;
//      f. objects marked for destruction are destroyed (OnDestroy first).
// Components added during a frame join the lists at the start of the next frame.
class Scene {
public:
    Scene(int buildIndex, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }

    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    // Finds an object by its path of names from a root, e.g. "Canvas/TopBar/ShopButton".
    GameObject* Find(const std::string& path) const;
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    void Begin();
    bool begun() const { return begun_; }
    void Tick(float unscaledDelta);
    // Tells every component that the app goes to the background or comes back.
    void ApplicationPause(bool paused);

    RoutineRunner& routines() { return routines_; }
    TweenRunner& tweens() { return tweens_; }
    const std::vector<BoxCollider*>& colliders() const { return colliders_; }
    // Every canvas in the scene (active or not), in creation order.
    const std::vector<Canvas*>& canvases() const { return canvases_; }
    Camera* mainCamera() const;

    int maxFixedStepsPerFrame = 8;

    // Engine side (GameObject uses these).
    void Register(Component* c);
    void Unregister(Component* c);
    void WakeTree(GameObject* g);
    void OnActiveChanged(GameObject* g, bool active);
    void QueueDestroy(GameObject* g);
    // A component with nothing to do until something wakes it leaves the update lists, and
    // comes back (in order, met this frame if the walk has not passed it yet).
    void Unlist(Component* c);
    void Relist(Component* c);
    // Its `enabled` flag was switched.
    void OnEnabledChanged(Component* c);
    std::unique_ptr<GameObject> DetachRoot(GameObject* g);
    GameObject* AdoptRoot(std::unique_ptr<GameObject> g);
    int RootIndex(const GameObject* g) const;

    // The running scene, for components that need the scene they live in without an object.
    static Scene* current() { return current_; }
    static void SetCurrent(Scene* s) { current_ = s; }

private:
    void MergeIncoming();
    std::vector<Component*> Merged() const;
    void WakeComponent(Component* c);
    void ProcessDestroyQueue();
    void StartPass();
    // Into the update lists, if it has those hooks, is switched on and not asleep.
    void List(Component* c);
    // Out of the update lists (without going to sleep).
    void Delist(Component* c);
    void Restart(Component* c);

    int buildIndex_;
    std::string name_;
    bool begun_ = false;
    bool tearingDown_ = false;
    bool removedSinceMerge_ = false;
    float fixedAccumulator_ = 0;
    uint64_t nextSequence_ = 1;
    std::vector<std::unique_ptr<GameObject>> roots_;
    // Components registered before this sequence number have been merged into the lists; those
    // after it wait in incoming_.
    uint64_t mergedBefore_ = 1;
    std::vector<Component*> incoming_;
    static constexpr size_t kKeptIncoming = 256;
    // Same order, only those not started yet / with their own Update / FixedUpdate. Those
    // switched off leave it (parked) until they are switched on.
    std::vector<Component*> unstarted_;
    // While the start pass runs: what stays for later, components switched on behind the pass
    // (kept for the next one) and ahead of it (met in order by this one).
    bool starting_ = false;
    Component* startCurrent_ = nullptr;
    std::vector<Component*> startKept_;
    std::vector<Component*> startLate_;
    size_t lateHead_ = 0;
    // Dormant components whose object became active again, merged into unstarted_ before the
    // next start pass. Keeps thousands of hidden windows and pooled objects out of every frame.
    std::vector<Component*> revived_;
    // Components with their own Update / FixedUpdate, switched on, awake, whose object is (or
    // was, until the walk meets it) active, in order. `at` is where the walk is (-1 outside it)
    // and `current` the component whose hook runs, so entries listed or removed during the walk
    // are met exactly when the full list would meet them.
    struct WalkList {
        std::vector<Component*> items;
        long at = -1;
        Component* current = nullptr;
    };
    WalkList updaters_;
    WalkList fixedUpdaters_;
    static void ListAt(WalkList& list, Component* c);
    template <void (Component::*Hook)()>
    static void Walk(WalkList& list, bool Component::*listed);
    static void UnlistAt(WalkList& list, Component* c);
    std::vector<Canvas*> canvases_;
    std::vector<BoxCollider*> colliders_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<std::unique_ptr<std::vector<Component*>>> activeScratch_;
    size_t activeDepth_ = 0;
    RoutineRunner routines_;
    TweenRunner tweens_;
    static inline Scene* current_ = nullptr;
};

// Starts a routine owned by a component (stops with it).
int StartRoutine(Component* owner, Routine routine);
void StopRoutines(Component* owner);
