#pragma once
// The command line of the game binary.

#include <optional>
#include <string>
#include <variant>

struct CommandLine {
    bool headless = false;
    std::optional<std::string> scriptPath; ///< "-" reads standard input
    std::optional<unsigned> seed;
    std::optional<std::string> dataDir;
    std::optional<std::string> highscoreUrl;
    std::optional<std::string> verifyPath; ///< --verify: check a replay, headless, and exit
    std::optional<std::string> replayPath; ///< --replay: watch a replay
    std::optional<std::string> exportPath; ///< --export-replay: write the best game's replay
    bool verbose = false;
    bool help = false;
    bool version = false;
};

/// The options, or a message saying what is wrong with the arguments.
std::variant<CommandLine, std::string> parseCommandLine(int argc, const char* const* argv);

/// The text of --help.
const char* usageText();
