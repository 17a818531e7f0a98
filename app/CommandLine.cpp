/*
 * Reads the arguments once from left to right into a CommandLine and gives up at the first one it
 * cannot use, returning a message in its place. Flags only set a field and options with a value
 * store the text that follows, so a repeated option keeps its last value. Paths and addresses are
 * kept as plain text; only the seed is converted here. A bad argument after --help still yields
 * the message.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cstring>

namespace {

// The whole text must be one decimal number that fits an unsigned: from_chars takes no blanks and
// no sign here, so '-1' and '+1' fail, '12x' stops short of the end and a number too large gives
// an error code.
bool parseUnsigned(const char* text, unsigned& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text;
}

} // namespace

const char* usageText() {
    return "usage: mirrapel [options]\n"
           "\n"
           "  --headless            no window: draw off-screen (1280 x 768) with silent audio\n"
           "  --script FILE         run the commands of FILE ('-' for standard input)\n"
           "  --seed N              seed the random numbers with N instead of the time\n"
           "  --data-dir DIR        where the settings store and host files live\n"
           "                        (default: the per-user data folder; a fresh temporary\n"
           "                        folder under --script)\n"
           "  --highscore-url URL   replace the highscore submission address\n"
           "  --verify FILE         play the replay FILE without display or sound and print\n"
           "                        one line of JSON saying whether it ends as it claims\n"
           "                        (exit 0 yes, 2 no, 1 unreadable)\n"
           "  --replay FILE         watch the replay FILE (Space pauses, Right and Left\n"
           "                        change the speed, Escape leaves)\n"
           "  --export-replay FILE  write the replay of the game that holds the best score\n"
           "  --verbose             write host traces and other detail to standard error\n"
           "  --help                show this text\n"
           "  --version             show the version\n";
}

std::variant<CommandLine, std::string> parseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves the loop past the argument it takes, so a value is never read as an option,
        // whatever it starts with; '-' for standard input gets through this way.
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            (void)name;
            return std::string(argv[++i]);
        };
        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--verbose") {
            cl.verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--version") {
            cl.version = true;
        } else if (arg == "--script" || arg == "--data-dir" || arg == "--highscore-url" || arg == "--seed" ||
                   arg == "--verify" || arg == "--replay" || arg == "--export-replay") {
            auto v = value(arg.c_str());
            // Fails only for an option in last place; an empty argument counts as a value.
            if (!v) return arg + " needs a value";
            if (arg == "--script") {
                cl.scriptPath = *v;
            } else if (arg == "--verify") {
                cl.verifyPath = *v;
            } else if (arg == "--replay") {
                cl.replayPath = *v;
            } else if (arg == "--export-replay") {
                cl.exportPath = *v;
            } else if (arg == "--data-dir") {
                cl.dataDir = *v;
            } else if (arg == "--highscore-url") {
                cl.highscoreUrl = *v;
            } else {
                unsigned seed = 0;
                if (!parseUnsigned(v->c_str(), seed)) return "--seed needs a whole number, not '" + *v + "'";
                cl.seed = seed;
            }
        } else {
            // Lone words end here too, and so does '--seed=5', as a value has to be an argument of
            // its own.
            return "unknown option '" + arg + "' (see --help)";
        }
    }
    return cl;
}
