#pragma once
// The front end's test fixture: the game's test world (headless window,
// silent audio, desktop host, fresh store, atlases) plus helpers that run
// frames and touch the screen the way a player would.

#include "engine/director/Director.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Scene.h"
#include "engine/input/Menu.h"
#include "engine/platform/Audio.h"
#include "engine/core/Files.h"
#include "engine/platform/Http.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/Settings.h"
#include "engine/platform/Window.h"
#include "engine/render/Sprite.h"
#include "services/AssetCatalogue.h"
#include "services/AudioManager.h"
#include "services/DesktopHost.h"
#include "services/ResourceManager.h"
#include "state/DataHolder.h"
#include "state/Random.h"
#include "support/GameEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fe {

inline constexpr float kFrame = 1.0f / 60.0f;

class FrontendTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        setGameSeed(7);
    }

    void TearDown() override {
        eng::Director::shared().reset();
        // An answer still travelling must not reach the next test's world.
        waitFor(
            [] {
                eng::MainQueue::shared().drain();
                return eng::HttpClient::shared().inFlight() == 0;
            },
            1000);
        GameTest::TearDown();
    }

    static void drainRecords() {
        host::takeCalls();
        eng::Audio::shared().takePlayed();
        eng::links::takeOpened();
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) eng::Director::shared().runFrame(kFrame, nullptr);
    }

    static void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

    /// Runs frames (sleeping a little between them, for threads to finish)
    /// until `done` holds; false when it never did within `maxFrames`.
    static bool runUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            eng::Director::shared().runFrame(kFrame, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    /// Polls `done` without running frames.
    static bool waitFor(const std::function<bool()>& done, int tries) {
        for (int i = 0; i < tries; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    static void press(eng::Vec2 p) {
        eng::Director::shared().queueTouchBegan(p);
        frames(1);
    }
    static void release(eng::Vec2 p) {
        eng::Director::shared().queueTouchEnded(p);
        frames(1);
    }
    static void tap(eng::Vec2 p) {
        press(p);
        release(p);
    }
    static void backKey() {
        eng::Director::shared().queueKey(eng::KeyCode::Back, true);
        eng::Director::shared().queueKey(eng::KeyCode::Back, false);
        frames(1);
    }

    /// Frame name of the image `item` shows now, without ".png".
    static std::string shownFrame(const eng::MenuItem& item) {
        const eng::Sprite* image = item.displayedImage();
        if (!image || !image->spriteFrame()) return {};
        std::string name = image->spriteFrame()->name();
        if (name.size() > 4 && name.ends_with(".png")) name.resize(name.size() - 4);
        return name;
    }

    /// Every button or switch under `root` showing `frame`, in drawing order.
    static void collectButtons(eng::Node* root, const std::string& frame, bool onlyActive,
                               std::vector<eng::MenuItem*>& out) {
        for (eng::Node* child : root->children()) {
            if (auto* item = dynamic_cast<eng::MenuItem*>(child)) {
                const auto* menu = dynamic_cast<const eng::Menu*>(item->parent());
                const bool active = item->isVisibleOnScreen() && item->isEnabled() && menu && menu->isEnabled();
                if (shownFrame(*item) == frame && (active || !onlyActive)) out.push_back(item);
                continue;
            }
            collectButtons(child, frame, onlyActive, out);
        }
    }

    /// The topmost visible, enabled button showing `frame`, or null.
    static eng::MenuItem* button(const std::string& frame, bool onlyActive = true) {
        eng::Scene* scene = eng::Director::shared().runningScene();
        if (!scene) return nullptr;
        std::vector<eng::MenuItem*> found;
        collectButtons(scene, frame, onlyActive, found);
        return found.empty() ? nullptr : found.back();
    }

    /// The centre of `node` on screen.
    static eng::Vec2 centre(const eng::Node& node) {
        const eng::Size s = node.contentSize();
        return node.convertToWorldSpace({s.width / 2, s.height / 2});
    }

    /// Taps the button showing `frame`; false when there is none.
    static bool click(const std::string& frame) {
        eng::MenuItem* item = button(frame);
        if (!item) return false;
        tap(centre(*item));
        return true;
    }
};

} // namespace fe
