#pragma once
// The engine's one-per-process subsystems (director, caches, audio, store,
// ...) are owned by the engine context, which lives on a floor above them.
// Each has a slot here that the context fills while it exists, so that
// `X::shared()` reaches the context's X without the lower floor knowing the
// context. Filling a slot keeps what was there and puts it back when done.

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace eng {

template <class T> class Current {
public:
    /// Makes `object` the current T until this is destroyed.
    explicit Current(T& object) : previous_(std::exchange(slot(), &object)) {}
    ~Current() { slot() = previous_; }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

    /// The current T, or null when no engine context exists.
    [[nodiscard]] static T* get() { return slot(); }
    /// The current T; without an engine context a programming error: one
    /// line naming `what`, then abort.
    [[nodiscard]] static T& require(const char* what) {
        if (T* object = slot()) return *object;
        std::fprintf(stderr, "mirrapel: engine: %s used without an engine context\n", what);
        std::abort();
    }

private:
    static T*& slot() {
        static T* current = nullptr;
        return current;
    }
    T* previous_;
};

} // namespace eng
