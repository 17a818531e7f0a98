/*
 * Drives menus with queued touches and pointer moves, runs a frame to have them handled, and
 * checks which item reacted. Buttons record how they were selected and unselected, while a
 * listener below the menu counts the touches that fell through. The focus tests mostly call the
 * menu's key handlers directly, on a fixed layout of four buttons: a key press moves the focus, a
 * key release activates. State carries over from step to step within a test, so the step tables
 * depend on their order.
 */
#include "../core/EngineFixture.h"

#include "engine/input/Menu.h"
#include "engine/render/Sprite.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace enginetest;
using eng::Menu;
using eng::MenuItem;
using eng::Node;
using eng::RefPtr;
using eng::Size;
using eng::Vec2;
using eng::WeakPtr;

// An item that leaves a trail of its presses: "+" selected, "-" unselected.
class Button : public MenuItem {
public:
    // With the anchor in the centre, position plus and minus half the size gives the area to hit.
    // The result is autoreleased, so a button that is to last has to be added to a menu.
    static Button* create(Vec2 position, Size size, Callback cb) {
        auto* b = eng::makeAutoreleased<Button>();
        if (!b) return nullptr;
        b->setAnchorPoint({0.5f, 0.5f});
        b->setContentSize(size);
        b->setPosition(position);
        b->setCallback(std::move(cb));
        return b;
    }
    // The base class runs first and keeps the state that isSelected() reports. The sign is added
    // on each call, so selecting twice in a row shows as "++".
    void selected() override {
        MenuItem::selected();
        trail += "+";
    }
    void unselected() override {
        MenuItem::unselected();
        trail += "-";
    }
    [[nodiscard]] eng::Sprite* displayedImage() const override { return nullptr; }
    std::string trail;
};

class MenuTest : public EngineTest {
protected:
    // The ground sits at z -1 below the menu and claims what reaches it, so its counter rises just
    // when the menu has let a touch pass.
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        // Under the menu: shows whether a touch fell through.
        Node* ground = Node::create();
        scene->addChild(ground, -1);
        eng::TouchListener l;
        l.onBegan = [this](const eng::Touch&) {
            ++fellThrough;
            return true;
        };
        director().eventDispatcher().addTouchListener(ground, l);
        menu = Menu::create();
        scene->addChild(menu);
    }
    // The whole gesture is queued before the one frame that handles it. Without an ended point the
    // finger stays down, and the test has to queue the end itself.
    void touch(Vec2 began, const std::vector<Vec2>& moves, std::optional<Vec2> ended) {
        director().queueTouchBegan(began);
        for (Vec2 m : moves) director().queueTouchMoved(m);
        if (ended) director().queueTouchEnded(*ended);
        frames(1);
    }
    eng::Scene* scene = nullptr;
    Menu* menu = nullptr;
    int fellThrough = 0;
};

TEST_F(MenuTest, APressRunsTheCallBackOnlyWhenReleasedOnTheItem) {
    struct Case {
        const char* what;
        Vec2 began;
        std::vector<Vec2> moves;
        Vec2 ended;
        int activations;
        const char* trail;
        // The defaults describe the plain case, so a row spells out flags up to the last one it
        // changes.
        bool fallsThrough = false;
        bool menuEnabled = true, itemEnabled = true, itemVisible = true;
        Vec2 menuAt{0, 0};
        // Scale 2 stretches the item from x 80..120 to 60..140, which is why a touch at 135 hits
        // in one row and misses in another.
        float itemScale = 1;
    };
    // The item sits at (100, 100), 40 x 20, centred: it covers x 80..120, y 90..110.
    const Case cases[] = {
        {"tap", {100, 100}, {}, {100, 100}, 1, "+-"},
        {"release outside does nothing", {100, 100}, {}, {300, 300}, 0, "+-"},
        {"slide off and back, release on it", {100, 100}, {{300, 300}, {101, 101}}, {101, 101}, 1, "+-+-"},
        {"slide off and release off", {100, 100}, {{300, 300}}, {300, 300}, 0, "+-"},
        {"moving on the item keeps it pressed", {100, 100}, {{110, 95}, {85, 105}}, {85, 105}, 1, "+-"},
        {"begin beside it and slide on", {300, 300}, {{100, 100}}, {100, 100}, 0, "", true},
        {"the edge belongs to the item", {80, 90}, {}, {120, 110}, 1, "+-"},
        {"a disabled menu claims nothing", {100, 100}, {}, {100, 100}, 0, "", true, false},
        {"a disabled item claims nothing", {100, 100}, {}, {100, 100}, 0, "", true, true, false},
        {"a hidden item claims nothing", {100, 100}, {}, {100, 100}, 0, "", true, true, true, false},
        {"the menu's position moves its items", {300, 100}, {}, {300, 100}, 1, "+-", false, true, true, true, {200, 0}},
        {"the item's scale grows its box", {135, 100}, {}, {135, 100}, 1, "+-", false, true, true, true, {0, 0}, 2},
        {"without the scale that is beside it", {135, 100}, {}, {135, 100}, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int activations = 0;
        Button* button = Button::create({100, 100}, {40, 20}, [&activations](MenuItem*) { ++activations; });
        menu->addItem(button);
        // The rows share one menu, so its settings are written for each row, defaults included; a
        // menu disabled by one row would otherwise stay so in the next.
        menu->setEnabled(c.menuEnabled);
        menu->setPosition(c.menuAt);
        button->setEnabled(c.itemEnabled);
        button->setVisible(c.itemVisible);
        button->setScale(c.itemScale);
        fellThrough = 0;

        touch(c.began, c.moves, c.ended);

        EXPECT_EQ(activations, c.activations);
        EXPECT_EQ(button->trail, c.trail);
        EXPECT_FALSE(button->isSelected());
        EXPECT_EQ(fellThrough, c.fallsThrough ? 1 : 0) << "a claimed touch is swallowed";
        // The next row puts its button on the same spot, where this one would compete for the
        // touch.
        button->removeFromParent();
    }
}

// The items cover x 80..120, 90..130 and 100..140. At 110 all three are hit and z 1 decides,
// although that item was added first; 135 lies in the last one alone.
TEST_F(MenuTest, TheTopmostOfOverlappingItemsTakesThePress) {
    std::string pressed;
    menu->addItem(Button::create({100, 100}, {40, 40}, [&](MenuItem*) { pressed += "high"; }), 1);
    menu->addItem(Button::create({110, 100}, {40, 40}, [&](MenuItem*) { pressed += "low"; }), 0);
    menu->addItem(Button::create({120, 100}, {40, 40}, [&](MenuItem*) { pressed += "later"; }), 0);
    touch({110, 100}, {}, Vec2{110, 100});
    touch({135, 100}, {}, Vec2{135, 100});
    EXPECT_EQ(pressed, "highlater");
}

TEST_F(MenuTest, ACallBackMayCloseItsOwnMenuOrLeaveTheScene) {
    eng::Scene* next = eng::Scene::create();
    // The drain below takes away the pool's reference, and the scene is not running yet, so the
    // test has to own it.
    RefPtr<eng::Scene> keepNext = next;
    WeakPtr<Node> weakMenu = menu;
    // Item, menu and scene go away while the menu is still handling the release, so whatever that
    // handling touches afterwards must stay alive until it is done.
    menu->addItem(Button::create({100, 100}, {40, 20}, [this, next](MenuItem* item) {
        item->removeFromParent();
        menu->removeFromParent();
        director().replaceScene(next);
    }));
    // From here on the scene owns the menu, so the removal in the call back is enough to destroy
    // it and clear weakMenu.
    eng::AutoreleasePool::shared().drain();
    touch({100, 100}, {}, Vec2{100, 100});
    EXPECT_FALSE(weakMenu);
    EXPECT_EQ(director().runningScene(), next);
}

TEST_F(MenuTest, DisablingTheMenuDuringAPressReleasesTheItemWithoutActivating) {
    int activations = 0;
    Button* button = Button::create({100, 100}, {40, 20}, [&](MenuItem*) { ++activations; });
    menu->addItem(button);
    touch({100, 100}, {}, std::nullopt);
    EXPECT_TRUE(button->isSelected());
    // Releases the item at once, without a frame in between. The end of the touch queued
    // afterwards finds no press to complete.
    menu->setEnabled(false);
    EXPECT_FALSE(button->isSelected());
    director().queueTouchEnded({100, 100});
    frames(1);
    EXPECT_EQ(activations, 0);
}

TEST_F(MenuTest, AToggleAdvancesItsIndexBeforeTheCallBack) {
    Button* off = Button::create({0, 0}, {30, 30}, {});
    Button* on = Button::create({0, 0}, {50, 50}, {});
    std::vector<std::size_t> seen;
    // The index read here already names the new state: the first tap records 1, the second wraps
    // around to 0.
    eng::MenuItemToggle* toggle = eng::MenuItemToggle::create({off, on}, [&seen](MenuItem* item) {
        seen.push_back(static_cast<eng::MenuItemToggle*>(item)->selectedIndex());
    });
    ASSERT_NE(toggle, nullptr);
    toggle->setPosition(100, 100);
    menu->addItem(toggle);
    EXPECT_TRUE(off->isVisible());
    EXPECT_FALSE(on->isVisible());
    // The size follows the shown state. With the second one shown, 50 x 50 around (100, 100)
    // reaches to 125 and takes the touch at 120, where 30 x 30 would end at 115.
    EXPECT_EQ(toggle->contentSize(), (Size{30, 30}));

    touch({100, 100}, {}, Vec2{100, 100});
    touch({120, 120}, {}, Vec2{120, 120}); // inside only the larger second state
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(on->trail, "+-") << "the shown state looks pressed while held";
    toggle->setSelectedIndex(1);
    EXPECT_FALSE(off->isVisible());
    EXPECT_TRUE(on->isVisible());
    EXPECT_EQ(toggle->selectedItem(), on);
    // Without any state there is nothing to show, and create returns null.
    EXPECT_EQ(eng::MenuItemToggle::create({}, {}), nullptr);
}

TEST_F(MenuTest, ASpriteButtonShowsItsPressedImageWhileHeld) {
    eng::Sprite* normal = eng::Sprite::create();
    eng::Sprite* pressed = eng::Sprite::create();
    ASSERT_TRUE(normal && pressed);
    normal->setContentSize({60, 30});
    pressed->setContentSize({60, 30});
    // Gives the check of the shared centre its point: (30, 15) is the middle of 60 x 30, and it
    // stays put only if the smaller image is placed and scaled about its own centre.
    pressed->setScale(0.9f);
    int activations = 0;
    eng::MenuItemSprite* button = eng::MenuItemSprite::create(normal, pressed, [&](MenuItem*) { ++activations; });
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->contentSize(), (Size{60, 30}));
    EXPECT_EQ(button->anchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(normal->parent(), button);
    EXPECT_EQ(pressed->parent(), button);
    EXPECT_EQ(pressed->convertToWorldSpace({30, 15}), normal->convertToWorldSpace({30, 15}))
        << "both images share the centre";
    button->setPosition(200, 200);
    menu->addItem(button);

    // The touch is left open so that the images can be checked while the button is held.
    touch({200, 200}, {}, std::nullopt);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(pressed->isVisible());
    director().queueTouchEnded({200, 200});
    frames(1);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(pressed->isVisible());
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(button->displayedImage(), normal);
    EXPECT_EQ(eng::MenuItemSprite::create(nullptr, pressed, {}), nullptr);
}

} // namespace

namespace {

// The pointer (no button held) over an item gives it the pressed look and
// asks for the hand; leaving, a disabled menu or a held press take it away.
TEST_F(MenuTest, AnItemUnderThePointerLooksPressedAndAsksForTheHand) {
    // There is no call back, so the click step also covers a button with nothing to run.
    Button* button = Button::create({100, 100}, {40, 20}, nullptr);
    menu->addItem(button);
    // The trail adds up over the steps: each row holds the one before plus what its own step
    // appended.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool selected, hand;
        const char* trail;
    };
    const Step steps[] = {
        {"the pointer over it",
         [&] {
             director().queuePointer({100, 100});
         },
         true, true, "+"},
        {"still over it: nothing new",
         [&] {
             director().queuePointer({105, 95});
         },
         true, true, "+"},
        {"beside it",
         [&] {
             director().queuePointer({300, 300});
         },
         false, false, "+-"},
        {"back over it",
         [&] {
             director().queuePointer({100, 100});
         },
         true, true, "+-+"},
        {"a click on it keeps the look until released",
         [&] {
             director().queueTouchBegan({100, 100});
             director().queueTouchEnded({100, 100});
         },
         // pressed (again), released, lit by the pointer once more
         true, true, "+-++-+"},
        {"the menu disabled", [&] { menu->setEnabled(false); }, false, false, "+-++-+-"},
        {"enabled again under a still pointer", [&] { menu->setEnabled(true); }, true, true, "+-++-+-+"},
        {"the pointer leaves the window", [&] { director().queuePointerLeft(); }, false, false, "+-++-+-+-"},
    };
    // Enabling the menu again queues no pointer event, so the "+" it adds has to come from the
    // pointer position known from before.
    for (const Step& s : steps) {
        s.act();
        frames(1);
        EXPECT_EQ(button->isSelected(), s.selected) << s.what;
        EXPECT_EQ(director().pointerWantsHand(), s.hand) << s.what;
        EXPECT_EQ(button->trail, s.trail) << s.what;
    }
}

} // namespace

// --- focus -----------------------------------------------------------------------

// The menu's layout, shaped like the menu scene: one wide button on top and a
// row of three under it, plus a fourth one that hides or disables itself.
class FocusTest : public MenuTest {
protected:
    // Larger y is higher up, so "play" lies above the row at 275. Measured from its centre at x
    // 980, "middle" is 60 to the side, "right" 125 and "left" 245.
    void SetUp() override {
        MenuTest::SetUp();
        const struct {
            const char* name;
            Vec2 at;
            Size size;
        } layout[] = {
            {"play", {980, 430}, {300, 120}},
            {"left", {735, 275}, {110, 110}},
            {"middle", {920, 275}, {110, 110}},
            {"right", {1105, 275}, {110, 110}},
        };
        for (const auto& l : layout) {
            const std::string name = l.name;
            // The name is copied into the call back, which runs long after the loop has ended. The
            // blank behind it keeps several presses apart in one string.
            Button* b = Button::create(l.at, l.size, [this, name](MenuItem*) { pressed += name + " "; });
            b->setName(name);
            menu->addItem(b);
            // These are plain pointers, so a test that removes a button must keep it alive for as
            // long as the map is still read.
            items[name] = b;
        }
        // The menu passes the size the frame has to cover. An empty node will do, as the tests
        // count frames and never look at them.
        menu->setFocusLook([this](Size s) {
            Node* frame = Node::create();
            frame->setContentSize(s);
            ++framesMade;
            return frame;
        });
    }
    // A hidden focus and no focused item both read as "-".
    [[nodiscard]] std::string focused() const {
        return menu->isFocusShown() && menu->focusedItem() ? menu->focusedItem()->name() : "-";
    }
    // The frame is a child of the focused item, and of no other.
    [[nodiscard]] int framesShown() const {
        // The buttons have no children of their own, so each child found is a frame; 2 would mean
        // that one was left behind on the item focused before.
        int n = 0;
        for (auto& [name, item] : items) n += static_cast<int>(item->children().size());
        return n;
    }
    std::map<std::string, Button*> items;
    std::string pressed;
    int framesMade = 0;
};

TEST_F(FocusTest, KeysWalkTheLayoutAsItLooks) {
    using K = eng::KeyCode;
    // Each row starts from the focus the row before left. In the last one "right" is 155 lower
    // than "play", but its centre at 1105 is ahead of 980, and that is enough.
    const struct {
        K key;
        const char* focused;
    } walk[] = {
        {K::Down, "play"},   // the first key shows the focus where it is
        {K::Down, "middle"}, // straight below beats nearer ones to the side
        {K::Down, "middle"}, // nothing below: it stays
        {K::Left, "left"},     {K::Left, "left"},   {K::Up, "play"}, {K::Tab, "left"},    {K::Tab, "middle"},
        {K::Tab, "right"},     {K::Tab, "play"}, // Tab wraps in reading order
        {K::BackTab, "right"}, {K::Right, "right"}, {K::Up, "play"}, {K::Right, "right"}, // anything ahead counts, however far to the side
    };
    EXPECT_EQ(focused(), "-");
    for (const auto& step : walk) {
        // The key counts as handled even when the focus has nowhere to go, as with Down from the
        // bottom row.
        EXPECT_TRUE(menu->handleKeyPressed(step.key));
        EXPECT_EQ(focused(), step.focused) << "after key " << static_cast<int>(step.key);
        EXPECT_EQ(framesShown(), 1);
    }
    EXPECT_FALSE(menu->handleKeyPressed(K::P)) << "not the menu's key";
}

TEST_F(FocusTest, EnterPressesTheFocusOrTheDefaultWhileItIsHidden) {
    using K = eng::KeyCode;
    // Without a default, the first Enter only shows the focus.
    EXPECT_TRUE(menu->handleKeyReleased(K::Enter));
    EXPECT_EQ(pressed, "");
    EXPECT_EQ(focused(), "play");
    menu->handleKeyReleased(K::Space);
    EXPECT_EQ(pressed, "play ");

    menu->hideFocus();
    menu->setDefaultItem(items["right"]);
    menu->handleKeyReleased(K::Enter);
    EXPECT_EQ(pressed, "play right ") << "a hidden focus presses the default";
    menu->handleKeyPressed(K::Left);
    EXPECT_EQ(focused(), "right") << "and the focus starts there";
    // The Left before this one was spent on showing the focus. This one moves it from 1105 to
    // "middle" at 920, which is nearer than "left" at 735.
    menu->handleKeyPressed(K::Left);
    menu->handleKeyReleased(K::Enter);
    EXPECT_EQ(pressed, "play right middle ");
    EXPECT_FALSE(menu->handleKeyReleased(K::Escape));
}

TEST_F(FocusTest, AHiddenDisabledOrGoneItemGivesTheFocusUp) {
    using K = eng::KeyCode;
    menu->focus(items["middle"]);
    items["left"]->setVisible(false);
    menu->handleKeyPressed(K::Left);
    EXPECT_EQ(focused(), "middle") << "a hidden item takes no focus";
    items["middle"]->setEnabled(false);
    EXPECT_EQ(focused(), "play") << "a disabled item loses it to the first in order";
    // framesShown() below still walks over this button, so it has to outlive its removal from the
    // menu.
    RefPtr<MenuItem> keep(items["play"]);
    items["play"]->removeFromParent();
    // "left" is hidden, "middle" disabled and "play" gone, which leaves this one to take the
    // focus.
    EXPECT_EQ(focused(), "right");

    // A disabled menu takes no keys and draws no frame; enabled, it shows
    // its focus again.
    menu->focus(items["right"]);
    menu->setEnabled(false);
    EXPECT_FALSE(menu->handleKeyPressed(K::Left));
    EXPECT_FALSE(menu->handleKeyReleased(K::Enter));
    EXPECT_EQ(framesShown(), 0);
    menu->setEnabled(true);
    EXPECT_EQ(framesShown(), 1);
    EXPECT_EQ(pressed, "");
}

TEST_F(FocusTest, TheMouseMovingHidesTheFocusAndClicksStillWork) {
    menu->focus(items["left"]);
    // No button is near this point, so it is the movement itself that hides the focus.
    director().queuePointer({100, 100});
    frames(1);
    EXPECT_EQ(focused(), "-");
    EXPECT_EQ(framesShown(), 0);
    touch({1105, 275}, {}, Vec2{1105, 275});
    EXPECT_EQ(pressed, "right ");
    // The focus comes back where it was.
    menu->handleKeyPressed(eng::KeyCode::Up);
    // From "left", Up would lead to "play"; staying shows that the first key after hiding brings
    // the focus back without moving it.
    EXPECT_EQ(focused(), "left");
}
