// A pool of database connections, made on first need up to a capacity and
// lent out one at a time; a lease gives its connection back when it goes, or
// its place when the connection could not be made. Connection has a static
// connect(uri) returning a std::unique_ptr<Connection>, null on failure.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace hscore {

template <class Connection> class PgPool {
public:
    class Lease {
    public:
        Lease(PgPool* pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
        ~Lease() {
            if (pool_) pool_->giveBack(std::move(c_));
        }
        Lease(Lease&& other) noexcept : pool_(other.pool_), c_(std::move(other.c_)) { other.pool_ = nullptr; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;

        explicit operator bool() const { return c_ != nullptr; }
        Connection* operator->() const { return c_.get(); }
        Connection& operator*() const { return *c_; }

    private:
        PgPool* pool_;
        std::unique_ptr<Connection> c_;
    };

    PgPool(std::string uri, int capacity) : uri_(std::move(uri)), capacity_(std::max(1, capacity)) {}

    // Waits for an idle connection or a free place; an empty lease when a
    // new connection could not be made.
    [[nodiscard]] Lease lease() {
        std::unique_lock lock(mutex_);
        free_.wait(lock, [this] { return !idle_.empty() || made_ < capacity_; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(this, std::move(c));
        }
        ++made_;
        lock.unlock();
        return Lease(this, Connection::connect(uri_));
    }

    // A connection made elsewhere (the one that set the schema up) joins the
    // pool as its first.
    void adopt(std::unique_ptr<Connection> c) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(c));
        ++made_;
    }

private:
    void giveBack(std::unique_ptr<Connection> c) {
        std::lock_guard lock(mutex_);
        if (c) idle_.push_back(std::move(c));
        else --made_;
        free_.notify_one();
    }

    const std::string uri_;
    const int capacity_;
    std::mutex mutex_;
    std::condition_variable free_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int made_ = 0;
};

} // namespace hscore
