#pragma once
// Checkpoints of a SQLite file in WAL mode on a connection and a thread of
// their own, in place of the one SQLite would run inside a commit (two
// syncs of the disk while the writer waits). Both of the server's files
// use it: the scores and the replay ledger.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace verify {

// In WAL frames (a page each).
struct WalLimits {
    // A commit that leaves the WAL this long wakes the checkpointer
    // (SQLite's own default).
    int checkpointFrames = 1000;
    // Once the WAL holds this many (64 MB of 4 KiB pages), the checkpointer
    // holds writes off for a last pass so that the WAL can start over.
    int resetFrames = 16384;
    // The most frames that pass may find to copy and sync.
    int finalPassFrames = 64;
    // Syncs of the database file beside the writer before that pass, and
    // the WAL's length at which they give up waiting for the disk and the
    // pass runs anyway: the WAL's bound under writes the disk cannot keep
    // up with.
    int syncRounds = 64;
    int giveUpFrames = 65536;
};

class WalCheckpointer {
public:
    // Hooks the commits of writer, the file's one writing connection, whose
    // every transaction runs under writerMutex: a commit that leaves the WAL
    // at least 1,000 frames long wakes the thread. Null, with a line on
    // stderr naming what, when its connection cannot be opened.
    [[nodiscard]] static std::unique_ptr<WalCheckpointer> start(const std::string& path, sqlite3* writer,
                                                                std::mutex& writerMutex, const char* what,
                                                                WalLimits limits = {});
    // Ends the thread (a pass in progress first) and unhooks the writer.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

private:
    WalCheckpointer(sqlite3* writer, std::mutex& writerMutex, const char* what, WalLimits limits);
    static int walHook(void* self, sqlite3* db, const char* name, int frames);
    void loop();
    void checkpoint();
    // One passive pass; false when it did not run (busy, or an error logged).
    bool passive(int& frames, int& copied);
    // Syncs the database file or the WAL (op: the file control that finds it).
    bool syncFile(int op);
    void logFailure(const char* step) const;

    sqlite3* writer_;
    std::mutex& writerMutex_;
    const char* what_;
    WalLimits limits_;
    sqlite3* db_ = nullptr; // the checkpoints' own connection
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> wanted_{false};
    bool stop_ = false;
    std::thread thread_;
};

} // namespace verify
