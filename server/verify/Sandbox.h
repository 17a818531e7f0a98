#pragma once
// The fence around a verifier process, entered in the child between its
// start and exec. The child shares the server's memory until then (a
// vfork-like start, so that starting it does not copy the page tables of a
// server holding a million devices), so everything here is plain system
// calls on memory prepared beforehand: no allocation, no lock, no C
// library call that keeps state for the whole process.
//
// What it takes away, each for its own reason:
// - sockets: a seccomp filter refuses socket() and socketpair(), and no
//   socket is inherited, so the process has no network at all; where the
//   system lets us, it also gets a network namespace of its own (empty).
// - writing: the filter refuses opening a file for writing and every call
//   that makes, removes, renames or changes a file; Landlock, where the
//   kernel has it, refuses the same below every path. Its answer goes to a
//   pipe it inherits, the only thing it can write.
// - other processes: no signal but to itself, no ptrace, no fork (threads
//   are allowed), no io_uring (its requests bypass the filter).
// - resources: CPU time, address space, file size 0, no core file, and a
//   lower priority than the server's threads (nice 10).
// - identity: run by root, it becomes nobody first.

#include <cstdint>

namespace verify {

struct SandboxPlan {
    int cpuSeconds = 2;
    std::int64_t memoryBytes = 0; // 0: no address-space limit
    bool ownNetwork = true;       // try an empty network namespace as well
};

// Applies plan to the calling (child) process. False when a part that the
// fence cannot do without (the seccomp filter, the identity change, the
// limits) failed; the caller must then exit instead of running the verifier.
[[nodiscard]] bool enterSandbox(const SandboxPlan& plan);

} // namespace verify
