/*
 * Feeds single script lines to parseScriptLine and checks which of three results comes back: a
 * ScriptCommand, a ScriptSkip for blank or comment lines, or a ScriptError. One test walks a table
 * of accepted lines and compares only the kind, a second looks at the parsed arguments, and the
 * last two cover skipped and refused lines. No script is run here, so a command that parses may
 * still fail when it is carried out.
 */
#include "app/ScriptCommand.h"

#include <gtest/gtest.h>

namespace {

using K = ScriptCommand::Kind;

// The expectation only records a failure; with another alternative, std::get then throws and ends
// the test. The reference points into p, so p must outlive it. A temporary passed in place lasts
// just to the end of the full expression.
const ScriptCommand& command(const ParsedLine& p) {
    EXPECT_TRUE(std::holds_alternative<ScriptCommand>(p));
    return std::get<ScriptCommand>(p);
}

TEST(ScriptCommand, ParsesEveryCommand) {
    struct Case {
        const char* line;
        K kind;
    };
    const Case cases[] = {
        {"tap 10 20", K::Tap},
        {"press 1.5 2", K::Press},
        {"move 3 4", K::Move},
        {"release 5 6", K::Release},
        {"cell 3 2", K::Cell},
        {"click bt-play", K::Click},
        {"key back", K::Key},
        {"key escape", K::Key},
        {"key ?", K::Key},
        {"pad a", K::Pad},
        {"pad unplug", K::Pad},
        {"focus out", K::FocusOut},
        {"close", K::Close},
        {"wait 0.5", K::Wait},
        {"frames 10", K::Frames},
        {"until 5 scene == \"menu\"", K::Until},
        {"background", K::Background},
        {"foreground", K::Foreground},
        {"shot a.png", K::Shot},
        {"dump -", K::Dump},
        {"expect play.status == 2", K::Expect},
        {"quit", K::Quit},
        {"  \ttap 1 2  ", K::Tap},
    };
    for (const Case& c : cases) {
        const ParsedLine p = parseScriptLine(c.line);
        // Fatal, because the std::get on the next line would throw on a skip or an error.
        ASSERT_TRUE(std::holds_alternative<ScriptCommand>(p)) << c.line;
        EXPECT_EQ(std::get<ScriptCommand>(p).kind, c.kind) << c.line;
    }
}

TEST(ScriptCommand, KeepsArguments) {
    const ParsedLine tap = parseScriptLine("tap 12.5 -3");
    EXPECT_FLOAT_EQ(command(tap).x, 12.5f);
    EXPECT_FLOAT_EQ(command(tap).y, -3.0f);

    // The two blanks between b and c must survive, which shows that a quoted value is not split or
    // squeezed at whitespace as the other arguments are.
    const ParsedLine until = parseScriptLine("until 2.5 data.inform == \"a b  c\"");
    ASSERT_TRUE(command(until).condition.has_value());
    EXPECT_DOUBLE_EQ(command(until).seconds, 2.5);
    EXPECT_EQ(command(until).condition->path, "data.inform");
    EXPECT_STREQ(command(until).condition->value.GetString(), "a b  c");

    const ParsedLine frames = parseScriptLine("frames 61");
    EXPECT_EQ(command(frames).frames, 61);

    const std::pair<const char*, eng::KeyCode> keys[] = {
        {"key back", eng::KeyCode::Back},
        {"key escape", eng::KeyCode::Escape},
        {"key enter", eng::KeyCode::Enter},
        {"key space", eng::KeyCode::Space},
        {"key left", eng::KeyCode::Left},
        {"key right", eng::KeyCode::Right},
        {"key up", eng::KeyCode::Up},
        {"key down", eng::KeyCode::Down},
        {"key p", eng::KeyCode::P},
        {"key h", eng::KeyCode::H},
        {"key f1", eng::KeyCode::F1},
        {"key ?", eng::KeyCode::Question},
        {"key tab", eng::KeyCode::Tab},
        {"key shift+tab", eng::KeyCode::BackTab},
        {"pad a", eng::KeyCode::PadA},
        {"pad b", eng::KeyCode::PadB},
        {"pad x", eng::KeyCode::PadX},
        {"pad y", eng::KeyCode::PadY},
        {"pad start", eng::KeyCode::PadStart},
        {"pad back", eng::KeyCode::PadBack},
        {"pad up", eng::KeyCode::PadUp},
        {"pad down", eng::KeyCode::PadDown},
        {"pad left", eng::KeyCode::PadLeft},
        {"pad right", eng::KeyCode::PadRight},
        // Plugging names no button.
        {"pad plug", eng::KeyCode::None},
        {"pad unplug", eng::KeyCode::None},
    };
    for (const auto& [line, code] : keys) EXPECT_EQ(command(parseScriptLine(line)).key, code) << line;
    EXPECT_EQ(command(parseScriptLine("pad unplug")).text, "unplug");
}

TEST(ScriptCommand, SkipsBlankLinesAndComments) {
    // A lone carriage return counts as blank: it is what remains of an empty line with CRLF
    // endings once the newline is cut off.
    for (const char* line : {"", "   ", "# a comment", "   # indented", "\r"}) {
        EXPECT_TRUE(std::holds_alternative<ScriptSkip>(parseScriptLine(line))) << line;
    }
}

TEST(ScriptCommand, RefusesBadLines) {
    // Most entries sit one step from a valid line: an argument missing, one too many, or a name
    // from the wrong device, as "pad tab" beside the accepted "key tab".
    for (const char* line :
         {"jump 1 2", "tap 1", "tap x 2", "tap 1 2 3", "cell 1.5 2", "wait", "wait -1", "wait nan", "frames 1.5",
          "key home", "key", "key enter now", "pad", "pad home", "pad a b", "pad tab", "key shift+a", "focus in",
          "close now", "click", "expect play.status", "expect a =~ 1", "expect a == {bad", "until x scene == 1",
          "until 5", "shot", "background now",
          // beyond a float, or more frames than a count holds
          "tap 1e39 2", "move 5 -4e38", "wait 1e300", "until 1e18 scene == 1"}) {
        EXPECT_TRUE(std::holds_alternative<ScriptError>(parseScriptLine(line))) << line;
    }
}

} // namespace
