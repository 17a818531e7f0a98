#pragma once
// Worker threads that take jobs from one queue: the texture decoders and the
// HTTP transfer share it. Workers start with the first job; stop() empties
// the queue, tells the jobs still running (through the flag they are given)
// and joins the workers, and a later push starts them again.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class WorkerQueue {
public:
    /// A job runs on a worker; `stopping` turns true when stop() is called
    /// while it runs (a long transfer gives up then).
    using Job = std::function<void(const std::atomic<bool>& stopping)>;

    /// `threads` workers; `onThreadExit` runs on each worker as it ends.
    explicit WorkerQueue(int threads, std::function<void()> onThreadExit = {});
    ~WorkerQueue();
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    /// Thread-safe.
    void push(Job job);
    /// Drops queued jobs and joins the workers after their current job.
    void stop();
    /// Jobs queued or running.
    [[nodiscard]] std::size_t pending() const;

private:
    void run();

    const int threads_;
    std::function<void()> onThreadExit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::size_t running_ = 0;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
};

} // namespace eng
