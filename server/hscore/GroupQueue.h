#pragma once
// Work handed from one thread (the event loop) to a thread of its own that,
// each time it is free, takes everything waiting as one group: under load
// the groups grow by themselves, and a quiet server still answers each item
// at once. The loop is woken never, the taker only when it sleeps.
//
// After each group the taker spins a little before it sleeps: under load
// the next group is usually pushed within that time, and waking a sleeping
// thread (a futex call for the pusher, the scheduler's latency for the
// taker) costs more than the spin. An idle queue sleeps.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace hscore {

template <typename T> class GroupQueue {
public:
    // How long the taker looks for more work before it sleeps.
    static constexpr std::chrono::microseconds kSpin{50};

    // take runs on the queue's thread, once per group of 1 to maxGroup
    // items in the order pushed.
    GroupQueue(std::size_t maxGroup, std::function<void(std::vector<T>&)> take)
        : maxGroup_(maxGroup), take_(std::move(take)), thread_([this] { run(); }) {}

    // What was pushed is still taken; then the thread ends.
    ~GroupQueue() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    GroupQueue(const GroupQueue&) = delete;
    GroupQueue& operator=(const GroupQueue&) = delete;

    void push(T item) {
        bool sleeping = false;
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(item));
            pending_.store(true, std::memory_order_release);
            sleeping = sleeping_;
        }
        if (sleeping) wake_.notify_one();
    }
    // Several at once, leaving items empty.
    void pushAll(std::vector<T>& items) {
        if (items.empty()) return;
        bool sleeping = false;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) waiting_.swap(items);
            else std::move(items.begin(), items.end(), std::back_inserter(waiting_));
            pending_.store(true, std::memory_order_release);
            sleeping = sleeping_;
        }
        items.clear();
        if (sleeping) wake_.notify_one();
    }

private:
    void run() {
        std::vector<T> group;
        bool worked = false;
        for (;;) {
            if (worked) spin();
            {
                std::unique_lock lock(mutex_);
                sleeping_ = true;
                wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
                sleeping_ = false;
                if (waiting_.empty()) return;
                if (waiting_.size() <= maxGroup_) {
                    group.swap(waiting_);
                } else {
                    const auto end = waiting_.begin() + static_cast<std::ptrdiff_t>(maxGroup_);
                    group.assign(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(end));
                    waiting_.erase(waiting_.begin(), end);
                }
                pending_.store(!waiting_.empty(), std::memory_order_relaxed);
            }
            take_(group);
            group.clear();
            worked = true;
        }
    }

    // Returns when something was pushed or kSpin has passed.
    void spin() const {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (!pending_.load(std::memory_order_acquire)) {
            if (std::chrono::steady_clock::now() >= until) return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }

    const std::size_t maxGroup_;
    std::function<void(std::vector<T>&)> take_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<T> waiting_;
    std::atomic<bool> pending_{false}; // waiting_ is not empty, for spin() to see without the mutex
    bool sleeping_ = false;
    bool stop_ = false;
    std::thread thread_; // last: it starts at once and uses the rest
};

} // namespace hscore
