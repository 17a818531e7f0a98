/*
 * Hands jobs to a fixed number of threads through one mutex-guarded deque: push queues a job and
 * wakes a worker, run loops taking jobs from the front, and stop empties the deque and collects
 * the threads.
 */
#include "engine/core/WorkerQueue.h"

namespace eng {

WorkerQueue::WorkerQueue(int threads, std::function<void()> onThreadExit)
    : threads_(threads), onThreadExit_(std::move(onThreadExit)) {}

WorkerQueue::~WorkerQueue() { stop(); }

void WorkerQueue::push(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (workers_.empty()) {
            stopping_ = false;
            for (int i = 0; i < threads_; ++i) workers_.emplace_back([this] { run(); });
        }
    }
    wake_.notify_one();
}

void WorkerQueue::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted under the same lock that popped the job, so pending() never misses one
            // between queue and run.
            ++running_;
        }
        job(stopping_);
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
    }
    if (onThreadExit_) onThreadExit_();
}

void WorkerQueue::stop() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        workers.swap(workers_);
    }
    wake_.notify_all();
    // Joined with the mutex free, since a worker needs it to leave the wait or lower running_.
    for (std::thread& w : workers) w.join();
}

std::size_t WorkerQueue::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + running_;
}

} // namespace eng
