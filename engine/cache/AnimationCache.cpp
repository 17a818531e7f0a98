/*
 * Stores frame animations by name and plays them by turning an action's progress into a frame
 * index. An Animation holds references to its frames, the cache holds references to animations,
 * and a running Animate holds its own, so removing a name does not cut off an action that is
 * already playing. Animate keeps no playback position, so the frame shown depends on progress
 * alone.
 */
#include "engine/cache/AnimationCache.h"

#include "engine/core/Current.h"
#include "engine/render/Sprite.h"

#include <algorithm>
#include <cmath>

namespace eng {

Animation* Animation::create(std::vector<SpriteFrame*> frames, float delayPerFrame, unsigned loops) {
    return makeAutoreleased<Animation>(std::move(frames), delayPerFrame, loops);
}

Animation::Animation(std::vector<SpriteFrame*> frames, float delay, unsigned loops)
    : delay_(delay), loops_(loops) {
    frames_.reserve(frames.size());
    for (SpriteFrame* f : frames) {
        // Null frames are dropped, so later ones move up and the total playing time shrinks with
        // the count.
        if (f) frames_.emplace_back(f);
    }
}

AnimationCache& AnimationCache::shared() { return Current<AnimationCache>::require("the animation cache"); }

void AnimationCache::add(const std::string& name, Animation* animation) {
    // A null animation is ignored and leaves an existing entry in place; otherwise the same name
    // replaces it.
    if (animation) animations_[name] = animation;
}

Animation* AnimationCache::get(const std::string& name) const {
    const auto it = animations_.find(name);
    // The pointer is borrowed: a caller that keeps it past a remove or clear needs its own
    // reference.
    return it == animations_.end() ? nullptr : it->second.get();
}

void AnimationCache::remove(const std::string& name) { animations_.erase(name); }

void AnimationCache::clear() { animations_.clear(); }

namespace {

/// Shows frame k of n * loops at progress t; the last frame stays at the end.
class Animate : public ActionInterval {
public:
    explicit Animate(Animation* animation)
        : ActionInterval(animation->delayPerFrame() * static_cast<float>(animation->frames().size()) *
                         static_cast<float>(std::max(1u, animation->loops()))),
          animation_(animation) {}
    bool init() { return true; }

    void update(float t) override {
        const auto& frames = animation_->frames();
        auto* sprite = dynamic_cast<Sprite*>(target());
        // An empty list must leave before the arithmetic below, where total - 1 would wrap and % n
        // would divide by zero.
        if (frames.empty() || !sprite) return;
        const std::size_t n = frames.size();
        const std::size_t total = n * std::max(1u, animation_->loops());
        const auto step =
            static_cast<std::size_t>(std::floor(std::clamp(t, 0.0f, 1.0f) * static_cast<float>(total)));
        // With 4 frames and 2 loops, t = 0.6 gives step 4 and frame 0 of the second loop. At t = 1
        // step 8 is cut to 7, which is frame 3.
        const std::size_t index = std::min(step, total - 1) % n;
        if (sprite->spriteFrame() != frames[index].get()) sprite->setSpriteFrame(frames[index].get());
    }

    [[nodiscard]] ActionInterval* clone() const override { return makeAutoreleased<Animate>(animation_.get()); }

private:
    RefPtr<Animation> animation_;
};

} // namespace

namespace act {
ActionInterval* animate(Animation* animation) {
    if (!animation) return nullptr;
    return makeAutoreleased<Animate>(animation);
}
} // namespace act

} // namespace eng
