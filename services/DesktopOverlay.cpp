/*
 * Draws the toast, the banner and the busy indicator in the director's overlay. The shared State
 * has one slot for each; showToast() and showBanner() build a box with textBox() and pass it to
 * showFor(), which replaces the previous box and starts the timed removal. Slots hold weak
 * pointers, so once a box has removed itself the queries report nothing shown, without a
 * call-back.
 */
#include "services/DesktopOverlay.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Files.h"
#include "engine/render/Label.h"
#include "engine/render/LayerColor.h"
#include "services/AssetCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace host::overlay {
namespace {

// Higher values draw on top: the busy indicator covers the banner, which covers a toast.
constexpr int kZToast = 10;
constexpr int kZBanner = 20;
constexpr int kZBusy = 30;
constexpr float kFadeSeconds = 0.25f;

struct Shown {
    eng::WeakPtr<eng::Node> node;
    std::string text;

    // A node that was destroyed and one merely detached from the overlay both count as gone.
    [[nodiscard]] bool alive() const { return node.get() && node.get()->parent(); }
    void remove() {
        if (eng::Node* n = node.get()) n->removeFromParent();
        node = {};
        text.clear();
    }
};

struct State {
    Shown toast, banner, busy;
};

State& state() {
    static State s;
    return s;
}

} // namespace

/// The game's own font when the assets have it, else a common system font.
const std::string& fontFile() {
    // Worked out once, at the first call; fonts that appear later are not noticed. The error_code
    // overload keeps a failed file check from throwing.
    static const std::string file = [] {
        std::error_code ec;
        const std::string own = eng::files::assetPath(std::string(catalogue::kFont4));
        if (!own.empty() && std::filesystem::exists(own, ec)) return own;
        for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"}) {
            if (std::filesystem::exists(candidate, ec)) return std::string(candidate);
        }
        // No font was found: the game's own path is returned regardless, and textBox() copes with
        // a label that cannot be made.
        return own;
    }();
    return file;
}

namespace {

/// A dark box with centred white text; the box fits the text.
eng::Node* textBox(const std::string& text, float pointSize, eng::Color4B background, eng::Size minSize) {
    eng::Label* label = eng::Label::createTTF(text, fontFile(), pointSize, {}, eng::TextAlign::Center);
    // Without any font the box still shows that something was said.
    const eng::Size textSize =
        label ? label->contentSize() : eng::Size{0.5f * pointSize * static_cast<float>(text.size()), pointSize};
    // The 48 and 24 are the margins of both sides together. Without a label, 20 bytes at size 26
    // count as 260 by 26; with the toast's minimum of 160 by 56 the box becomes 308 by 56.
    const eng::Size boxSize{std::max(minSize.width, textSize.width + 48),
                            std::max(minSize.height, textSize.height + 24)};
    eng::LayerColor* box = eng::LayerColor::create(background, boxSize);
    if (!box) return nullptr;
    // The fade runs on the box alone; without cascading, the label would stay solid until the box
    // is removed.
    box->setCascadeOpacity(true);
    if (label) {
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition(boxSize.width / 2, boxSize.height / 2);
        label->setColor(eng::Color3B::WHITE);
        box->addChild(label);
    }
    return box;
}

/// Puts `node` into the overlay and removes it after `seconds` plus a fade.
void showFor(Shown& slot, eng::Node* node, const std::string& text, int z, float seconds) {
    // Comes before the null check, so a box that could not be built still clears the old message.
    slot.remove();
    if (!node) return;
    eng::Director::shared().overlay()->addChild(node, z);
    // The fade adds to the time: a 2 second toast leaves after 2.25, and toastText() reports it
    // until then.
    node->runAction(
        eng::act::sequence({eng::act::delay(seconds), eng::act::fadeOut(kFadeSeconds), eng::act::removeSelf()}));
    slot.node = node;
    slot.text = text;
}

} // namespace

void showToast(const std::string& text, float seconds) {
    const eng::Size screen = eng::Director::shared().winSize();
    eng::Node* box = textBox(text, 26, {24, 24, 24, 210}, {160, 56});
    if (box) {
        const eng::Size size = box->contentSize();
        // Centres the box at 18% of the screen height: on a height of 640, a box 56 high sits at
        // 115.2 - 28 = 87.2.
        box->setPosition((screen.width - size.width) / 2, screen.height * 0.18f - size.height / 2);
    }
    showFor(state().toast, box, text, kZToast, seconds);
}

std::string toastText() { return state().toast.alive() ? state().toast.text : std::string(); }

void showBanner(const std::string& text) {
    const eng::Size screen = eng::Director::shared().winSize();
    eng::Node* bar = textBox(text, 24, {28, 64, 112, 235}, {screen.width, 64});
    // The y axis points up, so this puts the bar against the top edge.
    if (bar) bar->setPosition(0, screen.height - bar->contentSize().height);
    showFor(state().banner, bar, text, kZBanner, kBannerSeconds);
}

std::string bannerText() { return state().banner.alive() ? state().banner.text : std::string(); }

// Calls are not counted: one false hides the indicator however many times true was passed, and a
// repeated true leaves the running spinner alone.
void setBusy(bool visible) {
    Shown& busy = state().busy;
    if (!visible) {
        busy.remove();
        return;
    }
    if (busy.alive()) return;
    const eng::Size screen = eng::Director::shared().winSize();
    constexpr float kBox = 120;
    eng::LayerColor* box = eng::LayerColor::create({16, 16, 16, 190}, {kBox, kBox});
    eng::Node* spinner = eng::Node::create();
    if (!box || !spinner) return;
    box->setPosition((screen.width - kBox) / 2, (screen.height - kBox) / 2);
    spinner->setPosition(kBox / 2, kBox / 2);
    // Eight dots on a ring, fading round it; the ring turns once a second.
    constexpr int kDots = 8;
    constexpr float kRadius = 32, kDot = 12;
    for (int i = 0; i < kDots; ++i) {
        // Dots sit 45 degrees apart and lose 24 of alpha each: dot 2 is at 90 degrees with 207,
        // and the last, dot 7, has 87, so the cast stays in range.
        const float angle = 2.0f * 3.14159265f * static_cast<float>(i) / kDots;
        const auto alpha = static_cast<std::uint8_t>(255 - i * 24);
        eng::LayerColor* dot = eng::LayerColor::create({255, 255, 255, alpha}, {kDot, kDot});
        if (!dot) continue;
        // Subtracts half a dot because the position is its corner, not its centre.
        dot->setPosition(kRadius * std::cos(angle) - kDot / 2, kRadius * std::sin(angle) - kDot / 2);
        spinner->addChild(dot);
    }
    box->addChild(spinner);
    // Turns the spinner node, not the box, so the dark square stays still while the dots go round
    // its centre.
    spinner->runAction(eng::act::repeatForever(eng::act::rotateBy(1.0f, 360.0f)));
    eng::Director::shared().overlay()->addChild(box, kZBusy);
    busy.node = box;
    busy.text = "busy";
}

bool isBusy() { return state().busy.alive(); }

void clear() {
    state().toast.remove();
    state().banner.remove();
    state().busy.remove();
}

} // namespace host::overlay
