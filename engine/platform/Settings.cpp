#include "engine/platform/Settings.h"

#include "engine/core/Current.h"
#include "engine/core/Log.h"
#include "engine/core/Files.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Ref.h"
#include "engine/platform/SettingsRecovery.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

namespace eng {
namespace {

constexpr const char* kTag = "settings";
constexpr const char* kSchema = "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kHasTable = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'settings'";
constexpr const char* kSelect = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kUpsert = "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
// Byte values (the records of games) live in a table of their own, so that
// the settings table stays what its schema says and what outside checks read.
constexpr const char* kRecordsSchema =
    "CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID";
constexpr const char* kHasRecords = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'records'";
constexpr const char* kSelectRecord = "SELECT value FROM records WHERE key = ?1";
constexpr const char* kUpsertRecord = "INSERT INTO records (key, value) VALUES (?1, ?2) "
                                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
// Start-up may wait a moment for a client that is just finishing; a frame
// never waits (busy_timeout 0 from then on).
constexpr int kOpenWaitMs = 1000;
constexpr std::chrono::milliseconds kDefaultLockWait{5000};

int primary(int rc) { return rc & 0xff; }

bool isCorruption(int rc) { return primary(rc) == SQLITE_CORRUPT || primary(rc) == SQLITE_NOTADB; }

bool isBusy(int rc) { return primary(rc) == SQLITE_BUSY || primary(rc) == SQLITE_LOCKED; }

/// Runs a statement that returns at most one row (pragmas, counts); the text
/// of its first column, or empty. `rc` gets the last result code.
std::string singleText(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return {};
    std::string text;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (const unsigned char* t = sqlite3_column_text(stmt, 0)) {
            text.assign(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        }
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return text;
}

/// A URI for an immutable read of `file` (no locks, no journal): the last
/// way to read a store in a folder that cannot be written at all.
std::string immutableUri(const std::string& file) {
    std::string uri = "file:";
    for (char c : file) {
        if (c == '%' || c == '?' || c == '#') {
            static const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            uri += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

bool fileExists(const std::string& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

/// One connection with its two statements.
struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;       // null on a read-only connection
    sqlite3_stmt* recordSelect = nullptr; // null when the store has no records table
    sqlite3_stmt* recordUpsert = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept { *this = std::move(other); }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            close();
            db = std::exchange(other.db, nullptr);
            select = std::exchange(other.select, nullptr);
            upsert = std::exchange(other.upsert, nullptr);
            recordSelect = std::exchange(other.recordSelect, nullptr);
            recordUpsert = std::exchange(other.recordUpsert, nullptr);
        }
        return *this;
    }
    ~Connection() { close(); }

    void close() {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_finalize(recordSelect);
        sqlite3_finalize(recordUpsert);
        select = upsert = recordSelect = recordUpsert = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }
};

/// Copies a settings table that lacks the schema's primary key into one of
/// the schema's shape and puts it in its place; a failure leaves the old one.
int rebuildTable(sqlite3* db) {
    // The schema's shape, under a name of its own until it takes the place.
    const char* sql = "BEGIN IMMEDIATE;"
                      "DROP TABLE IF EXISTS settings_rebuilt;"
                      "CREATE TABLE settings_rebuilt (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
                      "INSERT OR REPLACE INTO settings_rebuilt (key, value) "
                      "SELECT key, value FROM settings WHERE key IS NOT NULL ORDER BY rowid;"
                      "DROP TABLE settings;"
                      "ALTER TABLE settings_rebuilt RENAME TO settings;"
                      "COMMIT;";
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

/// Why an open failed: the result code (or 0 with a failed check) and words.
struct OpenFailure {
    int rc = SQLITE_OK;
    bool corrupt = false;
    std::string why;
};

/// Opens `file` for reading and writing and proves it sound. On failure the
/// connection is handed back all the same: a corrupt store is moved aside
/// while SQLite still holds it, since closing the last connection deletes
/// the -wal and -shm it finds, and the -wal is what someone looking into
/// the failure wants.
bool openWritable(const std::string& file, Connection& out, OpenFailure& failure, int lockWaitMs = kOpenWaitMs) {
    Connection& c = out;
    c.close();
    int rc = sqlite3_open_v2(file.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code, std::string why) {
        failure.rc = code;
        failure.corrupt = isCorruption(code);
        failure.why = std::move(why);
        return false;
    };
    auto sqlError = [&](int code) { return fail(code, c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(code)); };
    if (rc != SQLITE_OK) return sqlError(rc);
    sqlite3_extended_result_codes(c.db, 1);
    // A file the process may not write opens read-only without a word.
    if (sqlite3_db_readonly(c.db, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");
    sqlite3_busy_timeout(c.db, lockWaitMs);
    const std::string mode = singleText(c.db, "PRAGMA journal_mode=WAL", rc);
    if (rc != SQLITE_OK) return sqlError(rc);
    if (mode != "wal") log::error(kTag, "WAL is not available for " + file + " (journal mode " + mode + ")");
    rc = sqlite3_exec(c.db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlError(rc);
    const std::string check = singleText(c.db, "PRAGMA quick_check", rc);
    if (rc != SQLITE_OK) return sqlError(rc);
    if (check != "ok") {
        failure.corrupt = true;
        failure.why = "integrity check: " + check;
        return false;
    }
    // Only a new store needs the schema: creating it takes the write lock,
    // which another client may hold.
    if (singleText(c.db, kHasTable, rc) != "1") {
        if (rc == SQLITE_OK) rc = sqlite3_exec(c.db, kSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return sqlError(rc);
    }
    rc = sqlite3_prepare_v3(c.db, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &c.select, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(c.db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &c.upsert, nullptr);
    if (rc != SQLITE_OK && c.select && primary(rc) == SQLITE_ERROR) {
        // Readable, but without the key's uniqueness the upsert needs (made
        // by hand or by another tool): rebuilt in place, in one transaction,
        // keeping every key (the last row of a key repeated wins).
        sqlite3_finalize(c.select);
        c.select = nullptr;
        sqlite3_busy_timeout(c.db, lockWaitMs);
        rc = rebuildTable(c.db);
        if (rc != SQLITE_OK) {
            // A shape even the copy cannot read is as good as none, as below;
            // a lock taken meanwhile is a passing reason.
            sqlError(rc);
            failure.corrupt = primary(rc) == SQLITE_ERROR;
            return false;
        }
        log::error(kTag, "the settings table of " + file + " did not keep its keys unique; rebuilt it in place");
        rc = sqlite3_prepare_v3(c.db, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &c.select, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v3(c.db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &c.upsert, nullptr);
    }
    if (rc != SQLITE_OK) {
        // A settings table of another shape: a database, but never one this
        // game can read or write, so as good as none.
        const bool foreign = primary(rc) == SQLITE_ERROR;
        sqlError(rc);
        failure.corrupt = foreign;
        return false;
    }
    // The records' table, once the settings table is known to be ours; a
    // store from before records were kept gets it at its first writable open.
    if (singleText(c.db, kHasRecords, rc) != "1") {
        if (rc == SQLITE_OK) rc = sqlite3_exec(c.db, kRecordsSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return sqlError(rc);
    }
    rc = sqlite3_prepare_v3(c.db, kSelectRecord, -1, SQLITE_PREPARE_PERSISTENT, &c.recordSelect, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(c.db, kUpsertRecord, -1, SQLITE_PREPARE_PERSISTENT, &c.recordUpsert, nullptr);
    if (rc != SQLITE_OK) return sqlError(rc);
    sqlite3_busy_timeout(c.db, 0);
    return true;
}

/// Opens `file` to read only: as a normal read-only connection, or, where
/// even the -shm cannot be made, as an immutable file.
bool openReadOnly(const std::string& file, Connection& out, std::string& why) {
    for (bool immutable : {false, true}) {
        // An immutable read sees the file alone: with changes waiting in a
        // -wal (another program's, behind its exclusive lock) it would show
        // an older store, or an empty one, as if it were this one.
        std::error_code ec;
        if (immutable && std::filesystem::file_size(file + "-wal", ec) > 0 && !ec) return false;
        Connection c;
        const std::string name = immutable ? immutableUri(file) : file;
        const int flags = SQLITE_OPEN_READONLY | (immutable ? SQLITE_OPEN_URI : 0);
        int rc = sqlite3_open_v2(name.c_str(), &c.db, flags, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(c.db, 1);
            // A probe: a lazily failing read-only WAL open shows here.
            singleText(c.db, "SELECT count(*) FROM settings", rc);
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v3(c.db, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &c.select, nullptr);
        if (rc == SQLITE_OK) {
            // A store from before records were kept has no table for them:
            // it reads as holding none.
            if (sqlite3_prepare_v3(c.db, kSelectRecord, -1, SQLITE_PREPARE_PERSISTENT, &c.recordSelect, nullptr) !=
                SQLITE_OK)
                c.recordSelect = nullptr;
            out = std::move(c);
            return true;
        }
        why = c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(rc);
    }
    return false;
}

} // namespace

struct Settings::Impl {
    struct Waiting {
        Group group;
        Settled settled;
        std::chrono::steady_clock::time_point deadline;
    };
    enum class Attempt { Stored, MemoryOnly, Refused, Busy };

    Connection conn;
    StoreAccess access = StoreAccess::Unavailable;
    // A store that was read (or had no file) may be written once it can be;
    // one that existed but could not be read is never written in this run,
    // since the game's memory did not come from it.
    bool mayRetryWrite = true;
    // Opened in memory on purpose: nothing is ever written, and that is no news.
    bool memoryOnly = false;
    std::string path;
    // The store set aside while a sandbox is in use (beginSandbox).
    struct Aside {
        Connection conn;
        StoreAccess access;
        bool mayRetryWrite;
        bool memoryOnly;
        std::string path;
        std::map<std::string, Value> layer;
    };
    std::optional<Aside> aside;
    // Groups written while the store could not be written; reads see them
    // first, and the next group that reaches the disk takes them along.
    std::map<std::string, Value> layer;
    std::deque<Waiting> queue;
    std::chrono::milliseconds lockWait = kDefaultLockWait;
    bool pumping = false;
    bool retryPosted = false;
    // A retry posted to the main queue watches it: the store may be gone.
    RefPtr<Lifetime> lifetime = Lifetime::make();

    void openStore() {
        OpenFailure failure;
        if (openWritable(path, conn, failure)) {
            access = StoreAccess::Writable;
            return;
        }
        if (failure.corrupt) {
            replaceCorrupt(failure.why);
            return;
        }
        conn.close();
        const bool existed = fileExists(path);
        std::string why;
        if (existed && openReadOnly(path, conn, why)) {
            access = StoreAccess::ReadOnly;
            mayRetryWrite = true;
            log::error(kTag, "cannot write " + path + " (" + failure.why +
                                 "); reading it as it is and keeping changes in memory");
            return;
        }
        access = StoreAccess::Unavailable;
        mayRetryWrite = !existed;
        log::error(kTag, "cannot open " + path + " (" + failure.why + (existed ? "; left as it is" : "") +
                             "); keeping settings in memory only");
    }

    /// Moves the corrupt store aside and starts a fresh one.
    void replaceCorrupt(const std::string& why) {
        const std::string moved = settings_recovery::moveAside(path);
        conn.close();
        if (moved.empty()) {
            access = StoreAccess::Unavailable;
            mayRetryWrite = false;
            log::error(kTag,
                       "cannot read " + path + " (" + why + ") nor move it aside; keeping settings in memory only");
            return;
        }
        log::error(kTag,
                   "cannot read " + path + " (" + why + "); moved it to " + moved + " and started a fresh store");
        OpenFailure fresh;
        if (openWritable(path, conn, fresh)) {
            access = StoreAccess::Writable;
            return;
        }
        conn.close();
        access = StoreAccess::Unavailable;
        mayRetryWrite = true;
        log::error(kTag, "cannot create " + path + " (" + fresh.why + "); keeping settings in memory only");
    }

    /// A store that turned corrupt while open is replaced like one that
    /// could not be opened, unless groups still wait to be written to it.
    void recoverIfCorrupt(int rc) {
        if (!isCorruption(rc) || access != StoreAccess::Writable || !queue.empty()) return;
        replaceCorrupt(sqlite3_errstr(rc));
    }

    enum class Read { Absent, Int, Text, Other, Failed };

    Read read(const std::string& key, std::int64_t& i, std::string& s) {
        if (auto it = layer.find(key); it != layer.end()) {
            if (const auto* v = std::get_if<std::int64_t>(&it->second)) {
                i = *v;
                return Read::Int;
            }
            if (const auto* t = std::get_if<std::string>(&it->second)) {
                s = *t;
                return Read::Text;
            }
            return Read::Other;
        }
        if (!conn.db) return Read::Absent;
        sqlite3_stmt* select = conn.select;
        sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(select);
        Read result = Read::Absent;
        if (rc == SQLITE_ROW) {
            switch (sqlite3_column_type(select, 0)) {
            case SQLITE_INTEGER:
                i = sqlite3_column_int64(select, 0);
                result = Read::Int;
                break;
            case SQLITE_TEXT: {
                const unsigned char* t = sqlite3_column_text(select, 0);
                s.assign(reinterpret_cast<const char*>(t),
                         static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
                result = Read::Text;
                break;
            }
            default: result = Read::Other;
            }
        } else if (rc != SQLITE_DONE) {
            log::error(kTag, "cannot read \"" + key + "\": " + sqlite3_errmsg(conn.db));
            result = Read::Failed;
        }
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        if (result == Read::Failed) recoverIfCorrupt(rc);
        return result;
    }

    bool exec(const char* sql, int& rc) {
        rc = sqlite3_exec(conn.db, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK;
    }

    std::optional<Bytes> readBytes(const std::string& key) {
        if (auto it = layer.find(key); it != layer.end()) {
            if (const auto* b = std::get_if<Bytes>(&it->second)) return *b;
            return std::nullopt;
        }
        sqlite3_stmt* select = conn.recordSelect;
        if (!conn.db || !select) return std::nullopt;
        sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(select);
        std::optional<Bytes> out;
        if (rc == SQLITE_ROW && sqlite3_column_type(select, 0) == SQLITE_BLOB) {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 0));
            out = Bytes(p, p + sqlite3_column_bytes(select, 0));
        } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            log::error(kTag, "cannot read the record \"" + key + "\": " + sqlite3_errmsg(conn.db));
        }
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return out;
    }

    int step(const std::string& key, const Value& value) {
        if (const auto* bytes = std::get_if<Bytes>(&value)) {
            sqlite3_stmt* upsert = conn.recordUpsert;
            if (!upsert) return SQLITE_MISUSE;
            sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            // An empty vector's data may be null, which SQLite binds as NULL.
            if (bytes->empty()) sqlite3_bind_zeroblob(upsert, 2, 0);
            else sqlite3_bind_blob(upsert, 2, bytes->data(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(upsert);
            sqlite3_reset(upsert);
            sqlite3_clear_bindings(upsert);
            return rc;
        }
        sqlite3_stmt* upsert = conn.upsert;
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (const auto* v = std::get_if<std::int64_t>(&value)) {
            sqlite3_bind_int64(upsert, 2, *v);
        } else {
            const auto& text = std::get<std::string>(value);
            sqlite3_bind_text(upsert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        return rc;
    }

    /// A store that could not be written at start is tried again at each
    /// write; what it says when it still cannot is said once, at start.
    bool reopenForWriting() {
        if (access == StoreAccess::Writable) return true;
        if (!mayRetryWrite || path.empty()) return false;
        Connection fresh;
        OpenFailure failure;
        // Inside a frame: no waiting for a lock here either.
        if (!openWritable(path, fresh, failure, 0)) return false;
        conn = std::move(fresh);
        access = StoreAccess::Writable;
        log::verbose(kTag, path + " can be written again");
        return true;
    }

    void rollbackIfOpen() {
        if (conn.db && sqlite3_get_autocommit(conn.db) == 0) {
            int ignored = 0;
            exec("ROLLBACK", ignored);
        }
    }

    Attempt tryWrite(const Group& group) {
        if (!reopenForWriting()) {
            for (const Entry& e : group) layer[e.key] = e.value;
            return Attempt::MemoryOnly;
        }
        int rc = SQLITE_OK;
        if (!exec("BEGIN IMMEDIATE", rc)) {
            if (isBusy(rc)) return Attempt::Busy;
            log::error(kTag, std::string("cannot start a write: ") + sqlite3_errmsg(conn.db));
            return Attempt::Refused;
        }
        // What was kept in memory goes first: the group is newer.
        for (const auto& [key, value] : layer) {
            rc = step(key, value);
            if (rc != SQLITE_DONE) break;
        }
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            for (const Entry& e : group) {
                rc = step(e.key, e.value);
                if (rc != SQLITE_DONE) break;
            }
        }
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            log::error(kTag, std::string("cannot store the group: ") + sqlite3_errmsg(conn.db));
            rollbackIfOpen();
            return isBusy(rc) ? Attempt::Busy : Attempt::Refused;
        }
        if (!exec("COMMIT", rc)) {
            log::error(kTag, std::string("COMMIT failed: ") + sqlite3_errmsg(conn.db));
            rollbackIfOpen();
            return isBusy(rc) ? Attempt::Busy : Attempt::Refused;
        }
        layer.clear();
        return Attempt::Stored;
    }

    static WriteResult result(Attempt a) {
        switch (a) {
        case Attempt::Stored: return WriteResult::Stored;
        case Attempt::MemoryOnly: return WriteResult::MemoryOnly;
        default: return WriteResult::Refused;
        }
    }

    /// Settles the waiting groups in order. Without `blocking` it never
    /// waits for a lock: a group that finds it held stays at the head until
    /// a later frame or its deadline.
    void pump(bool blocking) {
        if (pumping) return; // a settled call-back that writes joins this walk
        pumping = true;
        while (!queue.empty()) {
            Waiting& head = queue.front();
            if (blocking && conn.db) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    head.deadline - std::chrono::steady_clock::now());
                sqlite3_busy_timeout(conn.db, static_cast<int>(std::max<std::int64_t>(0, left.count())));
            }
            Attempt attempt = tryWrite(head.group);
            if (blocking && conn.db) sqlite3_busy_timeout(conn.db, 0);
            if (attempt == Attempt::Busy) {
                if (!blocking && std::chrono::steady_clock::now() < head.deadline) {
                    postRetry();
                    break;
                }
                log::error(kTag, "another program held the store's lock for " + std::to_string(lockWait.count()) +
                                     " ms; a group of " + std::to_string(head.group.size()) +
                                     " keys was not written");
                attempt = Attempt::Refused;
            }
            Waiting done = std::move(head);
            queue.pop_front();
            if (done.settled) done.settled(result(attempt));
        }
        pumping = false;
    }

    void postRetry() {
        if (retryPosted) return;
        retryPosted = true;
        MainQueue::shared().post([this, alive = WeakPtr<Lifetime>(lifetime.get())] {
            if (!alive) return;
            retryPosted = false;
            pump(false);
        });
    }

    /// One key, settled at once: it waits for no lock and passes no group
    /// still waiting (whose later write would undo it).
    WriteResult writeNow(std::string key, Value value) {
        pump(false);
        if (!queue.empty()) return WriteResult::Refused;
        Group group;
        group.push_back({std::move(key), std::move(value)});
        return result(tryWrite(group));
    }

    void closeAll() {
        pump(true);
        if (!layer.empty() && !memoryOnly) {
            log::error(kTag, std::to_string(layer.size()) + " values kept in memory were never saved");
        }
        conn.close();
        access = StoreAccess::Unavailable;
        mayRetryWrite = true;
        path.clear();
        layer.clear();
    }
};

Settings& Settings::shared() { return Current<Settings>::require("the settings store"); }

Settings::Settings() : impl_(std::make_unique<Impl>()) {}

Settings::~Settings() { impl_->closeAll(); }

StoreAccess Settings::open(const std::string& dataDir) {
    close();
    impl_->layer.clear();
    if (!files::makeDirs(dataDir)) {
        log::error(kTag, "cannot create the data folder " + dataDir + "; keeping settings in memory only");
        impl_->access = StoreAccess::Unavailable;
        impl_->mayRetryWrite = false;
        return impl_->access;
    }
    impl_->path = dataDir + "/settings.db";
    impl_->openStore();
    return impl_->access;
}

void Settings::close() { impl_->closeAll(); }

void Settings::beginSandbox() {
    Impl& m = *impl_;
    if (m.aside) return;
    // What waits for the lock belongs to the real store: settled first.
    m.pump(true);
    m.aside = Impl::Aside{std::move(m.conn), m.access,          m.mayRetryWrite,
                          m.memoryOnly,      std::move(m.path), std::move(m.layer)};
    m.conn = Connection{};
    m.path.clear();
    m.layer.clear();
    m.access = StoreAccess::Unavailable;
    m.mayRetryWrite = false;
    m.memoryOnly = true;
}

void Settings::endSandbox() {
    Impl& m = *impl_;
    if (!m.aside) return;
    m.pump(true);
    m.conn = std::move(m.aside->conn);
    m.access = m.aside->access;
    m.mayRetryWrite = m.aside->mayRetryWrite;
    m.memoryOnly = m.aside->memoryOnly;
    m.path = std::move(m.aside->path);
    m.layer = std::move(m.aside->layer);
    m.aside.reset();
}

void Settings::openInMemory() {
    impl_->conn.close();
    impl_->path.clear();
    impl_->access = StoreAccess::Unavailable;
    impl_->mayRetryWrite = false;
    impl_->memoryOnly = true;
}

StoreAccess Settings::access() const { return impl_->access; }

std::string Settings::path() const { return impl_->path; }

int Settings::getInteger(const std::string& key, int defaultValue) const {
    std::int64_t i = 0;
    std::string s;
    if (impl_->read(key, i, s) != Impl::Read::Int) return defaultValue;
    // A value the game could not have written does not fit an int: treat it
    // like a value of another type.
    if (i < INT_MIN || i > INT_MAX) return defaultValue;
    return static_cast<int>(i);
}

bool Settings::getBool(const std::string& key, bool defaultValue) const {
    std::int64_t i = 0;
    std::string s;
    if (impl_->read(key, i, s) != Impl::Read::Int) return defaultValue;
    return i != 0;
}

std::optional<Settings::Bytes> Settings::getBytes(const std::string& key) const { return impl_->readBytes(key); }

std::string Settings::getString(const std::string& key, const std::string& defaultValue) const {
    std::int64_t i = 0;
    std::string s;
    if (impl_->read(key, i, s) != Impl::Read::Text) return defaultValue;
    return s;
}

void Settings::write(Group group, Settled settled) {
    impl_->queue.push_back(
        {std::move(group), std::move(settled), std::chrono::steady_clock::now() + impl_->lockWait});
    impl_->pump(false);
}

WriteResult Settings::setInteger(const std::string& key, int value) {
    return impl_->writeNow(key, Value{std::int64_t{value}});
}

WriteResult Settings::setBool(const std::string& key, bool value) {
    return impl_->writeNow(key, Value{std::int64_t{value ? 1 : 0}});
}

WriteResult Settings::setString(const std::string& key, const std::string& value) {
    return impl_->writeNow(key, Value{value});
}

void Settings::setLockWait(std::chrono::milliseconds wait) { impl_->lockWait = wait; }

std::chrono::milliseconds Settings::lockWait() const { return impl_->lockWait; }

std::size_t Settings::queued() const { return impl_->queue.size(); }

void Settings::retryQueued() { impl_->pump(false); }

const char* toString(StoreAccess access) {
    switch (access) {
    case StoreAccess::Writable: return "writable";
    case StoreAccess::ReadOnly: return "read-only";
    case StoreAccess::Unavailable: return "unavailable";
    }
    return "?";
}

const char* toString(WriteResult result) {
    switch (result) {
    case WriteResult::Stored: return "stored";
    case WriteResult::MemoryOnly: return "memory-only";
    case WriteResult::Refused: return "refused";
    }
    return "?";
}

} // namespace eng
