#pragma once
// The level timer of the play screen: a bar that empties as whole seconds
// run out. It ticks once per second gathered from the frames it is given,
// sounds a warning on the last ten ticks and raises `lose` on the tick that
// finds no time left. Its own image is the bar's ground; the bar is a child
// cropped from the right.
//
// The clocks are floats and add the frame time in float on purpose: frames of
// 1/60 s gather to just under one second after sixty frames, so a tick comes
// every 61 frames, and scripted runs depend on that count.

#include "engine/render/Sprite.h"

class ObjectTime : public eng::Sprite {
public:
    /// Width and height, in logical units, of a full bar.
    static constexpr float kBarWidth = 448;
    static constexpr float kBarHeight = 39;

    /// A timer with the ground frame and a full-size bar child, every field
    /// at its start value; null when it cannot be built.
    static ObjectTime* create();

    /// Clears `lose`, takes both values and crops the bar at once;
    /// `tickElapsed` is kept.
    void setTime(int present, int max);
    /// A full bar of `max` seconds.
    void setTimeMax(int max);
    /// Adds seconds, never above `timeMax`; the bar follows at the next tick.
    void addTime(float seconds);
    /// Takes seconds away, with no lower bound; the bar follows at the next tick.
    void subTime(float seconds);
    /// `timeMax`, truncated toward zero.
    [[nodiscard]] int getTimeMax() const;
    /// `timePresent`, truncated toward zero.
    [[nodiscard]] int getTimePresent() const;
    [[nodiscard]] bool isLose() const { return lose; }
    /// One frame of `dt` seconds of the running level.
    void updateSchedule(float dt);

    /// The width of the bar as it is shown now.
    [[nodiscard]] float barWidth() const;

    bool init() override;

    bool lose = false;     ///< the time has run out
    float timePresent = 0; ///< seconds left
    float timeMax = 0;     ///< seconds that fill the whole bar
    float tickElapsed = 0; ///< seconds gathered toward the next tick

private:
    ObjectTime() = default;
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);
    /// Shows `present` of `max` seconds on the bar.
    void cropBar(float present, float max);

    eng::Sprite* bar = nullptr; ///< child; owned by the node tree
};
