#pragma once
// The server's settings: defaults, command-line flags and an optional file.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace hscore {

// How replays count: not at all; every best ranked and the verified ones
// marked; only verified bests ranked.
enum class VerifyMode { off, mark, require };

// Where the game's executable is installed: the verifier by default.
[[nodiscard]] std::string defaultVerifier();
// 512, but 0 (no limit) in a sanitizer build, whose verifier reserves
// terabytes of address space for its shadow memory at start.
[[nodiscard]] int defaultVerifyMemoryMb();

struct Config {
    std::string host = "127.0.0.1";                          // address to listen on
    int port = 8765;                                         // 0 picks a free port
    std::string dataDir = "mirrapel-hscore-data";            // folder of the database, created if missing
    std::string store;                                       // empty: SQLite in dataDir; else a postgresql:// URI
    std::vector<std::string> gameIds = {"4719053826143970"}; // accepted "Gi" values
    std::string info = "Thanks for playing Mirrapel!";       // "I" of every answer
    std::int32_t newestVersion = 25;                         // "V" of every answer
    std::string giftUrl;                                     // "Gf" of every answer, empty for no gift
    std::string publicBase;                                  // base of the page links; empty: http://host:port
    bool quiet = false;                                      // no per-request log lines
    // Slow and crowding clients.
    int headTimeoutSeconds = 5;        // a request's head, from waiting for it to its blank line
    int bodyTimeoutSeconds = 10;       // its body, and again writing the answer
    int maxConnections = 10000;        // open connections in all
    int maxConnectionsPerAddress = 64; // open connections of one client address (IPv6: its /64)
    int workers = 0;                   // threads running requests; 0: one per core, at least 4
    // Abuse.
    int ratePerAddress = 600; // submissions a minute from one client address; 0: no limit
    int ratePerDevice = 30;   // submissions a minute of one device; 0: no limit
    // HTTPS served directly, both or neither.
    std::string tlsCertificate;
    std::string tlsKey;
    // Replays.
    VerifyMode verifyMode = VerifyMode::mark;
    std::string verifier = defaultVerifier();     // run as VERIFIER --verify FILE
    int verifyWorkers = 0;                        // verifier processes at once; 0: half the cores, at least 1
    int verifyQueue = 1000;                       // replays waiting at most; beyond, refused at once
    int verifyCpuSeconds = 2;                     // CPU time of one verifier process
    int verifyMemoryMb = defaultVerifyMemoryMb(); // its address space; 0: no limit
    int verifyTimeoutSeconds = 5;                 // its wall time
    // Read each replay with the game's replay reader before queueing it:
    // one that is no replay, names another device or claims another score
    // is refused at once, without a verifier process. Off only to test the
    // verifier pool with a verifier of one's own and files that are no
    // replays (the server's tests do).
    bool verifyPrecheck = true;
};

// Verifier processes at once: config.verifyWorkers, or half the cores.
[[nodiscard]] int verifyWorkerCount(const Config& config);

// What the command line asked for.
struct RunRequest {
    Config config;
};
// An operator's command instead of serving: take a device off the board.
struct RemoveRequest {
    Config config; // where the store is
    std::string token;
};
struct HelpRequest {
    std::string text;
};
struct ConfigError {
    std::string message; // one line, naming the flag or the file line
};
using ParsedArgs = std::variant<RunRequest, RemoveRequest, HelpRequest, ConfigError>;

// Threads that run requests: config.workers, or one per core, at least 4.
[[nodiscard]] int workerCount(const Config& config);

// The usage text of --help.
[[nodiscard]] std::string usageText();

// Reads argv (argv[0] is the program). "--config FILE" is read first and
// the other flags override it, wherever they stand. "--game-id" may repeat:
// the identifiers given by flags replace those of the file, and either
// replaces the default.
[[nodiscard]] ParsedArgs parseArgs(int argc, const char* const* argv);

} // namespace hscore
