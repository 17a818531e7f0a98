#pragma once
// A scene that shows what the engine draws: sprites from a generated atlas,
// TrueType labels with a shadow, a nine-slice panel, a menu button and a few
// actions.

#include "engine/core/Scene.h"

#include <string>

namespace eng {
class Label;
class MenuItemSprite;
} // namespace eng

namespace demo {

class DemoScene : public eng::Scene {
public:
    /// Null when the font or the generated images cannot be made.
    static DemoScene* create(const std::string& fontFile);
    bool init() override;

    /// Where the button is, in scene coordinates (for the self-test).
    [[nodiscard]] eng::Vec2 buttonPosition() const;
    [[nodiscard]] int presses() const { return presses_; }

protected:
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);
    explicit DemoScene(std::string fontFile) : fontFile_(std::move(fontFile)) {}

private:
    std::string fontFile_;
    eng::Label* counter_ = nullptr;
    eng::MenuItemSprite* button_ = nullptr;
    int presses_ = 0;
};

} // namespace demo
