/*
 * Plays a script against the running game, one line at a time: a line is parsed, its input is
 * posted to the seam and, where the command takes time, the application is stepped by whole frames
 * before the next line is read. Conditions are checked against a fresh state dump, not against
 * game objects. Each command yields an outcome that decides whether reading goes on, and a failed
 * one prints its reason before the run ends. Ahead of a step, texture loads and network waits are
 * paced so that a fast machine does not outrun them.
 */
#include "app/ScriptRunner.h"

#include "app/ScriptCommand.h"
#include "app/StateDump.h"
#include "engine/cache/TextureCache.h"
#include "engine/director/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/Menu.h"
#include "engine/platform/Application.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Gamepads.h"
#include "engine/platform/Http.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/QuitSignals.h"
#include "engine/platform/Window.h"
#include "engine/render/Sprite.h"
#include "play/ScenePlay.h"
#include "services/DesktopHost.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

// A texture load completes this many frames after it was first seen pending,
// however fast the machine decodes, so scripted runs repeat exactly.
constexpr std::uint64_t kTextureLoadFrames = 30;

// Rounds to the nearest frame: 0.5 s gives 30, 0.01 s gives 0.6 and so 1, 0.005 s gives 0.3 and so
// none.
long framesFor(double seconds) { return std::lround(seconds * 60.0); }

// Looks at every menu above the node, since one disabled menu is enough to block it. Visibility is
// not tested here: findTopmost never descends into a hidden node.
bool inEnabledMenus(const eng::Node* node) {
    for (const eng::Node* p = node->parent(); p; p = p->parent()) {
        if (const auto* menu = dynamic_cast<const eng::Menu*>(p); menu && !menu->isEnabled()) return false;
    }
    return true;
}

// Walks the tree in drawing order and keeps the last match: the topmost.
void findTopmost(eng::Node* node, const std::string& key, eng::MenuItem*& found) {
    if (!node->isVisible()) return;
    const auto& children = node->children();
    std::size_t i = 0;
    // Children with a negative z order are drawn before their parent, so they come first and a
    // match in the parent or a later child replaces theirs. The loop stops at the first other
    // child, so it counts on the children being sorted by z order.
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i) findTopmost(children[i], key, found);
    if (auto* item = dynamic_cast<eng::MenuItem*>(node)) {
        const eng::Sprite* image = item->displayedImage();
        const eng::SpriteFrame* shown = image ? image->spriteFrame() : nullptr;
        if (item->isEnabled() && inEnabledMenus(item) && shown && shown->name() == key) found = item;
        // Items do not nest buttons; their children are their images.
        return;
    }
    for (; i < children.size(); ++i) findTopmost(children[i], key, found);
}

} // namespace

void ScriptRunner::installRecorders() {
    eng::Audio::shared().setRecording(true);
    host::setRecording(true);
    eng::links::setRecording(true);
}

// Scripts name the frame without its extension. Null means that no scene is running or that no
// usable button shows the frame at this moment.
eng::MenuItem* ScriptRunner::findButton(const std::string& frame) {
    eng::Scene* scene = eng::Director::shared().runningScene();
    if (!scene) return nullptr;
    eng::MenuItem* found = nullptr;
    findTopmost(scene, frame + ".png", found);
    return found;
}

int ScriptRunner::run(std::istream& in, const std::string& sourceName) {
    source_ = sourceName;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNo_;
        switch (execute(line)) {
        case Outcome::Next: break;
        case Outcome::Quit: return 0;
        // The game may end with a failure of its own, which gives status 1 though no command
        // failed.
        case Outcome::GameEnded: return eng::Director::shared().endedWithFailure() ? 1 : 0;
        case Outcome::Failed: return 1;
        }
    }
    // SIGTERM or SIGINT while the runner waited for a line (the read gave
    // up): the platform's end, as between frames.
    if (eng::quitsignals::pending()) {
        eng::quitsignals::clear();
        post(Kind::Close);
    }
    return 0;
}

bool ScriptRunner::fail(const std::string& why) {
    std::cerr << source_ << ":" << lineNo_ << ": " << why << std::endl;
    return false;
}

// False means the game has asked to end, and callers stop at once. In the background nothing is
// stepped and the answer is true, so 'wait 5' passes there without moving the game's clock.
bool ScriptRunner::frame() {
    if (app_.isInBackground()) return true;
    paceTextureLoads();
    paceNetwork();
    // Nobody sees a headless frame: it is drawn only when `shot` asks,
    // which draws the same state the frame would have shown.
    app_.step(!app_.options().headless);
    return !eng::Director::shared().isEndRequested();
}

void ScriptRunner::paceTextureLoads() {
    eng::TextureCache& cache = eng::TextureCache::shared();
    const std::uint64_t now = eng::Director::shared().frameCount();
    if (cache.outstanding() == 0) {
        loadsPendingSince_.reset();
        return;
    }
    // One start frame serves all loads under way: if they are first seen at frame 100, releaseHeld
    // is called at frame 130, and a load that joins at 120 does not restart the count.
    if (!loadsPendingSince_) loadsPendingSince_ = now;
    if (now - *loadsPendingSince_ >= kTextureLoadFrames) {
        cache.releaseHeld();
        loadsPendingSince_.reset();
    }
}

void ScriptRunner::paceNetwork() {
    // Undrawn frames run far faster than real time, while an HTTP exchange
    // takes real time: as long as one is in flight a frame lasts at least
    // its 1/60 s, so an `until` bound in seconds means seconds of waiting.
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    if (eng::HttpClient::shared().inFlight() > 0 && lastFrameStart_) {
        const auto due = *lastFrameStart_ + std::chrono::microseconds(16667);
        if (now < due) std::this_thread::sleep_until(due);
    }
    // Read again after the sleep, and also with no exchange in flight, so the next frame measures
    // from the true start of this one.
    lastFrameStart_ = Clock::now();
}

ScriptRunner::Outcome ScriptRunner::frames(long count) {
    for (long i = 0; i < count; ++i) {
        if (!frame()) return Outcome::GameEnded;
    }
    return Outcome::Next;
}

ScriptRunner::Outcome ScriptRunner::tap(float x, float y) {
    // Press and release fall in separate frames, so a tap takes two and the game sees the finger
    // down for one step. If the first frame ends the game, no release is posted.
    post(Kind::TouchBegan, {x, y});
    if (!frame()) return Outcome::GameEnded;
    post(Kind::TouchEnded, {x, y});
    return frame() ? Outcome::Next : Outcome::GameEnded;
}

ScriptRunner::Outcome ScriptRunner::pad(const ScriptCommand& c) {
    if (c.text == "unplug") {
        if (!eng::virtualpad::unplug()) {
            fail("pad unplug: no controller is attached");
            return Outcome::Failed;
        }
        return frame() ? Outcome::Next : Outcome::GameEnded;
    }
    // A button on a controller not yet attached attaches it first, in a
    // frame of its own, as a player plugs it in before pressing.
    if (!eng::virtualpad::isPlugged()) {
        if (!eng::virtualpad::plug()) {
            fail("pad: the virtual controller cannot be attached");
            return Outcome::Failed;
        }
        if (!frame()) return Outcome::GameEnded;
    } else if (c.text == "plug") {
        fail("pad plug: the controller is attached already");
        return Outcome::Failed;
    }
    // The new controller has had its frame and key is None here, so there is nothing to press. By
    // contrast, 'pad a' without a controller takes two frames, one to attach and one to press.
    if (c.text == "plug") return Outcome::Next;
    if (!eng::virtualpad::press(c.key)) {
        fail("pad: the button cannot be pressed");
        return Outcome::Failed;
    }
    return frame() ? Outcome::Next : Outcome::GameEnded;
}

void ScriptRunner::post(Kind kind, eng::Vec2 at, eng::KeyCode key) { app_.input().post({kind, at, key}); }

ScriptRunner::Outcome ScriptRunner::execute(const std::string& line) {
    ParsedLine parsed = parseScriptLine(line);
    if (std::holds_alternative<ScriptSkip>(parsed)) return Outcome::Next;
    if (auto* err = std::get_if<ScriptError>(&parsed)) {
        fail(err->message);
        return Outcome::Failed;
    }
    ScriptCommand& c = std::get<ScriptCommand>(parsed);
    eng::Director& d = eng::Director::shared();
    using K = ScriptCommand::Kind;

    switch (c.kind) {
    case K::Tap: return tap(c.x, c.y);
    // Each part of a drag takes a frame of its own, so press, one move and release last three
    // frames.
    case K::Press: post(Kind::TouchBegan, {c.x, c.y}); return frame() ? Outcome::Next : Outcome::GameEnded;
    case K::Move: post(Kind::TouchMoved, {c.x, c.y}); return frame() ? Outcome::Next : Outcome::GameEnded;
    case K::Release: post(Kind::TouchEnded, {c.x, c.y}); return frame() ? Outcome::Next : Outcome::GameEnded;
    case K::Cell: {
        ScenePlay* play = ScenePlay::fromScene(d.runningScene());
        if (!play) {
            fail("cell: the play scene is not running");
            return Outcome::Failed;
        }
        const eng::Vec2 at = play->view().centreOf(c.x, c.y);
        return tap(at.x, at.y);
    }
    case K::Click: {
        eng::MenuItem* item = findButton(c.text);
        if (!item) {
            fail("click: no visible, enabled button shows '" + c.text + "'");
            return Outcome::Failed;
        }
        // The button is not triggered directly: its centre is converted from its own coordinates
        // to the world's and tapped, so the touch enters through the seam as a player's would.
        const eng::Size s = item->contentSize();
        const eng::Vec2 at = item->convertToWorldSpace({s.width / 2, s.height / 2});
        return tap(at.x, at.y);
    }
    case K::Key:
        // Both events go in before the one frame, so a script cannot hold a key across frames.
        post(Kind::KeyDown, {}, c.key);
        post(Kind::KeyUp, {}, c.key);
        return frame() ? Outcome::Next : Outcome::GameEnded;
    case K::Pad: return pad(c);
    case K::Wait: return frames(framesFor(c.seconds));
    case K::Frames: return frames(c.frames);
    case K::Until: {
        // The condition is tested before the first frame and after each one: 0.05 s allows 3
        // frames and 4 tests, and 0 s a single test. The dump is built without consuming, so the
        // recorded calls stay for a later 'dump'.
        const long limit = framesFor(c.seconds);
        for (long n = 0;; ++n) {
            const rapidjson::Document dump = buildStateDump(false);
            const rapidjson::Value& actual = resolvePath(dump, c.condition->path);
            if (compare(actual, c.condition->op, c.condition->value)) return Outcome::Next;
            if (n >= limit) {
                fail("until: " + c.condition->path + " is " + toJson(actual) + " after " +
                     std::to_string(c.seconds) + " s");
                return Outcome::Failed;
            }
            if (!frame()) return Outcome::GameEnded;
        }
    }
    case K::Expect: {
        const rapidjson::Document dump = buildStateDump(false);
        const rapidjson::Value& actual = resolvePath(dump, c.condition->path);
        if (compare(actual, c.condition->op, c.condition->value)) return Outcome::Next;
        fail("expect: " + c.condition->path + " is " + toJson(actual) + ", expected " +
             line.substr(line.find(c.condition->path) + c.condition->path.size()));
        return Outcome::Failed;
    }
    case K::Background: post(Kind::Background); return Outcome::Next;
    case K::FocusOut: post(Kind::FocusLost); return Outcome::Next;
    // Ends the run at once, without a frame, so later lines are not read.
    case K::Close: post(Kind::Close); return Outcome::GameEnded;
    case K::Foreground: post(Kind::Foreground); return Outcome::Next;
    case K::Shot: {
        eng::Window* window = app_.window();
        // Headless steps skip drawing, so without this the picture would be an older one.
        if (window && app_.options().headless) app_.redraw();
        if (!window || !window->saveScreenshot(c.text)) {
            fail("shot: cannot write '" + c.text + "'");
            return Outcome::Failed;
        }
        return Outcome::Next;
    }
    case K::Dump: {
        // Consumes the records even if the writing below fails; the next dump lists only what came
        // after this one.
        const std::string text = toJson(buildStateDump(true));
        if (c.text == "-") {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            return Outcome::Next;
        }
        std::ofstream out(c.text, std::ios::binary | std::ios::trunc);
        out << text << '\n';
        if (!out) {
            fail("dump: cannot write '" + c.text + "'");
            return Outcome::Failed;
        }
        return Outcome::Next;
    }
    case K::Quit: return Outcome::Quit;
    }
    return Outcome::Next;
}
