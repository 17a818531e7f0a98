#pragma once
// The engine's one-per-process subsystems (director, caches, audio, store,
// ...) are owned by the engine context, which lives on a floor above them.
// Each has a slot here that the context fills while it exists, so that
// `X::shared()` reaches the context's X without the lower floor knowing the
// context. Filling a slot keeps what was there and puts it back when done.
//
// Fillings nest like scopes: the one made last is released first. A
// release out of that order (A made, B made, A destroyed) would leave the
// slot on freed memory or bring back a freed object, so it is a programming
// error: one line naming the type, then abort. The slots belong to the
// thread that fills them (the game's one thread); in a checked build
// (MIRRAPEL_CHECKED: debug and sanitizer builds) require() from any other
// thread is the same kind of error.

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <typeinfo>
#include <utility>

namespace eng {

#if defined(MIRRAPEL_CHECKED) || !defined(NDEBUG)
inline constexpr bool kCheckedBuild = true;
#else
inline constexpr bool kCheckedBuild = false;
#endif

template <class T> class Current {
public:
    /// Makes `object` the current T until this is destroyed.
    explicit Current(T& object)
        : object_(&object), previous_(std::exchange(slot().object, &object)),
          previousThread_(std::exchange(slot().thread, std::this_thread::get_id())) {}
    ~Current() {
        Slot& s = slot();
        if (s.object != object_) {
            // The error path only: the type's readable name for the one line.
            int status = 0;
            char* name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
            std::fprintf(stderr, "mirrapel: engine: the current %s released out of order\n",
                         status == 0 && name ? name : typeid(T).name());
            std::abort();
        }
        s.object = previous_;
        s.thread = previousThread_;
    }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

    /// The current T, or null when no engine context exists.
    [[nodiscard]] static T* get() { return slot().object; }
    /// The current T; without one (no `owner` exists) or, checked, off the
    /// thread that made it current a programming error: one line naming
    /// `what`, then abort.
    [[nodiscard]] static T& require(const char* what, const char* owner = "an engine context") {
        const Slot& s = slot();
        if (!s.object) fail(what, "used without", owner);
        if constexpr (kCheckedBuild) {
            if (s.thread != std::this_thread::get_id()) fail(what, "used off the main thread", "");
        }
        return *s.object;
    }

private:
    struct Slot {
        T* object = nullptr;
        std::thread::id thread; ///< the thread that filled the slot
    };
    static Slot& slot() {
        static Slot current;
        return current;
    }
    [[noreturn]] static void fail(const char* what, const char* why, const char* owner) {
        std::fprintf(stderr, "mirrapel: engine: %s %s%s%s\n", what, why, *owner ? " " : "", owner);
        std::abort();
    }

    T* object_;
    T* previous_;
    std::thread::id previousThread_;
};

} // namespace eng
