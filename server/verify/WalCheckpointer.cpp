#include "server/verify/WalCheckpointer.h"

#include <sqlite3.h>

#include <cstdio>

namespace verify {

namespace {

constexpr int kBusyTimeoutMs = 5000;

} // namespace

std::unique_ptr<WalCheckpointer> WalCheckpointer::start(const std::string& path, sqlite3* writer,
                                                        std::mutex& writerMutex, const char* what, WalLimits limits) {
    std::unique_ptr<WalCheckpointer> c(new WalCheckpointer(writer, writerMutex, what, limits));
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

WalCheckpointer::WalCheckpointer(sqlite3* writer, std::mutex& writerMutex, const char* what, WalLimits limits)
    : writer_(writer), writerMutex_(writerMutex), what_(what), limits_(limits) {}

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
    if (frames >= c->limits_.checkpointFrames && !c->wanted_.exchange(true)) {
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

bool WalCheckpointer::passive(int& frames, int& copied) {
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) logFailure("checkpoint");
    return rc == SQLITE_OK;
}

bool WalCheckpointer::syncFile(int op) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", op, &file) != SQLITE_OK || file == nullptr || file->pMethods == nullptr) {
        return false;
    }
    if (file->pMethods->xSync(file, SQLITE_SYNC_NORMAL) != SQLITE_OK) {
        logFailure(op == SQLITE_FCNTL_FILE_POINTER ? "sync of the database" : "sync of the WAL");
        return false;
    }
    return true;
}

void WalCheckpointer::checkpoint() {
    // The bulk, pages copied beside the writer. Busy only while the writer
    // starts the WAL over: the next commit asks again.
    int frames = 0;
    int copied = 0;
    for (int pass = 0; pass < 4; ++pass) {
        if (!passive(frames, copied)) return;
        if (frames - copied <= limits_.finalPassFrames) break;
    }
    // Beside steady writes a pass never leaves the WAL all copied, and only
    // then may the next write start it over: hence a last pass that holds
    // writes off. But a pass syncs the database file only when it reaches
    // the WAL's end, so every copy since the WAL last started over would
    // wait for that last pass's sync, 15 to 45 ms of the writer held at a
    // million devices. They are synced here first, beside the writer, each
    // round copying what was written meanwhile, until few copies are left
    // unsynced. Syncing a file early keeps SQLite's order (the WAL synced
    // before its frames are copied, the database synced before the WAL
    // starts over): the last pass still makes both syncs, with little left
    // for them to write.
    if (frames < limits_.resetFrames) return;
    for (int round = 0; round < limits_.syncRounds && frames < limits_.giveUpFrames; ++round) {
        const int before = copied;
        if (!syncFile(SQLITE_FCNTL_FILE_POINTER) || !passive(frames, copied)) return;
        // After a start-over (another process's writer) the count is from 0.
        if ((copied >= before ? copied - before : copied) <= limits_.finalPassFrames) break;
    }
    if (!syncFile(SQLITE_FCNTL_JOURNAL_POINTER)) return;
    std::lock_guard writer(writerMutex_);
    passive(frames, copied);
}

} // namespace verify
