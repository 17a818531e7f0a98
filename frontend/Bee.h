#pragma once
// The menu's bee: flies from off the right edge to past the left edge along
// a random spline near the top of the screen, again and again. Driven by
// engine actions alone.

#include "engine/render/Sprite.h"

class Bee : public eng::Sprite {
public:
    /// A flying bee showing `frame` (autoreleased), or null when allocation fails.
    static Bee* create(eng::SpriteFrame* frame);

    /// Starts one flight with a fresh path and duration; the flight calls
    /// fly() again when it ends.
    void fly();

protected:
    Bee() = default;
    ~Bee() override = default;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);
};
