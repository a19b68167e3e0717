#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

class Component;

// A "wait and resume" routine written as a C++ coroutine:
//   Routine Foo() { co_await WaitForSeconds(0.2f); ...; co_await WaitUntil([&]{ return done; }); }
// Started with StartRoutine(owner, Foo()). It runs at once until its first wait, then resumes on
// the scene's runner after Update. Game-time waits stand still while the time scale is 0.
class Routine {
public:
    struct promise_type {
        std::function<bool(float dt, float unscaledDt)> wait;  // returns true when done waiting
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { if (handle_) handle_.destroy(); }

    Handle release() { Handle h = handle_; handle_ = {}; return h; }

private:
    Handle handle_;
};

// Awaitable that stores its waiting condition in the routine's promise.
struct RoutineWait {
    std::function<bool(float, float)> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(condition); }
    void await_resume() const noexcept {}
};

// Waits the given seconds of game time (scaled).
RoutineWait WaitForSeconds(float seconds);
// Waits real seconds, unaffected by the time scale.
RoutineWait WaitForSecondsRealtime(float seconds);
// Waits until the condition holds (checked once per frame).
RoutineWait WaitUntil(std::function<bool()> condition);
// Resumes on the next frame.
RoutineWait NextFrame();

// Runs the routines of one scene.
class RoutineRunner {
public:
    ~RoutineRunner();
    // Starts `routine` owned by `owner`; it stops when the owner is destroyed or its object is
    // deactivated. Returns an id for Stop.
    int Start(Component* owner, Routine routine);
    void Stop(int id);
    void StopAll(Component* owner);
    // Resumes every routine whose wait is over.
    void Tick(float dt, float unscaledDt);
    size_t count() const { return entries_.size(); }
    void Clear();

private:
    struct Entry {
        int id;
        Component* owner;
        Routine::Handle handle;
        bool dead = false;
    };
    bool Resume(Entry& e);
    std::vector<Entry> entries_;
    std::vector<Entry> incoming_;
    int nextId_ = 1;
    bool ticking_ = false;
};
