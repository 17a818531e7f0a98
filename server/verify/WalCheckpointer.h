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

class WalCheckpointer {
public:
    // Hooks the commits of writer, the file's one writing connection, whose
    // every transaction runs under writerMutex: a commit that leaves the WAL
    // at least 1,000 frames long wakes the thread. Null, with a line on
    // stderr naming what, when its connection cannot be opened.
    [[nodiscard]] static std::unique_ptr<WalCheckpointer> start(const std::string& path, sqlite3* writer,
                                                                std::mutex& writerMutex, const char* what);
    // Ends the thread (a pass in progress first) and unhooks the writer.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

private:
    WalCheckpointer(sqlite3* writer, std::mutex& writerMutex, const char* what);
    static int walHook(void* self, sqlite3* db, const char* name, int frames);
    void loop();
    void checkpoint();
    void logFailure(const char* step) const;

    sqlite3* writer_;
    std::mutex& writerMutex_;
    const char* what_;
    sqlite3* db_ = nullptr; // the checkpoints' own connection
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> wanted_{false};
    bool stop_ = false;
    std::thread thread_;
};

} // namespace verify
