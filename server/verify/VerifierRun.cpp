#include "server/verify/VerifierRun.h"

#include "server/verify/Sandbox.h"

#include <rapidjson/document.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace verify {

namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor at the end of its scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The replay in a sealed memory file: readable through /dev/fd/3, and
// neither the verifier nor anything else can change, grow or shrink it.
int replayFile(std::string_view replay) {
    const int fd = memfd_create("replay", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    std::size_t written = 0;
    while (written < replay.size()) {
        const ssize_t n = write(fd, replay.data() + written, replay.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        written += static_cast<std::size_t>(n);
    }
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0 ||
        lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The variables a headless run of the game needs, and the sanitizers' own
// settings so that a sanitizer build of the verifier behaves in tests.
std::vector<std::string> environment() {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "LANG=C.UTF-8",
                                    "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    // A sanitizer's finding exits with a status of its own, so that it reads
    // as a crash and not as the verifier's "unreadable" (1). The leak check
    // at exit stops the process with ptrace from a forked helper, both of
    // which the fence refuses: it would fail every run.
    const auto sanitizer = [&env](const char* name, const char* extra) {
        const char* value = std::getenv(name);
        env.push_back(std::string(name) + "=" + (value ? std::string(value) + ":" : "") + extra);
    };
    sanitizer("ASAN_OPTIONS", "detect_leaks=0:exitcode=70");
    sanitizer("UBSAN_OPTIONS", "exitcode=70");
    if (const char* lsan = std::getenv("LSAN_OPTIONS")) env.push_back(std::string("LSAN_OPTIONS=") + lsan);
    return env;
}

void readAnswer(std::string_view text, RunOutcome& out) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || end + 1 != text.size()) return; // one line, nothing after it
    rapidjson::Document doc;
    doc.Parse(text.data(), end);
    if (doc.HasParseError() || !doc.IsObject()) return;
    const auto integer = [&doc](const char* name) -> std::int64_t {
        const auto it = doc.FindMember(name);
        return it != doc.MemberEnd() && it->value.IsInt64() ? it->value.GetInt64() : -1;
    };
    const auto string = [&doc](const char* name) -> std::string {
        const auto it = doc.FindMember(name);
        return it != doc.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
    };
    out.answered = true;
    out.line.assign(text.data(), end);
    out.score = integer("score");
    out.level = integer("level");
    out.device = string("device");
    out.hash = string("hash");
}

bool place(int from, int to);

// What the child needs, made before it starts.
struct ChildPlan {
    int replay;
    int answer;
    int devNull;
    const char* const* argv;
    const char* const* envp;
    SandboxPlan sandbox;
};

// The child: shares the parent's memory (the parent waits until it calls
// execve or exits) and has a copy of its descriptors.
int childMain(void* arg) {
    const ChildPlan& plan = *static_cast<const ChildPlan*>(arg);
    // Its own process group, so that a timeout kills all it started.
    setpgid(0, 0);
    // The replay first: its descriptor may be one of 0 to 2 when the
    // server was started with one of them closed.
    const int replayAt = plan.replay <= 3 ? fcntl(plan.replay, F_DUPFD_CLOEXEC, 10) : plan.replay;
    const int answerAt = plan.answer <= 3 ? fcntl(plan.answer, F_DUPFD_CLOEXEC, 10) : plan.answer;
    const int nullAt = plan.devNull <= 3 ? fcntl(plan.devNull, F_DUPFD_CLOEXEC, 10) : plan.devNull;
    if (replayAt < 0 || answerAt < 0 || nullAt < 0 || !place(replayAt, 3) || !place(nullAt, 0) ||
        !place(answerAt, 1) || !place(nullAt, 2)) {
        _exit(127);
    }
    // Nothing of the server's (its sockets, its database) stays open.
    syscall(SYS_close_range, 4U, ~0U, 0U);
    if (!enterSandbox(plan.sandbox)) _exit(126);
    execve(plan.argv[0], const_cast<char* const*>(plan.argv), const_cast<char* const*>(plan.envp));
    _exit(127);
}

// dup2 that also works when from is already to: dup2 then leaves the
// close-on-exec flag set, and the verifier would find the descriptor gone.
bool place(int from, int to) {
    if (from == to) return fcntl(to, F_SETFD, 0) == 0;
    return dup2(from, to) == to;
}

} // namespace

std::string_view runVerdictName(RunVerdict verdict) {
    switch (verdict) {
    case RunVerdict::consistent: return "consistent";
    case RunVerdict::inconsistent: return "inconsistent";
    case RunVerdict::unreadable: return "unreadable";
    case RunVerdict::crashed: return "crashed";
    case RunVerdict::overLimit: return "over_limit";
    case RunVerdict::notStarted: return "not_started";
    }
    return "not_started";
}

RunOutcome runVerifier(const std::string& program, std::string_view replay, const VerifierLimits& limits) {
    RunOutcome out;
    const auto started = Clock::now();
    Fd input(replayFile(replay));
    Fd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
    int pipeFds[2];
    if (input.get() < 0 || devNull.get() < 0 || pipe2(pipeFds, O_CLOEXEC) != 0) return out;
    Fd answerRead(pipeFds[0]);
    Fd answerWrite(pipeFds[1]);

    // Everything the child touches is made here: after fork it may only
    // make system calls.
    const std::string file = "/dev/fd/3";
    std::array<const char*, 4> argv = {program.c_str(), "--verify", file.c_str(), nullptr};
    const std::vector<std::string> env = environment();
    std::vector<const char*> envp;
    for (const std::string& e : env) envp.push_back(e.c_str());
    envp.push_back(nullptr);
    SandboxPlan plan;
    plan.cpuSeconds = limits.cpuSeconds;
    plan.memoryBytes = limits.memoryBytes;

    ChildPlan child{input.get(), answerWrite.get(), devNull.get(), argv.data(), envp.data(), plan};
    // The child runs on a stack of its own in the parent's memory, which the
    // parent leaves alone until the child has executed the verifier: no copy
    // of the server's page tables per verification (a fork's cost grows with
    // the board held in memory, and it stalls the server's threads while it
    // copies).
    std::vector<char> stack(256 * 1024);
    const pid_t pid = clone(childMain, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &child);
    if (pid < 0) return out;
    answerWrite.reset();
    input.reset();

    // Read the answer until the verifier closes its end, runs out of time or
    // says too much.
    std::string answer;
    bool overLimit = false;
    const auto deadline = started + std::chrono::milliseconds(limits.wallMs);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            overLimit = true;
            break;
        }
        pollfd p{answerRead.get(), POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue; // the deadline is checked above
        char chunk[4096];
        const ssize_t n = read(answerRead.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(n));
        if (answer.size() > limits.maxAnswerBytes) {
            overLimit = true;
            break;
        }
    }
    if (overLimit) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    // Whatever it started in its group goes with it.
    kill(-pid, SIGKILL);
    out.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    out.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

    if (overLimit) {
        out.verdict = RunVerdict::overLimit;
        return out;
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        out.verdict = sig == SIGXCPU || sig == SIGKILL ? RunVerdict::overLimit : RunVerdict::crashed;
        return out;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 126 || code == 127) {
        out.verdict = RunVerdict::notStarted;
        return out;
    }
    readAnswer(answer, out);
    if (code == 1) out.verdict = RunVerdict::unreadable;
    else if (code == 0 && out.answered) out.verdict = RunVerdict::consistent;
    else if (code == 2 && out.answered) out.verdict = RunVerdict::inconsistent;
    else out.verdict = RunVerdict::crashed;
    return out;
}

} // namespace verify
