#include "engine/core/Ref.h"

namespace eng {

Ref::~Ref() {
    // Weak handles read this flag; it outlives the object.
    if (alive_) *alive_ = false;
}

void Ref::retain() {
    assert(refs_ > 0 && "retain of a destroyed object");
    ++refs_;
}

void Ref::release() {
    assert(refs_ > 0 && "release without a matching reference");
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::shared().add(this);
    return this;
}

std::shared_ptr<const bool> Ref::aliveToken() const {
    if (!alive_) alive_ = std::make_shared<bool>(true);
    return alive_;
}

AutoreleasePool& AutoreleasePool::shared() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::add(Ref* object) {
    assert(object);
    objects_.push_back(object);
}

void AutoreleasePool::drain() {
    // A destructor may create and autorelease more objects; keep going until
    // nothing is queued so that the frame ends with an empty pool.
    while (!objects_.empty()) {
        std::vector<Ref*> batch;
        batch.swap(objects_);
        for (Ref* object : batch) object->release();
    }
}

} // namespace eng
