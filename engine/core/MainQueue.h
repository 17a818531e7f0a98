#pragma once
// Work handed from worker threads (texture decoding, HTTP transfers) to the
// main thread. Only the director drains it, at the start of a frame, so game
// call-backs never run concurrently with anything.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainQueue {
public:
    /// The engine context's queue.
    static MainQueue& shared();
    /// Thread-safe. The task runs on the main thread in a later drain.
    void post(std::function<void()> task);
    /// Main thread only: runs every task posted before the call, in order.
    /// Returns how many ran.
    std::size_t drain();
    [[nodiscard]] std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

} // namespace eng
