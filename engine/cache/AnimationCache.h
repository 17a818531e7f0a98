#pragma once
// Named frame animations and the action that plays one.

#include "engine/actions/Action.h"
#include "engine/render/SpriteFrame.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Animation : public Ref {
public:
    static Animation* create(std::vector<SpriteFrame*> frames, float delayPerFrame, unsigned loops);
    bool init() { return true; }
    [[nodiscard]] const std::vector<RefPtr<SpriteFrame>>& frames() const { return frames_; }
    [[nodiscard]] float delayPerFrame() const { return delay_; }
    [[nodiscard]] unsigned loops() const { return loops_; }

    Animation(std::vector<SpriteFrame*> frames, float delay, unsigned loops);

private:
    std::vector<RefPtr<SpriteFrame>> frames_;
    float delay_;
    unsigned loops_;
};

class AnimationCache {
public:
    /// The engine context's cache.
    static AnimationCache& shared();
    void add(const std::string& name, Animation* animation);
    [[nodiscard]] Animation* get(const std::string& name) const;
    void remove(const std::string& name);
    void clear();

private:
    std::unordered_map<std::string, RefPtr<Animation>> animations_;
};

namespace act {
/// Shows the animation's frames on the target sprite in turn.
ActionInterval* animate(Animation* animation);
} // namespace act

} // namespace eng
