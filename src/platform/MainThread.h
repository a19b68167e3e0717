#pragma once
#include <functional>
#include <mutex>
#include <vector>

// Work posted from background threads, run on the main thread once per frame.
class MainThread {
public:
    static void Post(std::function<void()> fn);
    // Runs everything posted so far (the runtime calls it every frame).
    static void Drain();
    static size_t pending();

private:
    static inline std::mutex mutex_;
    static inline std::vector<std::function<void()>> queue_;
};
