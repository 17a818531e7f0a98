#pragma once
// Runs a script against the live game: every command advances the clock in
// the input seam's steps of 1/60 s, so a run is repeatable.

#include "engine/platform/InputSeam.h"

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace eng {
class Application;
class MenuItem;
} // namespace eng

struct ScriptCommand;

class ScriptRunner {
public:
    explicit ScriptRunner(eng::Application& app) : app_(app) {}

    /// Runs the lines of `in` as they arrive. Returns the exit status: 0 when
    /// the script or the game ended, 1 when a command failed (the reason,
    /// with `sourceName` and the line number, is on stderr).
    int run(std::istream& in, const std::string& sourceName);

    /// Starts the recorders the dump reads (effects played, host calls,
    /// links opened); a game that is not scripted never runs them. Called
    /// before the game starts, so its first calls are kept too.
    static void installRecorders();

    /// The topmost visible, enabled button or switch now showing `frame`.
    static eng::MenuItem* findButton(const std::string& frame);

private:
    enum class Outcome { Next, Quit, GameEnded, Failed };

    Outcome execute(const std::string& line);
    /// One frame, unless the application is in the background.
    bool frame();
    Outcome frames(long count);
    Outcome tap(float x, float y);
    Outcome pad(const ScriptCommand& c);
    using Kind = eng::InputSeam::Kind;
    /// Every input of a script enters the game through the seam.
    void post(Kind kind, eng::Vec2 at = {}, eng::KeyCode key = eng::KeyCode::None);
    bool fail(const std::string& why);
    void paceTextureLoads();
    void paceNetwork();

    eng::Application& app_;
    std::string source_;
    long lineNo_ = 0;
    std::optional<std::uint64_t> loadsPendingSince_;
    std::optional<std::chrono::steady_clock::time_point> lastFrameStart_;
};
