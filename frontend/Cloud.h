#pragma once
// A cloud that drifts from off the left edge to past the right edge, again
// and again, each time with a new look, height and speed. Used behind the
// menu and behind the play board. Driven by engine actions alone.

#include "engine/render/Sprite.h"

class Cloud : public eng::Sprite {
public:
    /// A drifting cloud (autoreleased), or null when allocation fails.
    static Cloud* create();
    bool init() override;

    /// Picks "menu-cloud-1" (51 in 100) or "menu-cloud-2"; one rand() draw.
    static eng::SpriteFrame* getFrame();
    /// Starts one drift with a fresh frame, start point, duration and end x;
    /// the drift calls fly() again when it ends.
    void fly();

protected:
    Cloud() = default;
    ~Cloud() override = default;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);
};
