#include "engine/core/MainQueue.h"

#include "engine/core/Current.h"

namespace eng {

MainQueue& MainQueue::shared() { return Current<MainQueue>::require("the main-thread queue"); }

void MainQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

std::size_t MainQueue::drain() {
    // Run outside the lock: a task may post again (that one waits for the
    // next drain) and a worker must never wait for game code.
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        if (task) task();
    }
    return batch.size();
}

std::size_t MainQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

} // namespace eng
