#pragma once
// Game controllers through SDL's controller API and its mapping database.
// Every controller SDL knows is opened as it is plugged in, several at once;
// each one's buttons reach the game as the controller's key codes (KeyCode::
// PadA and so on), handed to the same sink as the keyboard's. The d-pad
// and the left stick give the four directions; a direction held repeats as
// a held arrow key does (first after 0.4 s, then every 0.1 s). The right
// stick and the triggers give nothing.

#include "engine/input/Touch.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

union SDL_Event;

namespace eng {

/// The four directions of a controller, held by its d-pad, its left stick or
/// both, and the repeat of a held one. Knows no SDL; time comes from outside.
class DirectionRepeat {
public:
    enum class Source { Dpad, Stick };
    static constexpr float kFirstRepeat = 0.4f;
    static constexpr float kRepeatEvery = 0.1f;

    /// Told what a key does: (code, down).
    using Emit = std::function<void(KeyCode, bool)>;
    explicit DirectionRepeat(Emit emit) : emit_(std::move(emit)) {}

    /// `direction` is one of KeyCode::PadUp, PadDown, PadLeft, PadRight.
    void set(KeyCode direction, Source source, bool held);
    /// Repeats what is held; `dt` in seconds.
    void advance(float dt);
    /// Lets go of everything (the controller went away).
    void releaseAll();

private:
    struct Held {
        bool dpad = false, stick = false;
        float clock = 0;  ///< seconds since the press
        float nextAt = 0; ///< when the next repeat is due
        [[nodiscard]] bool any() const { return dpad || stick; }
    };
    static std::size_t indexOf(KeyCode direction);
    Emit emit_;
    std::array<Held, 4> held_{};
};

class Gamepads {
public:
    /// Where the controllers' keys go: (code, down).
    using KeySink = std::function<void(KeyCode, bool)>;
    /// Without a sink, keys are queued with the director.
    explicit Gamepads(KeySink sink = {});
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    /// Starts SDL's controller subsystem. With `virtualOnly` (a scripted
    /// run) only virtual controllers are opened, so that a real one cannot
    /// disturb the script, and they are heard while the window has no focus.
    /// False (with a log line) when SDL cannot; the game plays on without.
    bool init(bool virtualOnly);
    void shutdown();

    /// Handles `event` when it is a controller's: true then.
    bool handle(const SDL_Event& event);
    /// Runs the repeats of held directions; `dt` in seconds.
    void advance(float dt);
    /// Controllers open now.
    [[nodiscard]] int connected() const;
    /// Runs when an open controller goes away (unplugged, out of battery).
    void onRemoved(std::function<void()> fn) { onRemoved_ = std::move(fn); }

    /// The key code of an SDL controller button, or None when the game
    /// gives it no meaning (shoulders, the stick clicks, guide).
    [[nodiscard]] static KeyCode keyOfButton(int sdlButton);

private:
    struct Pad;
    void open(int deviceIndex);
    void close(std::int32_t instance);
    void axis(std::int32_t instance, int which, int value);
    Pad* find(std::int32_t instance);

    bool started_ = false;
    bool virtualOnly_ = false;
    std::vector<Pad> open_;
    KeySink sink_;
    DirectionRepeat repeat_;
    std::function<void()> onRemoved_;
};

/// A virtual controller, attached through SDL as a real one would be
/// plugged in: the script runner's `pad` and the tests drive the whole path
/// from SDL's controller events on. One at a time.
namespace virtualpad {

/// Attaches it (the game sees it at the next frame's events); false when
/// SDL cannot or one is attached already.
bool plug();
/// Detaches it (the game sees it go at the next frame's events); false
/// when none is attached.
bool unplug();
[[nodiscard]] bool isPlugged();
/// Presses and releases `button` (a Pad key code): both reach the game in
/// the next frame's events. False when none is attached or the code is no
/// controller button.
bool press(KeyCode button);
/// Holds or lets go of `button` until told otherwise.
bool hold(KeyCode button, bool down);
/// Moves an axis of the left (0 x, 1 y) or right (2 x, 3 y) stick to
/// `value`, -32768 to 32767, y down as SDL reports it.
bool setAxis(int axis, int value);

} // namespace virtualpad

} // namespace eng
