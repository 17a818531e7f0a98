#pragma once
// Factories of every action the game uses. Each returns an autoreleased
// action (never null for valid arguments); run it with Node::runAction.

#include "engine/actions/Action.h"
#include "engine/core/Math.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace eng::act {

ActionInterval* moveTo(float duration, Vec2 to);
ActionInterval* moveBy(float duration, Vec2 delta);
ActionInstant* place(Vec2 to);
ActionInterval* scaleTo(float duration, float s);
ActionInterval* scaleTo(float duration, float sx, float sy);
ActionInterval* fadeIn(float duration);
ActionInterval* fadeOut(float duration);
ActionInterval* fadeTo(float duration, std::uint8_t opacity);
ActionInterval* tintTo(float duration, Color3B to);
ActionInterval* rotateBy(float duration, float degreesClockwise);
ActionInterval* delay(float duration);
/// A Catmull-Rom spline through `points` (tension 0.5), from the first point
/// to the last, in `duration` seconds.
ActionInterval* catmullRomTo(float duration, std::vector<Vec2> points);

ActionInstant* callFunc(std::function<void()> fn);
ActionInstant* show();
ActionInstant* hide();
/// Removes the target from its parent (with clean-up).
ActionInstant* removeSelf();

/// Runs the actions one after another; a call-back runs after the actions
/// before it have finished. Null entries are skipped.
ActionInterval* sequence(std::initializer_list<FiniteTimeAction*> actions);
ActionInterval* sequence(const std::vector<FiniteTimeAction*>& actions);
/// Runs the actions together; lasts as long as the longest.
ActionInterval* spawn(std::initializer_list<FiniteTimeAction*> actions);
/// Restarts `action` each time it ends, for ever; never done.
Action* repeatForever(ActionInterval* action);

// Eases wrap an interval action and reshape its progress.
ActionInterval* easeQuadOut(ActionInterval* inner);
ActionInterval* easeQuarticIn(ActionInterval* inner);
ActionInterval* easeQuarticOut(ActionInterval* inner);
ActionInterval* easeBackIn(ActionInterval* inner);
ActionInterval* easeBackOut(ActionInterval* inner);
ActionInterval* easeBounceOut(ActionInterval* inner);
ActionInterval* easeElasticOut(ActionInterval* inner, float period = 0.3f);

} // namespace eng::act

namespace eng::ease {
// The easing curves themselves, t in [0, 1] -> progress (tests walk these).
float quadOut(float t);
float quarticIn(float t);
float quarticOut(float t);
float backIn(float t);
float backOut(float t);
float bounceOut(float t);
float elasticOut(float t, float period);
} // namespace eng::ease
