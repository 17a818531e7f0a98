#include "server/verify/Sandbox.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace verify {

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
#error "the verifier's seccomp filter knows x86-64 and AArch64"
#endif

// Filled in place, never grown: this runs between fork and exec.
class Filter {
public:
    void add(std::uint16_t code, std::uint32_t k, std::uint8_t jt = 0, std::uint8_t jf = 0) {
        if (size_ < code_.size()) code_[size_] = sock_filter{code, jt, jf, k};
        ++size_;
    }
    void loadNr() { add(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)); }
    // The low 32 bits of argument i (little-endian machines only, as above).
    void loadArg(int i) {
        add(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * i));
    }
    void refuse(long nr, int error) {
        add(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 1);
        add(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error));
    }
    // Refused when any bit of mask is set in argument arg. Ends the check of
    // this call either way, so it must come after every plain refuse().
    void refuseWhenBits(long nr, int arg, std::uint32_t mask, int error) {
        onArgument(nr, arg, BPF_JSET, mask, false, error);
    }
    // Allowed only when argument arg has a bit of mask; ends the check too.
    void allowOnlyWhenBits(long nr, int arg, std::uint32_t mask, int error) {
        onArgument(nr, arg, BPF_JSET, mask, true, error);
    }
    void allowOnlyWhenEqual(long nr, int arg, std::uint32_t value, int error) {
        onArgument(nr, arg, BPF_JEQ, value, true, error);
    }
    // For call nr: test argument arg against k (BPF_JSET: any bit, BPF_JEQ:
    // equal); a match allows the call when matchAllows, else refuses it.
    void onArgument(long nr, int arg, std::uint16_t test, std::uint32_t k, bool matchAllows, int error) {
        add(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 4);
        loadArg(arg);
        add(static_cast<std::uint16_t>(BPF_JMP | test | BPF_K), k, matchAllows ? 1 : 0, matchAllows ? 0 : 1);
        add(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error));
        add(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    }
    void loadNrAgain() { loadNr(); }

    [[nodiscard]] bool install() {
        if (size_ > code_.size()) return false;
        sock_fprog program{static_cast<unsigned short>(size_), code_.data()};
        // prctl rather than seccomp(2): a service manager's system-call
        // filter for services allows the one and not always the other.
        return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
    }

private:
    std::array<sock_filter, 256> code_{};
    std::size_t size_ = 0;
};

bool installFilter() {
    Filter f;
    f.add(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    f.add(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0);
    f.add(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    f.loadNr();
#if defined(__x86_64__)
    // The x32 calls are a second table of the same calls: none of them.
    f.add(BPF_JMP | BPF_JGE | BPF_K, 0x40000000U, 0, 1);
    f.add(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
#endif
    // No network.
    f.refuse(SYS_socket, EPERM);
    f.refuse(SYS_socketpair, EPERM);
    // Nothing made, removed, renamed or changed on any file system.
    for (const long nr : {
#if defined(SYS_creat)
             static_cast<long>(SYS_creat), static_cast<long>(SYS_unlink), static_cast<long>(SYS_rename),
                 static_cast<long>(SYS_mkdir), static_cast<long>(SYS_rmdir), static_cast<long>(SYS_link),
                 static_cast<long>(SYS_symlink), static_cast<long>(SYS_chmod), static_cast<long>(SYS_chown),
                 static_cast<long>(SYS_lchown), static_cast<long>(SYS_mknod), static_cast<long>(SYS_utimes),
                 static_cast<long>(SYS_utime), static_cast<long>(SYS_futimesat),
#endif
                 static_cast<long>(SYS_truncate), static_cast<long>(SYS_ftruncate),
                 static_cast<long>(SYS_fallocate), static_cast<long>(SYS_unlinkat),
                 static_cast<long>(SYS_renameat2), static_cast<long>(SYS_mkdirat), static_cast<long>(SYS_linkat),
                 static_cast<long>(SYS_symlinkat), static_cast<long>(SYS_fchmod), static_cast<long>(SYS_fchmodat),
                 static_cast<long>(SYS_fchown), static_cast<long>(SYS_fchownat), static_cast<long>(SYS_mknodat),
                 static_cast<long>(SYS_utimensat), static_cast<long>(SYS_setxattr),
                 static_cast<long>(SYS_lsetxattr), static_cast<long>(SYS_fsetxattr),
                 static_cast<long>(SYS_removexattr), static_cast<long>(SYS_lremovexattr),
                 static_cast<long>(SYS_fremovexattr),
#if defined(SYS_renameat)
                 static_cast<long>(SYS_renameat),
#endif
         }) {
        f.refuse(nr, EPERM);
    }
    // openat2 takes its flags in a structure the filter cannot read; the C
    // library falls back to openat on ENOSYS.
    f.refuse(SYS_openat2, ENOSYS);
    // Other processes and the kernel's wider surfaces.
    for (const long nr : {
             static_cast<long>(SYS_kill), static_cast<long>(SYS_tkill), static_cast<long>(SYS_pidfd_send_signal),
                 static_cast<long>(SYS_ptrace), static_cast<long>(SYS_process_vm_readv),
                 static_cast<long>(SYS_process_vm_writev),
#if defined(SYS_fork)
                 static_cast<long>(SYS_fork), static_cast<long>(SYS_vfork),
#endif
                 static_cast<long>(SYS_unshare), static_cast<long>(SYS_setns), static_cast<long>(SYS_mount),
                 static_cast<long>(SYS_umount2), static_cast<long>(SYS_pivot_root), static_cast<long>(SYS_chroot),
                 static_cast<long>(SYS_bpf), static_cast<long>(SYS_perf_event_open), static_cast<long>(SYS_keyctl),
                 static_cast<long>(SYS_add_key), static_cast<long>(SYS_request_key),
                 static_cast<long>(SYS_io_uring_setup), static_cast<long>(SYS_io_uring_enter),
                 static_cast<long>(SYS_io_uring_register), static_cast<long>(SYS_userfaultfd),
                 static_cast<long>(SYS_open_by_handle_at), static_cast<long>(SYS_fsopen),
                 static_cast<long>(SYS_fsmount), static_cast<long>(SYS_open_tree), static_cast<long>(SYS_move_mount)
         }) {
        f.refuse(nr, EPERM);
    }
    // clone3 passes its flags in a structure too; the C library falls back
    // to clone, whose flags the filter reads.
    f.refuse(SYS_clone3, ENOSYS);

    constexpr std::uint32_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
    // The calls below end the filter's walk once they match, so each starts
    // again from the call number.
    f.refuseWhenBits(SYS_openat, 2, writing, EACCES);
#if defined(SYS_open)
    f.loadNrAgain();
    f.refuseWhenBits(SYS_open, 1, writing, EACCES);
#endif
    f.loadNrAgain();
    f.allowOnlyWhenBits(SYS_clone, 0, CLONE_THREAD, EPERM);
    f.loadNrAgain();
    f.allowOnlyWhenEqual(SYS_tgkill, 0, static_cast<std::uint32_t>(getpid()), EPERM);
    f.add(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    return f.install();
}

// Landlock: writing below every path handled and nothing granted. Missing
// from older kernels, which the seccomp filter covers.
void restrictFileSystem() {
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return;
    std::uint64_t access = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                           LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                           LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                           LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                           LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) access |= 1ULL << 13; // refer
    if (abi >= 3) access |= 1ULL << 14; // truncate
    landlock_ruleset_attr attr{};
    attr.handled_access_fs = access;
    const long ruleset = syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
    if (ruleset < 0) return;
    syscall(SYS_landlock_restrict_self, static_cast<int>(ruleset), 0);
    close(static_cast<int>(ruleset));
}

constexpr int kNiceness = 10;

bool limit(int resource, rlim_t value) {
    const rlimit r{value, value};
    return setrlimit(resource, &r) == 0;
}

} // namespace

bool enterSandbox(const SandboxPlan& plan) {
    if (plan.ownNetwork) {
        // Root may make one directly; anyone else through a user namespace
        // of its own. Refused under a service manager that forbids
        // namespaces: the filter alone then keeps the network out.
        if (unshare(CLONE_NEWNET) != 0) (void)unshare(CLONE_NEWUSER | CLONE_NEWNET);
    }
    if (geteuid() == 0) {
        constexpr gid_t nobody = 65534;
        // The kernel's calls, not the C library's, which would also change
        // the identity of every thread it counts as this process's: the
        // child shares the server's memory until it executes the verifier.
        if (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setresgid, nobody, nobody, nobody) != 0 ||
            syscall(SYS_setresuid, nobody, nobody, nobody) != 0) {
            return false;
        }
    }
    // Set after the identity change, which clears it: the verifier dies
    // with the thread that runs it, never outliving a killed server.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    const rlim_t cpu = static_cast<rlim_t>(plan.cpuSeconds);
    // SIGXCPU at the soft limit; the hard one a second later kills for sure.
    const rlimit cpuLimit{cpu, cpu + 1};
    if (setrlimit(RLIMIT_CPU, &cpuLimit) != 0) return false;
    if (plan.memoryBytes > 0 && !limit(RLIMIT_AS, static_cast<rlim_t>(plan.memoryBytes))) return false;
    if (!limit(RLIMIT_FSIZE, 0) || !limit(RLIMIT_CORE, 0)) return false;
    // Below the server's own threads: when the cores are short, answers to
    // submissions come first and replays wait in the queue. A server already
    // started nicer than that keeps its own niceness for the verifier: the
    // identity changed above may not raise a priority.
    errno = 0;
    const int serverNiceness = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return false;
    if (setpriority(PRIO_PROCESS, 0, std::max(kNiceness, serverNiceness)) != 0) return false;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    restrictFileSystem();
    return installFilter();
}

} // namespace verify
