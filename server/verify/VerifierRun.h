#pragma once
// One verification: the game's own verifier (`mirrapel --verify FILE`) run
// on one replay in a process of its own, fenced in so that a replay built
// to exploit it gains nothing: limits on CPU time, memory and wall time, no
// socket, no file it can create or change, no signal to another process,
// no process of its own beyond threads (see Sandbox.h). Whatever the
// verifier does (crashes, hangs, floods its output, exits early), the
// caller gets an outcome within the wall-time limit plus a little.

#include <cstdint>
#include <string>
#include <string_view>

namespace verify {

struct VerifierLimits {
    int cpuSeconds = 2;                     // RLIMIT_CPU; SIGXCPU at the limit
    std::int64_t memoryBytes = 512LL << 20; // RLIMIT_AS; 0: none
    int wallMs = 5000;                      // killed (with its process group) after this
    std::size_t maxAnswerBytes = 4096;      // more output than this is a refusal
};

// What the verifier said, before the server compares it with the claim.
enum class RunVerdict {
    consistent,   // exit 0: the replay ends in the state it claims
    inconsistent, // exit 2: it does not
    unreadable,   // exit 1: it cannot be read
    crashed,      // killed by a signal, another exit status, or an answer that is no JSON line
    overLimit,    // CPU time, wall time or output size ran out
    notStarted,   // the verifier could not be run at all (a server fault, not the replay's)
};

// The short name used in logs and metrics.
[[nodiscard]] std::string_view runVerdictName(RunVerdict verdict);

struct RunOutcome {
    RunVerdict verdict = RunVerdict::notStarted;
    // From the answer line, when it was read.
    bool answered = false;
    std::int64_t score = -1;
    std::int64_t level = -1;
    std::string device;     // the replay's device identifier, when the answer names it
    std::string hash;       // the final state's hash
    std::string line;       // the answer line itself, for the log and tests
    double cpuSeconds = 0;  // user and system time of the verifier
    double wallSeconds = 0; // from start to reaped
};

// Runs `program --verify /dev/fd/3` with the replay on descriptor 3 (a
// sealed memory file: the verifier cannot change it) and an empty
// environment but for the variables the game needs to run headless. Safe
// to call from several threads at once.
[[nodiscard]] RunOutcome runVerifier(const std::string& program, std::string_view replay,
                                     const VerifierLimits& limits);

} // namespace verify
