#include "platform/Scene.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/PlayerPrefs.h"
#include "platform/Time.h"
#include "platform/UI.h"

Scene::Scene(int buildIndex, std::string name) : buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() {
    tearingDown_ = true;
    routines_.Clear();
    tweens_.Clear();
    for (Component* c : Merged()) c->OnDestroy();
    for (Component* c : incoming_)
        if (c) c->OnDestroy();
    // Destroying the objects destroys the controllers, whose destructors clear `instance`.
    roots_.clear();
    if (current_ == this) current_ = nullptr;
    // A scene sealed as stale has gone with everything in it; the next one saves again.
    PlayerPrefs::Unseal();
}

void Scene::ApplicationPause(bool paused) {
    // A copy: a hook may add or remove components.
    for (Component* c : Merged())
        if (c->gameObject && c->gameObject->activeInHierarchy()) c->OnApplicationPause(paused);
}

GameObject* Scene::CreateObject(const std::string& name, GameObject* parent) {
    if (parent) return parent->CreateChild(name);
    return AdoptRoot(std::make_unique<GameObject>(name));
}

GameObject* Scene::Find(const std::string& path) const { return FindPath(roots_, path); }

Camera* Scene::mainCamera() const {
    return Camera::main;
}

// A total order (sequence numbers are unique), so a plain sort gives what a stable one would,
// without the stable sort's heap buffer each time a customer is shown again.
static bool Before(const Component* a, const Component* b) {
    int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
    if (oa != ob) return oa < ob;
    return a->sequence_ < b->sequence_;
}

void Scene::Register(Component* c) {
    c->sequence_ = nextSequence_++;
    c->listedUpdate_ = c->listedFixed_ = false;  // a copy of a listed component is not listed yet
    c->parked_ = c->sleeping_ = false;
    incoming_.push_back(c);
    if (auto* bc = ComponentAs<BoxCollider>(c)) colliders_.push_back(bc);
    if (auto* cv = ComponentAs<Canvas>(c)) canvases_.push_back(cv);
}

void Scene::Unregister(Component* c) {
    if (tearingDown_) return;
    routines_.StopAll(c);
    removedSinceMerge_ = true;
    for (auto* list : {&incoming_, &unstarted_, &revived_, &startKept_, &startLate_})
        for (auto& p : *list)
            if (p == c) p = nullptr;
    if (startCurrent_ == c) startCurrent_ = nullptr;
    if (c->listedUpdate_) UnlistAt(updaters_, c);
    if (c->listedFixed_) UnlistAt(fixedUpdaters_, c);
    if (updaters_.current == c) updaters_.current = nullptr;
    if (fixedUpdaters_.current == c) fixedUpdaters_.current = nullptr;
    if (auto* bc = ComponentAs<BoxCollider>(c))
        colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), bc), colliders_.end());
    if (auto* cv = ComponentAs<Canvas>(c))
        canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), cv), canvases_.end());
}

// Merges sorted `fresh` into sorted `list`, dropping removed entries. In place from the back, so
// no second buffer of the list's size is kept (the full list holds every component of the scene).
// Of equal entries the list's comes first, as std::merge does.
static void MergeSorted(std::vector<Component*>& list, const std::vector<Component*>& fresh) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    if (fresh.empty()) return;
    size_t i = list.size(), j = fresh.size(), k = i + j;
    if (k > list.capacity()) list.reserve(k + k / 4);  // room for the objects shown later, not double
    list.resize(k);
    while (j > 0) {
        if (i > 0 && Before(fresh[j - 1], list[i - 1])) list[--k] = list[--i];
        else list[--k] = fresh[--j];
    }
}

// Every component of the tree registered before the last merge, in hook order. Built when asked
// (the scene begins, pauses, ends) rather than kept: a full floor has thousands of components.
std::vector<Component*> Scene::Merged() const {
    std::vector<Component*> list;
    for (auto& r : roots_) r->GetComponentsInChildren<Component>(list, true);
    std::erase_if(list, [&](const Component* c) { return c->sequence_ >= mergedBefore_; });
    std::sort(list.begin(), list.end(), Before);
    return list;
}

void Scene::MergeIncoming() {
    if (incoming_.empty() && !removedSinceMerge_) return;
    removedSinceMerge_ = false;
    std::vector<Component*> fresh;
    fresh.swap(incoming_);
    fresh.erase(std::remove(fresh.begin(), fresh.end(), nullptr), fresh.end());
    std::sort(fresh.begin(), fresh.end(), Before);
    mergedBefore_ = nextSequence_;
    std::vector<Component*> some;
    for (Component* c : fresh)
        if (c->hasStart_ || c->hasUpdate_ || c->hasFixedUpdate_) some.push_back(c);
    MergeSorted(unstarted_, some);
    some.clear();
    for (Component* c : fresh)
        if (c->hasUpdate_ && c->enabled && !c->listedUpdate_) some.push_back(c), c->listedUpdate_ = true;
    MergeSorted(updaters_.items, some);
    some.clear();
    for (Component* c : fresh)
        if (c->hasFixedUpdate_ && c->enabled && !c->listedFixed_) some.push_back(c), c->listedFixed_ = true;
    MergeSorted(fixedUpdaters_.items, some);
    fresh.clear();
    // Keep the buffer for the next objects, unless it is the one that held a whole scene's worth.
    if (fresh.capacity() <= kKeptIncoming) incoming_.swap(fresh);
}

void Scene::ListAt(WalkList& l, Component* c) {
    auto it = std::lower_bound(l.items.begin(), l.items.end(), c, Before);
    long pos = it - l.items.begin();
    l.items.insert(it, c);
    // Behind the walk (the running component itself included, even after it left the list):
    // the full list would not meet it again this walk.
    if (l.at >= 0 && (pos <= l.at || (l.current && (c == l.current || Before(c, l.current))))) ++l.at;
}

void Scene::UnlistAt(WalkList& l, Component* c) {
    auto& list = l.items;
    auto it = std::lower_bound(list.begin(), list.end(), c, Before);
    if (it == list.end() || *it != c) it = std::find(list.begin(), list.end(), c);
    if (it == list.end()) return;
    long pos = it - list.begin();
    list.erase(it);
    if (pos <= l.at) --l.at;
}

// Calls the hook on each started, enabled component of the list in order; those whose object is
// no longer active leave the list (and their flag goes down) as the walk meets them.
template <void (Component::*Hook)()>
void Scene::Walk(WalkList& l, bool Component::*listed) {
    auto& list = l.items;
    // The position lives in a register between hooks; a hook sees it in `l` (and may move it).
    long at = 0;
    for (long n = static_cast<long>(list.size()); at < n; ++at) {
        Component* c = list[static_cast<size_t>(at)];
        if (!c->gameObject || !c->gameObject->activeInHierarchy()) {
            c->*listed = false;
            list.erase(list.begin() + at--);
            --n;
            continue;
        }
        if (c->started_ && c->enabled) {
            l.at = at;
            l.current = c;
            (c->*Hook)();
            at = l.at;
            n = static_cast<long>(list.size());
        }
    }
    l.at = -1;
    l.current = nullptr;
}

void Scene::Unlist(Component* c) {
    c->sleeping_ = true;
    Delist(c);
}

void Scene::Delist(Component* c) {
    if (c->listedUpdate_) c->listedUpdate_ = false, UnlistAt(updaters_, c);
    if (c->listedFixed_) c->listedFixed_ = false, UnlistAt(fixedUpdaters_, c);
}

// Back into the lists it left while it slept.
void Scene::Relist(Component* c) {
    c->sleeping_ = false;
    List(c);
}

void Scene::List(Component* c) {
    if (!c->enabled || c->sleeping_) return;
    if (c->hasUpdate_ && !c->listedUpdate_) {
        c->listedUpdate_ = true;
        ListAt(updaters_, c);
    }
    if (c->hasFixedUpdate_ && !c->listedFixed_) {
        c->listedFixed_ = true;
        ListAt(fixedUpdaters_, c);
    }
}

void Scene::OnEnabledChanged(Component* c) {
    if (!c->enabled) {
        Delist(c);
        return;
    }
    if (c->gameObject && c->gameObject->activeInHierarchy()) List(c);
    if (c->parked_) Restart(c);
}

// A parked component switched on goes back to the start list where the full list would hold it.
void Scene::Restart(Component* c) {
    c->parked_ = false;
    if (!starting_) {
        revived_.push_back(c);  // merged in order before the next start pass
        return;
    }
    auto sorted = [&](std::vector<Component*>& list, size_t from) {
        std::erase(list, nullptr);
        from = std::min(from, list.size());
        list.insert(std::lower_bound(list.begin() + static_cast<long>(from), list.end(), c, Before), c);
    };
    if (startCurrent_ && (c == startCurrent_ || Before(c, startCurrent_))) {
        sorted(startKept_, 0);  // the pass has gone past its place: it starts in the next one
    } else {
        startLate_.erase(startLate_.begin(), startLate_.begin() + static_cast<long>(lateHead_));
        lateHead_ = 0;
        sorted(startLate_, 0);
    }
}

void Scene::WakeComponent(Component* c) {
    if (c->awoken_ || !c->gameObject->activeInHierarchy()) return;
    c->awoken_ = true;
    c->Awake();
    if (c->enabled && c->gameObject && c->gameObject->activeInHierarchy()) c->OnEnable();
}

void Scene::WakeTree(GameObject* g) {
    if (!begun_ || !g->activeInHierarchy()) return;
    std::vector<Component*> list;
    g->GetComponentsInChildren<Component>(list, false);
    std::stable_sort(list.begin(), list.end(), Before);
    for (Component* c : list) {
        if (c->dormant_ && !c->started_) {
            c->dormant_ = false;
            revived_.push_back(c);
        }
        List(c);
        WakeComponent(c);
    }
}

void Scene::OnActiveChanged(GameObject* g, bool active) {
    if (!begun_) return;
    // Objects are shown and hidden all the time during play (customers, bubbles, coins): the
    // lists are kept per nesting depth (a handler may show or hide more) so this allocates only
    // while warming up.
    if (activeDepth_ >= activeScratch_.size()) activeScratch_.push_back(std::make_unique<std::vector<Component*>>());
    std::vector<Component*>& list = *activeScratch_[activeDepth_++];
    list.clear();
    g->GetComponentsInChildren<Component>(list, false);
    if (list.size() > 64) {
        std::stable_sort(list.begin(), list.end(), Before);
    } else {
        for (size_t i = 1; i < list.size(); ++i)
            for (size_t j = i; j > 0 && Before(list[j], list[j - 1]); --j) std::swap(list[j], list[j - 1]);
    }
    for (Component* c : list) {
        if (active && c->dormant_ && !c->started_) {
            c->dormant_ = false;
            revived_.push_back(c);
        }
        if (active) List(c);
        if (!c->awoken_) {
            if (active) WakeComponent(c);
            continue;
        }
        if (!c->enabled) continue;
        if (active) c->OnEnable();
        else c->OnDisable();
    }
    --activeDepth_;
}

void Scene::Begin() {
    if (begun_) return;
    begun_ = true;
    current_ = this;
    MergeIncoming();
    for (Component* c : Merged()) WakeComponent(c);
}

void Scene::Tick(float unscaledDelta) {
    if (!begun_) Begin();
    current_ = this;
    Time::BeginFrame(unscaledDelta);
    MergeIncoming();

    StartPass();

    fixedAccumulator_ += Time::deltaTime();
    int steps = 0;
    while (fixedAccumulator_ >= Time::fixedDeltaTime && Time::fixedDeltaTime > 0) {
        fixedAccumulator_ -= Time::fixedDeltaTime;
        if (++steps > maxFixedStepsPerFrame) {
            fixedAccumulator_ = 0;  // too far behind: drop the rest rather than spiral
            break;
        }
        Time::SetFixedStep(true);
        Walk<&Component::FixedUpdate>(fixedUpdaters_, &Component::listedFixed_);
        Time::SetFixedStep(false);
    }

    Walk<&Component::Update>(updaters_, &Component::listedUpdate_);

    routines_.Tick(Time::deltaTime(), Time::unscaledDeltaTime());
    tweens_.Tick(Time::deltaTime(), Time::unscaledDeltaTime());
    ProcessDestroyQueue();
}

// Start on every woken, enabled, not yet started component, in order. Components on inactive
// objects go dormant and switched-off ones park (out of the list) until their object is active
// again / they are switched on, so the pass only walks what can start.
void Scene::StartPass() {
    for (int pass = 0; pass < 4; ++pass) {
        if (!revived_.empty()) {
            std::erase(revived_, nullptr);
            std::sort(revived_.begin(), revived_.end(), Before);
            MergeSorted(unstarted_, revived_);
            revived_.clear();
        }
        if (unstarted_.empty()) break;
        // A Start may destroy components (their entries become null), revive others (they land
        // in revived_ and start in the next pass, before any Update) or switch some on.
        starting_ = true;
        startKept_.clear();
        startLate_.clear();
        lateHead_ = 0;
        size_t i = 0;
        for (;;) {
            Component* c = nullptr;
            bool late = lateHead_ < startLate_.size();
            if (late && !startLate_[lateHead_]) {
                ++lateHead_;
                continue;
            }
            if (i < unstarted_.size() && !unstarted_[i]) {
                ++i;
                continue;
            }
            if (late && (i >= unstarted_.size() || Before(startLate_[lateHead_], unstarted_[i]))) c = startLate_[lateHead_++];
            else if (i < unstarted_.size()) c = unstarted_[i++];
            else break;
            if (c->started_) continue;
            startCurrent_ = c;
            if (!c->gameObject || !c->gameObject->activeInHierarchy()) {
                c->dormant_ = true;
                continue;
            }
            if (c->awoken_ && c->enabled) {
                c->started_ = true;
                c->Start();
                continue;
            }
            if (c->awoken_) {
                c->parked_ = true;
                continue;
            }
            startKept_.push_back(c);
        }
        starting_ = false;
        startCurrent_ = nullptr;
        unstarted_.swap(startKept_);
        std::erase(unstarted_, nullptr);
        startKept_.clear();
        startLate_.clear();
        if (revived_.empty()) break;
    }
}

void Scene::QueueDestroy(GameObject* g) { destroyQueue_.push_back(g); }

void Scene::ProcessDestroyQueue() {
    while (!destroyQueue_.empty()) {
        std::vector<GameObject*> queue;
        queue.swap(destroyQueue_);
        for (GameObject* g : queue) {
            // Skip objects whose ancestor was destroyed in this batch already.
            bool ancestorGone = false;
            for (GameObject* p = g->parent(); p; p = p->parent())
                if (p->destroyed()) {
                    bool queued = std::find(queue.begin(), queue.end(), p) != queue.end();
                    if (queued) ancestorGone = true;
                }
            if (ancestorGone) continue;
            std::vector<Component*> list;
            g->GetComponentsInChildren<Component>(list, true);
            for (Component* c : list) c->OnDestroy();
            tweens_.StopAll(g);
            if (g->parent()) {
                auto& siblings = g->parent()->children_;
                siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == g; }),
                               siblings.end());
            } else {
                roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == g; }),
                             roots_.end());
            }
        }
    }
}

std::unique_ptr<GameObject> Scene::DetachRoot(GameObject* g) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == g; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

GameObject* Scene::AdoptRoot(std::unique_ptr<GameObject> g) {
    GameObject* raw = g.get();
    raw->parent_ = nullptr;
    raw->RefreshActive();
    roots_.push_back(std::move(g));
    raw->SetScene(this);
    WakeTree(raw);
    return raw;
}

int Scene::RootIndex(const GameObject* g) const {
    for (size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i].get() == g) return static_cast<int>(i);
    return -1;
}

int StartRoutine(Component* owner, Routine routine) {
    Scene* s = owner && owner->gameObject && owner->gameObject->scene() ? owner->gameObject->scene() : Scene::current();
    if (!s) {
        Debug::LogError("StartRoutine without a scene");
        return 0;
    }
    return s->routines().Start(owner, std::move(routine));
}

void StopRoutines(Component* owner) {
    Scene* s = owner && owner->gameObject ? owner->gameObject->scene() : Scene::current();
    if (s) s->routines().StopAll(owner);
}
