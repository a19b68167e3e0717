/*
 * Callbacks are queued under a lock but run outside it, so a callback may itself Post; that work
 * waits for the next Drain.
 */
#include "platform/MainThread.h"

void MainThread::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(fn));
}

void MainThread::Drain() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work.swap(queue_);
    }
    for (auto& fn : work) fn();
}

size_t MainThread::pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}
