#pragma once
// Intrusive reference counting, the ownership model of every engine object.
//
// A freshly created object has one reference. `autorelease()` hands that
// reference to the frame's pool, which releases it at the end of the frame
// unless somebody (a parent node, a RefPtr, a cache) retained it meanwhile.
// Anything that can outlive an object (an HTTP answer, a delayed call-back)
// holds a WeakPtr and checks it before use.

#include <cassert>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    /// Drops one reference; the object is deleted when none is left.
    void release();
    /// Queues one release for the end of the current frame. Returns this.
    Ref* autorelease();
    [[nodiscard]] int referenceCount() const { return refs_; }

    /// Shared flag that turns false when this object is destroyed.
    [[nodiscard]] std::shared_ptr<const bool> aliveToken() const;

protected:
    Ref() = default;
    virtual ~Ref();

private:
    int refs_ = 1;
    mutable std::shared_ptr<bool> alive_;
};

/// The pool of deferred releases. The director drains it once per frame.
class AutoreleasePool {
public:
    static AutoreleasePool& shared();
    void add(Ref* object);
    /// Releases every queued object (objects queued while draining are
    /// released in the same call).
    void drain();
    [[nodiscard]] std::size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

/// Owning intrusive pointer: retains on copy, releases on destruction.
template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U> RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    T* get() const { return p_; }
    T* operator->() const {
        assert(p_);
        return p_;
    }
    T& operator*() const {
        assert(p_);
        return *p_;
    }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const RefPtr& a, const T* b) { return a.p_ == b; }

private:
    T* p_ = nullptr;
};

/// Non-owning observer that knows when its object is gone.
template <class T> class WeakPtr {
public:
    WeakPtr() = default;
    WeakPtr(T* p) : p_(p), alive_(p ? p->aliveToken() : nullptr) {}
    /// The object, or null once it has been destroyed.
    T* get() const { return (alive_ && *alive_) ? p_ : nullptr; }
    T* operator->() const {
        T* p = get();
        assert(p);
        return p;
    }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* p_ = nullptr;
    std::shared_ptr<const bool> alive_;
};

/// What weak handles watch when their owner is not itself a Ref (a cache, a
/// client): the owner holds one and replaces it to cut off every answer still
/// under way. Main thread only, like every Ref.
class Lifetime final : public Ref {
public:
    [[nodiscard]] static RefPtr<Lifetime> make() {
        RefPtr<Lifetime> lifetime(new Lifetime);
        lifetime->release(); // the RefPtr holds the only reference
        return lifetime;
    }

private:
    Lifetime() = default;
    ~Lifetime() override = default;
};

/// The `create()` convention: allocate without throwing, construct, run
/// `init()`, hand the object to the frame's pool. Null when any step fails.
template <class T, class... Args> T* makeAutoreleased(Args&&... args) {
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object) return nullptr;
    if (!object->init()) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

} // namespace eng
