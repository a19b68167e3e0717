/*
 * Runs coroutines in step with the frame. Start runs a routine up to its first wait, and Tick
 * polls each wait and resumes those that are over. Stopping only marks an entry; Tick frees it
 * after its loop.
 */
#include "platform/Routine.h"

#include <algorithm>

#include "platform/GameObject.h"

RoutineWait WaitForSeconds(float seconds) {
    // Shared, so copies of the wait function count down together. The time falls once per poll:
    // 0.05 s at 0.02 s per tick ends on the third.
    auto left = std::make_shared<float>(seconds);
    return {[left](float dt, float) { *left -= dt; return *left <= 0.f; }};
}

RoutineWait WaitForSecondsRealtime(float seconds) {
    auto left = std::make_shared<float>(seconds);
    return {[left](float, float udt) { *left -= udt; return *left <= 0.f; }};
}

RoutineWait WaitUntil(std::function<bool()> condition) {
    return {[c = std::move(condition)](float, float) { return c(); }};
}

RoutineWait NextFrame() {
    return {[](float, float) { return true; }};
}

RoutineRunner::~RoutineRunner() { Clear(); }

void RoutineRunner::Clear() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
    for (auto& e : incoming_)
        if (e.handle) e.handle.destroy();
    entries_.clear();
    incoming_.clear();
}

bool RoutineRunner::Resume(Entry& e) {
    // Cleared first, so a finished condition isn't polled again.
    e.handle.promise().wait = nullptr;
    e.handle.resume();
    return e.handle.done();
}

int RoutineRunner::Start(Component* owner, Routine routine) {
    Entry e{nextId_++, owner, routine.release()};
    if (!e.handle) return 0;
    // Runs synchronously up to its first wait, like any call.
    if (Resume(e)) {
        e.handle.destroy();
        return e.id;
    }
    (ticking_ ? incoming_ : entries_).push_back(e);
    return e.id;
}

// Only marks, because a routine may stop itself and a running coroutine must not be destroyed.
void RoutineRunner::Stop(int id) {
    for (auto* list : {&entries_, &incoming_})
        for (auto& e : *list)
            if (e.id == id) e.dead = true;
}

void RoutineRunner::StopAll(Component* owner) {
    for (auto* list : {&entries_, &incoming_})
        for (auto& e : *list)
            if (e.owner == owner) e.dead = true;
}

void RoutineRunner::Tick(float dt, float unscaledDt) {
    ticking_ = true;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.dead) continue;
        // An inactive owner ends the routine for good; it isn't paused. The owner pointer must
        // still be valid here.
        if (e.owner && (!e.owner->gameObject || !e.owner->gameObject->activeInHierarchy())) {
            e.dead = true;
            continue;
        }
        auto& wait = e.handle.promise().wait;
        if (wait && !wait(dt, unscaledDt)) continue;
        if (Resume(entries_[i])) entries_[i].dead = true;
    }
    ticking_ = false;
    for (auto& e : entries_)
        if (e.dead) e.handle.destroy();
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
                   entries_.end());
    for (auto& e : incoming_) entries_.push_back(e);
    incoming_.clear();
}
