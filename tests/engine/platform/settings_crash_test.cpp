// A child process writes to the store as fast as it can and reports every
// write that returned; the parent kills it with SIGKILL mid-stream and then
// finds each reported write in the store. Groups written in one transaction
// are found whole or not at all.

#include "engine/platform/Settings.h"
#include "platform_test_support.h"

#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <vector>

namespace {

[[noreturn]] void childWrites(const std::string& dir, int out) {
    eng::Settings store;
    if (store.open(dir) != eng::StoreAccess::Writable) _exit(2);
    for (std::int32_t i = 0;; ++i) {
        bool ok = store.setInteger("k" + std::to_string(i), i) == eng::WriteResult::Stored;
        if (i % 3 == 0) {
            // A group: both halves of the pair, or neither.
            eng::WriteResult result = eng::WriteResult::Refused;
            store.write({{"pair-a", eng::Settings::Value{std::int64_t{i}}},
                         {"pair-b", eng::Settings::Value{std::int64_t{i}}}},
                        [&result](eng::WriteResult r) { result = r; });
            ok = result == eng::WriteResult::Stored && ok;
        }
        if (!ok) _exit(3);
        if (write(out, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
}

/// Reads whole integers from `fd` until `enough` have come or the pipe ends.
void readReports(int fd, std::vector<std::int32_t>& got, std::size_t enough) {
    std::int32_t value = 0;
    while (got.size() < enough) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) return; // a bound, so a stuck child fails the test
        if (read(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return;
        got.push_back(value);
    }
}

TEST(SettingsCrash, EveryWriteThatReturnedSurvivesAKill) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            childWrites(dir.path(), fds[1]);
        }
        close(fds[1]);
        std::vector<std::int32_t> reported;
        // Kill at a different point each round.
        readReports(fds[0], reported, 40 + 70 * static_cast<std::size_t>(round));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own with " << WEXITSTATUS(status);
        readReports(fds[0], reported, SIZE_MAX); // what was in the pipe at the kill
        close(fds[0]);
        ASSERT_FALSE(reported.empty());

        eng::Settings store;
        ASSERT_EQ(store.open(dir.path()), eng::StoreAccess::Writable);
        for (std::int32_t i : reported) {
            ASSERT_EQ(store.getInteger("k" + std::to_string(i), -1), i) << "write " << i << " returned but is lost";
        }
        const int a = store.getInteger("pair-a", -1);
        const int b = store.getInteger("pair-b", -2);
        EXPECT_EQ(a, b) << "half of a group survived";
        // The last group that returned is there (or a later one).
        std::int32_t lastGroup = -1;
        for (std::int32_t i : reported)
            if (i % 3 == 0) lastGroup = i;
        EXPECT_GE(a, lastGroup);
        store.close();
    }
}

} // namespace
