#include "server/verify/WalCheckpointer.h"

#include <sqlite3.h>

#include <cstdio>

namespace verify {

namespace {

constexpr int kBusyTimeoutMs = 5000;
// WAL frames that make a checkpoint due, SQLite's own default. A pass
// beside steady writes never leaves the WAL all copied, and only then may
// the next write start it over; so once it holds kResetFrames (64 MB), the
// last pass, over the few frames left, holds writes off.
constexpr int kCheckpointFrames = 1000;
constexpr int kResetFrames = 16384;
constexpr int kFinalPassFrames = 64;

} // namespace

std::unique_ptr<WalCheckpointer> WalCheckpointer::start(const std::string& path, sqlite3* writer,
                                                        std::mutex& writerMutex, const char* what) {
    std::unique_ptr<WalCheckpointer> c(new WalCheckpointer(writer, writerMutex, what));
    if (sqlite3_open_v2(path.c_str(), &c->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        c->logFailure("checkpoint connection");
        return nullptr;
    }
    sqlite3_busy_timeout(c->db_, kBusyTimeoutMs);
    // synchronous is a connection's own: the checkpoint syncs as NORMAL says.
    if (sqlite3_exec(c->db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        c->logFailure("synchronous");
        return nullptr;
    }
    c->thread_ = std::thread([raw = c.get()] { raw->loop(); });
    // Our own hook replaces the checkpoint SQLite would run inside a commit.
    sqlite3_wal_hook(writer, &WalCheckpointer::walHook, c.get());
    return c;
}

WalCheckpointer::WalCheckpointer(sqlite3* writer, std::mutex& writerMutex, const char* what)
    : writer_(writer), writerMutex_(writerMutex), what_(what) {}

WalCheckpointer::~WalCheckpointer() {
    if (thread_.joinable()) {
        sqlite3_wal_hook(writer_, nullptr, nullptr);
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    sqlite3_close(db_);
}

void WalCheckpointer::logFailure(const char* step) const {
    std::fprintf(stderr, "mirrapel-hscore: %s: %s: %s\n", what_, step,
                 db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
}

int WalCheckpointer::walHook(void* self, sqlite3* /*db*/, const char* /*name*/, int frames) {
    auto* c = static_cast<WalCheckpointer*>(self);
    if (frames >= kCheckpointFrames && !c->wanted_.exchange(true)) {
        std::lock_guard lock(c->mutex_);
        c->wake_.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || wanted_.load(); });
        if (stop_) return;
        lock.unlock();
        checkpoint();
        wanted_.store(false);
        lock.lock();
    }
}

void WalCheckpointer::checkpoint() {
    // The bulk, pages copied and the file synced, beside the writer. Busy
    // only while the writer starts the WAL over: the next commit asks again.
    int frames = 0;
    int copied = 0;
    for (int pass = 0; pass < 4; ++pass) {
        const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
        if (rc == SQLITE_BUSY) return;
        if (rc != SQLITE_OK) {
            logFailure("checkpoint");
            return;
        }
        if (frames - copied <= kFinalPassFrames) break;
    }
    if (frames < kResetFrames) return;
    std::lock_guard writer(writerMutex_);
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) logFailure("checkpoint");
}

} // namespace verify
