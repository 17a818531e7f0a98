/*
 * Builds the server's configuration from settings files and the command line, or says why it
 * cannot. One table holds the settings, each with its name, help text and a function that checks
 * and stores a value; file lines, flags and the help text all work from it, so an entry added
 * there serves all three. parseArgs applies the files first and the flags in a second pass, then
 * checks what concerns several settings at once. Errors travel back as texts, with each level
 * putting the place or the name in front.
 */
#include "server/hscore/Config.h"

#include "server/hscore/PlayerToken.h"
#include "server/hscore/Submission.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>

#ifndef MIRRAPEL_HSCORE_VERIFIER
// A macro and not a constant, because the help text of --verifier joins it to its neighbouring
// string literals. A value given by the build must therefore be a string literal too.
#define MIRRAPEL_HSCORE_VERIFIER "/usr/games/mirrapel"
#endif

namespace hscore {

std::string defaultVerifier() { return MIRRAPEL_HSCORE_VERIFIER; }

int defaultVerifyMemoryMb() {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer maps terabytes of address space for its shadow memory, so a process built
    // with it could not start under such a limit; 0 means none.
    return 0;
#else
    return 512;
#endif
}

namespace {

// Settings by name, as flags ("--name VALUE") and as file lines
// ("name = VALUE") alike, so there is one list to learn.
struct Setting {
    // The three views do not own their text, so they must be given string literals or something
    // else that lives as long as the table.
    std::string_view name;
    std::string_view arg;
    std::string_view help;
    // The error is worded to follow the setting's name, as in "--workers expects a whole number
    // from 1 to 1024".
    std::function<std::optional<std::string>(Config&, const std::string&)> apply; // an error text or nothing
};

std::optional<int> parseInt(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must be the whole text: "12x", "+5", " 5" and an empty text are refused, and so
    // is a number too large for an int. Both limits are allowed values.
    if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

// Answers are JSON: a text that is not valid UTF-8 could not be sent.
bool isValidUtf8(const std::string& text) {
    // The check is a by-product of writing: with the validating flag String() returns false on
    // malformed UTF-8. What lands in the buffer is thrown away.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
                      rapidjson::kWriteValidateEncodingFlag>
        writer(buffer);
    return writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// Looks at the form only: a lower-case scheme, at least one character after it, and no blank, line
// break, double quote or angle bracket.
bool isHttpUrl(std::string_view url) {
    const bool scheme = url.starts_with("http://") || url.starts_with("https://");
    // Without "//" the search gives npos and the sum wraps to 1, but then scheme is false and
    // decides the result.
    const size_t rest = url.find("//") + 2;
    return scheme && url.size() > rest && url.find_first_of(" \t\r\n\"<>") == std::string_view::npos;
}

std::optional<std::string> applyListen(Config& c, const std::string& value) {
    // The last colon separates the port, so an IPv6 address keeps its own: "[::1]:8765" gives the
    // host ::1, freed of its brackets below, and port 8765.
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos) return "expects HOST:PORT";
    std::string host = value.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const auto port = parseInt(std::string_view(value).substr(colon + 1), 0, 65535);
    if (host.empty() || !port) return "expects HOST:PORT with a port from 0 to 65535";
    // Reached only when both halves are valid, so a bad value never changes just one of them.
    c.host = host;
    c.port = *port;
    return std::nullopt;
}

// A setting holding a whole number from low to high.
Setting intSetting(std::string_view name, std::string_view arg, std::string_view help, int Config::*field, int low,
                   int high) {
    // The pointer to member lets one lambda serve every int field of Config. Field and limits are
    // captured by value, because the lambda stays in the table long after this call.
    return {name, arg, help, [field, low, high](Config& c, const std::string& v) -> std::optional<std::string> {
                const auto n = parseInt(v, low, high);
                if (!n)
                    return "expects a whole number from " + std::to_string(low) + " to " + std::to_string(high);
                c.*field = *n;
                return std::nullopt;
            }};
}

// Built on first use and constant from then on, so the pointers findSetting hands out stay valid.
// The order of the entries is their order in the help text. Limits and defaults named in a help
// text are plain words and must be changed along with the code.
const std::vector<Setting>& settings() {
    static const std::vector<Setting> list = {
        {"listen", "HOST:PORT", "address to listen on (default 127.0.0.1:8765; port 0 picks a free one)",
         applyListen},
        {"data", "DIR", "folder of the score database, created if missing (default ./mirrapel-hscore-data)",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             if (v.empty()) return "expects a folder";
             c.dataDir = v;
             return std::nullopt;
         }},
        {"store", "URI",
         "keep scores in PostgreSQL, shared by several servers: a postgresql:// URI, its password in ~/.pgpass"
         " (default: SQLite in --data)",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             // Only the scheme is looked at; the rest of the URI is stored as given.
             if (!v.starts_with("postgresql://") && !v.starts_with("postgres://")) {
                 return "expects a postgresql:// URI";
             }
             c.store = v;
             return std::nullopt;
         }},
        {"game-id", "ID", "accepted game identifier; repeat for several (default 4719053826143970)",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             if (!isValidIdentifier(v)) return "expects 1 to 64 characters of A-Z a-z 0-9 . _ -";
             // Adds to the list, which is what makes the setting repeatable; applySetting has
             // emptied it before the first identifier of a source.
             c.gameIds.push_back(v);
             return std::nullopt;
         }},
        {"info", "TEXT", "information text sent with every answer",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             if (!isValidUtf8(v)) return "expects UTF-8 text";
             c.info = v;
             return std::nullopt;
         }},
        {"version", "N", "newest version number of the game (default 25)",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             const auto n = parseInt(v, 0, std::numeric_limits<std::int32_t>::max());
             if (!n) return "expects a whole number from 0 to 2147483647";
             c.newestVersion = *n;
             return std::nullopt;
         }},
        {"gift", "URL", "gift link sent with every answer (default none)",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             // An empty value is allowed here, so a flag can take back a gift link that the file
             // has set.
             if (!v.empty() && !isHttpUrl(v)) return "expects an http or https address";
             c.giftUrl = v;
             return std::nullopt;
         }},
        {"public-base", "URL",
         "address players reach this server at, for page links (default http://LISTEN, https:// with --tls-cert)",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             if (!isHttpUrl(v)) return "expects an http or https address";
             // Trailing slashes are cut, however many there are, so appending a path that begins
             // with a slash gives a single one.
             std::string base = v;
             while (base.ends_with('/')) base.pop_back();
             c.publicBase = base;
             return std::nullopt;
         }},
        intSetting("head-timeout", "SECONDS",
                   "time a client has to send a request's head, from connecting or its last answer (default 5)",
                   &Config::headTimeoutSeconds, 1, 3600),
        intSetting("body-timeout", "SECONDS", "time to send a request's body, and to take its answer (default 10)",
                   &Config::bodyTimeoutSeconds, 1, 3600),
        intSetting("max-connections", "N", "open connections in all; the excess is answered 503 (default 10000)",
                   &Config::maxConnections, 1, 1000000),
        intSetting("max-connections-per-address", "N",
                   "open connections of one client address, IPv6 by its /64 (default 64)",
                   &Config::maxConnectionsPerAddress, 1, 1000000),
        intSetting("workers", "N", "threads that run requests (default one per core, at least 4)",
                   &Config::workers, 1, 1024),
        intSetting("rate-per-address", "N",
                   "submissions a minute from one client address, the excess refused (default 600, 0: no limit)",
                   &Config::ratePerAddress, 0, 100000000),
        intSetting("rate-per-device", "N",
                   "submissions a minute of one device, the excess refused (default 30, 0: no limit)",
                   &Config::ratePerDevice, 0, 100000000),
        {"verify", "off|mark|require",
         "replays of the games: ignored, checked and marked on the boards, or needed to be ranked (default mark)",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             // The words must match exactly, in lower case; any other leaves the mode as it was.
             if (v == "off") c.verifyMode = VerifyMode::off;
             else if (v == "mark") c.verifyMode = VerifyMode::mark;
             else if (v == "require") c.verifyMode = VerifyMode::require;
             else return "expects off, mark or require";
             return std::nullopt;
         }},
        {"verifier", "FILE", "the game's executable, which verifies a replay (default " MIRRAPEL_HSCORE_VERIFIER ")",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             if (v.empty()) return "expects a file";
             c.verifier = v;
             return std::nullopt;
         }},
        {"verify-precheck", "on|off",
         "read each replay with the game's replay reader before queueing it (default on; off only to test a"
         " verifier of your own with files that are no replays)",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             if (v != "on" && v != "off") return "expects on or off";
             // Only the two words get this far, so whatever is not "on" is "off".
             c.verifyPrecheck = v == "on";
             return std::nullopt;
         }},
        intSetting("verify-workers", "N", "verifier processes at once (default half the cores, at least 1)",
                   &Config::verifyWorkers, 1, 1024),
        intSetting("verify-queue", "N", "replays waiting for a verifier at most; beyond, refused (default 1000)",
                   &Config::verifyQueue, 1, 1000000),
        intSetting("verify-cpu", "SECONDS", "CPU time of one verification (default 2)", &Config::verifyCpuSeconds,
                   1, 3600),
        intSetting("verify-memory", "MB", "address space of one verification, 0 for no limit (default 512)",
                   &Config::verifyMemoryMb, 0, 1048576),
        intSetting("verify-timeout", "SECONDS", "wall time of one verification (default 5)",
                   &Config::verifyTimeoutSeconds, 1, 3600),
        {"tls-cert", "FILE", "serve HTTPS with this PEM certificate chain (with --tls-key)",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             // An empty name must not get through, here or for the key: parseArgs takes an empty
             // path to mean that the file was not given.
             if (v.empty()) return "expects a file";
             c.tlsCertificate = v;
             return std::nullopt;
         }},
        {"tls-key", "FILE", "the PEM private key of --tls-cert",
         [](Config& c, const std::string& v) -> std::optional<std::string> {
             if (v.empty()) return "expects a file";
             c.tlsKey = v;
             return std::nullopt;
         }},
    };
    return list;
}

// Compares whole names, so abbreviations are not found, and returns null for an unknown one. The
// table keeps ownership of the result.
const Setting* findSetting(std::string_view name) {
    for (const Setting& s : settings()) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// Returns a view into the caller's text, which must outlive it. Cutting \r lets files with Windows
// line endings read the same.
std::string_view trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    // With nothing but blanks, first is npos, and substr would throw.
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Applies one setting, keeping track of the first --game-id so that it
// replaces the default list instead of adding to it.
std::optional<std::string> applySetting(Config& config, bool& gameIdsGiven, const Setting& setting,
                                        const std::string& value) {
    // The flag belongs to one source: the files share one, the command line has its own. With B
    // and C in the file and D as a flag, B replaces the default list, C joins it, and D then
    // replaces both.
    if (setting.name == "game-id" && !gameIdsGiven) {
        config.gameIds.clear();
        gameIdsGiven = true;
    }
    return setting.apply(config, value);
}

// Applies the lines from top to bottom, a later one overriding an earlier one, and stops at the
// first error. Config then holds the lines before it, but parseArgs returns only the error.
std::optional<std::string> readConfigFile(const std::string& path, Config& config, bool& gameIdsGiven) {
    std::ifstream in(path);
    if (!in) return "cannot read config file " + path;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string_view text = trim(line);
        // A # opens a comment only as the first character of a line; further on it is part of the
        // value.
        if (text.empty() || text.front() == '#') continue;
        // The first equals sign divides the line, so a value may contain more of them, as the
        // query of a URI does.
        const size_t eq = text.find('=');
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (eq == std::string_view::npos) return where + "expects NAME = VALUE";
        const std::string name(trim(text.substr(0, eq)));
        // Flags that parseArgs handles itself, such as quiet, are not in the table and count as
        // unknown in a file.
        const Setting* setting = findSetting(name);
        if (setting == nullptr) return where + "unknown setting '" + name + "'";
        // An empty value is passed on, and the setting decides: gift takes it, data refuses it.
        if (auto error = applySetting(config, gameIdsGiven, *setting, std::string(trim(text.substr(eq + 1))))) {
            return where + name + " " + *error;
        }
    }
    return std::nullopt;
}

} // namespace

int workerCount(const Config& config) {
    // The setting accepts 1 and up, so 0 means that none was given. hardware_concurrency() may
    // return 0 when it cannot tell, which the minimum covers: 2 cores or an unknown number give 4
    // threads, 16 cores give 16.
    return config.workers > 0 ? config.workers : std::max(4, static_cast<int>(std::thread::hardware_concurrency()));
}

int verifyWorkerCount(const Config& config) {
    // Half the cores, rounded down: 7 give 3, while 1 core or an unknown number gives 0 and is
    // raised to 1.
    return config.verifyWorkers > 0 ? config.verifyWorkers
                                    : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2);
}

std::string usageText() {
    std::string text = "Usage: mirrapel-hscore [options]\n"
                       "Serves the game's highscore submissions (POST /hscore4) and the leaderboard page.\n\n";
    const auto add = [&text](std::string_view flag, std::string_view help) {
        std::string left = "  " + std::string(flag);
        // Help texts start in column 24. "  --data DIR" has 12 characters and is padded; a left
        // part of 24 or more would touch its help text, so that moves to the next line.
        if (left.size() < 24) left.resize(24, ' ');
        else left += "\n" + std::string(24, ' ');
        text += left + std::string(help) + "\n";
    };
    for (const Setting& s : settings()) add("--" + std::string(s.name) + " " + std::string(s.arg), s.help);
    // These flags are not in the table, as parseArgs handles them itself, so their help has to be
    // kept up by hand.
    add("--config FILE", "read settings from FILE, lines of NAME = VALUE with the names above; flags win");
    add("--quiet", "no log line per request");
    add("--remove TOKEN", "take the device with this token off the board of --data or --store and exit, instead of"
                          " serving (status 0: removed, 3: no such device)");
    add("--help", "show this text");
    return text;
}

ParsedArgs parseArgs(int argc, const char* const* argv) {
    Config config;
    bool gameIdsGiven = false;
    // Skips the program's name, so argc must be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);

    // The file first, so that flags override it whatever their order.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--config") continue;
        // Several files are read in the order given, the later one winning, while their game
        // identifiers add up because they share gameIdsGiven.
        if (i + 1 >= args.size()) return ConfigError{"--config expects a file"};
        if (auto error = readConfigFile(args[i + 1], config, gameIdsGiven)) return ConfigError{*error};
    }
    // Flags replace the file's game list rather than adding to it.
    bool flagGameIdsGiven = false;
    // Held back until all arguments are read, since the removal needs the final --data or --store,
    // which may come after it.
    std::optional<std::string> removeToken;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Ends the pass at once, so mistakes in later arguments go unreported.
        if (arg == "--help" || arg == "-h") return HelpRequest{usageText()};
        if (arg == "--remove" || arg.starts_with("--remove=")) {
            if (arg == "--remove" && i + 1 >= args.size()) return ConfigError{"--remove expects TOKEN"};
            // The 9 is the length of "--remove=". In the other form the token is the next
            // argument, and ++i keeps the loop from reading it as an option.
            removeToken = arg == "--remove" ? args[++i] : arg.substr(9);
            if (!isWellFormedToken(*removeToken)) {
                return ConfigError{"--remove expects a token of 24 hex digits (the me= of a page link)"};
            }
            continue;
        }
        if (arg == "--quiet") {
            config.quiet = true;
            continue;
        }
        if (arg == "--config") {
            // The first pass has read the file and made sure its name is there; here it is only
            // stepped over.
            ++i;
            continue;
        }
        std::string name;
        std::string value;
        // Tells "--gift=", which gives an empty value, from "--gift", whose value is the next
        // argument.
        bool hasValue = false;
        if (arg.starts_with("--")) {
            const size_t eq = arg.find('=');
            // In "--data=scores" the sign is at 6, so the name is the 4 characters from position
            // 2.
            name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                hasValue = true;
            }
        }
        // The name is empty for an argument without leading dashes and for a bare "--", and both
        // are refused as unknown.
        const Setting* setting = name.empty() ? nullptr : findSetting(name);
        if (setting == nullptr) return ConfigError{"unknown option '" + arg + "' (see --help)"};
        if (!hasValue) {
            if (i + 1 >= args.size()) return ConfigError{"--" + name + " expects " + std::string(setting->arg)};
            // Taken as it stands, even when it begins with dashes.
            value = args[++i];
        }
        if (auto error = applySetting(config, flagGameIdsGiven, *setting, value)) {
            return ConfigError{"--" + name + " " + *error};
        }
    }
    if (config.gameIds.empty()) return ConfigError{"no game identifier to accept"};
    // Checked after both passes, because one of the two may come from the file and the other from
    // a flag.
    if (config.tlsCertificate.empty() != config.tlsKey.empty()) {
        return ConfigError{"--tls-cert and --tls-key go together"};
    }
    // The configuration goes along because it says which store to remove the device from. The
    // checks above apply to a removal too.
    if (removeToken) return RemoveRequest{config, *removeToken};
    return RunRequest{config};
}

} // namespace hscore
