#pragma once
// One line of the script language, parsed.

#include "app/JsonPath.h"
#include "engine/input/Touch.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct ScriptCommand {
    enum class Kind {
        Tap,
        Press,
        Move,
        Release,
        Cell,
        Click,
        Key,
        Pad,
        Wait,
        Frames,
        Until,
        Background,
        Foreground,
        FocusOut,
        Close,
        Shot,
        Dump,
        Expect,
        Quit,
    };
    Kind kind = Kind::Quit;
    float x = 0, y = 0;                    ///< tap/press/move/release point, cell column/row
    double seconds = 0;                    ///< wait, until
    long frames = 0;                       ///< frames
    std::string text;                      ///< click frame, shot/dump file
    eng::KeyCode key = eng::KeyCode::None; ///< key; pad button (None: plug or unplug, in text)
    std::optional<Condition> condition;    ///< until, expect
};

/// Blank lines and comments.
struct ScriptSkip {};
struct ScriptError {
    std::string message;
};

using ParsedLine = std::variant<ScriptCommand, ScriptSkip, ScriptError>;

/// Parses one line; never throws, whatever the input.
ParsedLine parseScriptLine(std::string_view line);

/// The key a `key NAME` line names (None when it names none).
eng::KeyCode keyNamed(std::string_view name);
/// The controller button a `pad NAME` line names (None when it names none).
eng::KeyCode padButtonNamed(std::string_view name);
