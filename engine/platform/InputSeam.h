#pragma once
// The one place where input and time enter the game.
//
// Every input the scenes act on (touches, keys, the pointer, the focus, the
// background and the platform's end) is posted here by whatever produced it
// (the window's events, a script's commands, a game controller) and
// delivered to the director or the application; every step of game time is
// run from here. A recorder taps what is delivered and each step; a
// playback source takes the place of the live inputs. Nothing else feeds
// the director's input queues or advances its clock in a running game.
//
// Time: the game advances in fixed steps of exactly 1/60 s, and drawing is
// apart from them (the loop runs as many steps as real time calls for, then
// draws once). A replay is therefore its inputs and the step each arrived
// before: no frame times are kept, and the same inputs at the same steps
// give the same game whatever the machine's frame times were.

#include "engine/core/Math.h"
#include "engine/input/Touch.h"

#include <cstdint>
#include <vector>

namespace eng {

class Application;
class Renderer;

class InputSeam {
public:
    /// The game's time step, in seconds.
    static constexpr float kStep = 1.0f / 60.0f;

    enum class Kind : std::uint8_t {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        KeyDown,
        KeyUp,
        Pointer,     ///< the pointer, no button held, is at `at`
        PointerLeft, ///< the pointer left the window
        FocusLost,
        Background,
        Foreground,
        Close, ///< the platform ends the application
    };
    struct Event {
        Event() = default;
        Event(Kind k, Vec2 where = {}, KeyCode code = KeyCode::None) : kind(k), at(where), key(code) {}
        Kind kind = Kind::TouchBegan;
        Vec2 at;                     ///< touches and the pointer, logical units
        KeyCode key = KeyCode::None; ///< keys
    };

    /// Sees what the seam delivers, in order: each event before the step it
    /// is delivered before, and each step once it has run.
    class Tap {
    public:
        virtual ~Tap() = default;
        virtual void delivered(std::uint64_t step, const Event& event) = 0;
        virtual void stepped(std::uint64_t step) = 0;
    };
    /// Takes the place of the live inputs while it is set.
    class Source {
    public:
        virtual ~Source() = default;
        /// Appends the events to deliver before `step` runs.
        virtual void eventsBefore(std::uint64_t step, std::vector<Event>& out) = 0;
        /// A live input that the source replaced (the watcher's own keys).
        virtual void live(const Event&) {}
        /// Steps to run for each step of real time: 0 stands still.
        [[nodiscard]] virtual long speed() const { return 1; }
    };

    explicit InputSeam(Application& app) : app_(app) {}
    InputSeam(const InputSeam&) = delete;
    InputSeam& operator=(const InputSeam&) = delete;

    /// A live input. Touch and pointer positions are rounded to whole
    /// logical units here, so that the game sees exactly what a replay
    /// keeps. While a source is set it goes to the source instead, except
    /// the platform's end, which is always the platform's.
    void post(Event event);
    /// Runs one step of kStep: a source's events for it are delivered first,
    /// then the director's frame, drawn into `renderer` unless it is null.
    void step(Renderer* renderer);
    /// Steps run so far.
    [[nodiscard]] std::uint64_t steps() const { return steps_; }

    /// At most one each; null removes it. Neither is owned.
    void setTap(Tap* tap) { tap_ = tap; }
    void setSource(Source* source) { source_ = source; }
    [[nodiscard]] Source* source() const { return source_; }

private:
    void deliver(const Event& event);

    Application& app_;
    Tap* tap_ = nullptr;
    Source* source_ = nullptr;
    std::uint64_t steps_ = 0;
    std::vector<Event> batch_;
};

} // namespace eng
