#include "server/hscore/SqliteScoreStore.h"

#include "server/hscore/PlayerToken.h"

#include <sqlite3.h>

#include <cstdio>
#include <unordered_map>

namespace hscore {

namespace {

struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, Finalize>;

// Leaves a statement reset and unbound however the scope is left, so the
// next call finds it ready.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* s) : stmt_(s) {}
    ~ResetOnExit() {
        // Reset ends the statement's run and any read it still holds open; it leaves bound values
        // in place, so those are cleared separately.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* stmt_;
};

constexpr int kBusyTimeoutMs = 5000;
void logFailure(sqlite3* db, const char* what) {
    std::fprintf(stderr, "mirrapel-hscore: store: %s: %s\n", what, sqlite3_errmsg(db));
}

// Schema statements have no values in them, so they run as plain text; every
// statement that carries a value is prepared and bound.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
    // token: keyed hash of the device identifier; reached: the order in which
    // bests were reached, lower is earlier, the tie-break of equal scores.
    "CREATE TABLE IF NOT EXISTS scores ("
    "  token TEXT PRIMARY KEY NOT NULL,"
    "  best INTEGER NOT NULL,"
    "  reached INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (best DESC, reached);"
    "INSERT OR IGNORE INTO meta (name, value) VALUES ('reached', 0);";

bool exec(sqlite3* db, const char* sql, const char* what) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    logFailure(db, what);
    return false;
}

// Compiles sql against the current schema, so the tables it names must exist first. A failure is
// logged and gives null, which callers must check.
Stmt prepareOne(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        logFailure(db, "prepare");
        return nullptr;
    }
    return Stmt(raw);
}

bool bindText(sqlite3_stmt* s, int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view need not live until
    // the statement is stepped.
    return sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// Reads token's row with select ("SELECT best, reached ... WHERE token = ?1"):
// false when the read failed; otherwise row holds its best and reached, or is
// left empty when the token has no row.
bool readBest(sqlite3_stmt* select, std::string_view token,
              std::optional<std::pair<std::int32_t, std::int64_t>>& row) {
    ResetOnExit reset(select);
    if (!bindText(select, 1, token)) return false;
    const int rc = sqlite3_step(select);
    // row is written only when the token is found, so callers hand it in empty.
    if (rc == SQLITE_ROW) row.emplace(sqlite3_column_int(select, 0), sqlite3_column_int64(select, 1));
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// The token key: made once, then read back by every process that opens the
// same database, so tokens stay valid across restarts.
std::optional<std::string> loadOrCreateKey(sqlite3* db) {
    const auto fresh = makeTokenKey();
    if (!fresh) {
        std::fprintf(stderr, "mirrapel-hscore: store: the system's random source failed\n");
        return std::nullopt;
    }
    // The write lock comes before the insert, so of two processes opening a new file at once the
    // second waits and finds the first one's key. With a key already stored, the insert ignores
    // the fresh one and the select returns the old.
    if (!exec(db, "BEGIN IMMEDIATE", "begin")) return std::nullopt;
    Stmt insert = prepareOne(db, "INSERT OR IGNORE INTO meta (name, value) VALUES ('token_key', ?1)");
    Stmt select = prepareOne(db, "SELECT value FROM meta WHERE name = 'token_key'");
    std::optional<std::string> key;
    // The chain stops at the first failure and leaves key empty. Ignoring an existing row still
    // ends in SQLITE_DONE, so a second open passes here too.
    if (insert && select &&
        sqlite3_bind_blob(insert.get(), 1, fresh->data(), static_cast<int>(fresh->size()), SQLITE_TRANSIENT) ==
            SQLITE_OK &&
        sqlite3_step(insert.get()) == SQLITE_DONE && sqlite3_step(select.get()) == SQLITE_ROW &&
        sqlite3_column_type(select.get(), 0) == SQLITE_BLOB) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select.get(), 0));
        const int size = sqlite3_column_bytes(select.get(), 0);
        // Copied out here because the pointer dies with the select statement.
        if (bytes != nullptr && size > 0) key.emplace(bytes, static_cast<std::size_t>(size));
    }
    insert.reset();
    select.reset();
    if (!key) {
        logFailure(db, "token key");
        exec(db, "ROLLBACK", "rollback");
        return std::nullopt;
    }
    if (!exec(db, "COMMIT", "commit")) return std::nullopt;
    return key;
}

} // namespace

struct SqliteScoreStore::Statements {
    Stmt begin;
    Stmt beginRead;
    Stmt commit;
    Stmt rollback;
    Stmt selectBest;
    Stmt readReached;
    Stmt writeReached;
    Stmt upsert;
    Stmt remove;
    Stmt all;
    Stmt dataVersion;
    Stmt top;
};

std::unique_ptr<SqliteScoreStore> SqliteScoreStore::open(const std::string& path) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "mirrapel-hscore: store: cannot open %s: %s\n", path.c_str(),
                     db != nullptr ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // A second server process on the same file waits for the writer instead
    // of failing at once.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL: readers of the page never block a submission. NORMAL: a commit
    // survives a crash of this process; only a power cut may lose the last
    // few, which a highscore table can afford for the speed.
    // A page cache of 1 MiB, half SQLite's default: every rank is the
    // tree's, so what a submission reads is its row and its old best, seldom
    // cached on a large board anyway. At 200,000 devices it saves 1 MB with
    // no loss of rate.
    const bool ready = exec(db, "PRAGMA journal_mode=WAL", "journal mode") &&
                       exec(db, "PRAGMA synchronous=NORMAL", "synchronous") &&
                       exec(db, "PRAGMA cache_size=-1024", "cache size") && exec(db, kSchema, "schema");
    std::optional<std::string> key;
    if (ready) key = loadOrCreateKey(db);
    if (!key) {
        std::fprintf(stderr, "mirrapel-hscore: store: %s is not a usable score database\n", path.c_str());
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SqliteScoreStore> store(new SqliteScoreStore(db, std::move(*key)));
    if (!store->prepare() || !store->startCheckpointer(path)) return nullptr;
    return store;
}

SqliteScoreStore::SqliteScoreStore(sqlite3* db, std::string key)
    : db_(db), key_(std::move(key)), statements_(std::make_unique<Statements>()) {}

SqliteScoreStore::~SqliteScoreStore() {
    checkpointer_.reset();
    // Statements first: a connection with live statements does not close.
    statements_.reset();
    sqlite3_close(db_);
}

bool SqliteScoreStore::startCheckpointer(const std::string& path) {
    checkpointer_ = verify::WalCheckpointer::start(path, db_, mutex_, "store");
    return checkpointer_ != nullptr;
}

bool SqliteScoreStore::prepare() {
    Statements& s = *statements_;
    s.begin = prepareOne(db_, "BEGIN IMMEDIATE");
    s.beginRead = prepareOne(db_, "BEGIN");
    s.commit = prepareOne(db_, "COMMIT");
    s.rollback = prepareOne(db_, "ROLLBACK");
    s.selectBest = prepareOne(db_, "SELECT best, reached FROM scores WHERE token = ?1");
    s.readReached = prepareOne(db_, "SELECT value FROM meta WHERE name = 'reached'");
    s.writeReached = prepareOne(db_, "UPDATE meta SET value = ?1 WHERE name = 'reached'");
    s.upsert = prepareOne(db_, "INSERT INTO scores (token, best, reached) VALUES (?1, ?2, ?3) "
                               "ON CONFLICT (token) DO UPDATE SET best = excluded.best, reached = excluded.reached");
    s.remove = prepareOne(db_, "DELETE FROM scores WHERE token = ?1");
    s.all = prepareOne(db_, "SELECT best, reached FROM scores");
    s.dataVersion = prepareOne(db_, "PRAGMA data_version");
    s.top = prepareOne(db_, "SELECT token, best FROM scores ORDER BY best DESC, reached ASC LIMIT ?1");
    if (!(s.begin && s.beginRead && s.commit && s.rollback && s.selectBest && s.readReached && s.writeReached &&
          s.upsert && s.remove && s.all && s.dataVersion && s.top)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (!step(s.beginRead.get(), SQLITE_DONE)) return false;
    const bool built = syncIndex();
    if (!step(s.commit.get(), SQLITE_DONE) || !built) {
        logFailure(db_, "rank index");
        return false;
    }
    return true;
}

// For statements that need no values and whose rows are of no interest. The result code is taken
// before reset's destructor runs, so the statement is ready again on return.
bool SqliteScoreStore::step(sqlite3_stmt* stmt, int expected) {
    ResetOnExit reset(stmt);
    return sqlite3_step(stmt) == expected;
}

// Logs first because the rollback would replace the message. A failed commit needs the rollback
// too: a transaction left open would make the next BEGIN fail. If SQLite has already ended the
// transaction itself, the rollback fails and is only logged.
void SqliteScoreStore::abandon(const char* what) {
    logFailure(db_, what);
    if (!step(statements_->rollback.get(), SQLITE_DONE)) logFailure(db_, "rollback");
}

std::optional<std::int64_t> SqliteScoreStore::dataVersion() {
    sqlite3_stmt* s = statements_->dataVersion.get();
    ResetOnExit reset(s);
    if (sqlite3_step(s) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(s, 0);
}

// Inserts the pairs without owners, since ranks need nothing more. A read that stops early returns
// false with the index partly filled, which syncIndex then clears.
bool SqliteScoreStore::rebuildIndex() {
    index_.clear();
    sqlite3_stmt* s = statements_->all.get();
    ResetOnExit reset(s);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        index_.insert(sqlite3_column_int(s, 0), sqlite3_column_int64(s, 1));
    return rc == SQLITE_DONE;
}

// The surrounding transaction makes the version and the rows come from one snapshot. Call it
// before the caller's own writes: a rebuild after them would put uncommitted rows in the index,
// and a rollback would not take them out.
bool SqliteScoreStore::syncIndex() {
    const auto version = dataVersion();
    if (!version) return false;
    if (*version == indexVersion_) return true;
    // Commits of this connection leave data_version alone; a change means
    // another writer, whose rows the index has not seen. Rare, so rebuilt
    // whole rather than tracked.
    indexVersion_ = -1;
    // The version was dropped first, so after a failed rebuild the next call tries again instead
    // of taking the index for current.
    if (!rebuildIndex()) {
        index_.clear();
        return false;
    }
    indexVersion_ = *version;
    return true;
}

std::optional<SqliteScoreStore::Change> SqliteScoreStore::writeBest(const std::string& token, std::int32_t score,
                                                                    std::optional<std::int64_t>& reached) {
    Statements& s = *statements_;
    Change change;
    if (!readBest(s.selectBest.get(), token, change.old)) return std::nullopt;
    if (change.old && score <= change.old->first) {
        change.best = change.old->first;
        change.reached = change.old->second;
        return change;
    }
    if (!reached) {
        ResetOnExit reset(s.readReached.get());
        if (sqlite3_step(s.readReached.get()) != SQLITE_ROW) return std::nullopt;
        reached = sqlite3_column_int64(s.readReached.get(), 0);
    }
    change.reached = ++*reached;
    ResetOnExit reset(s.upsert.get());
    if (!bindText(s.upsert.get(), 1, token) || sqlite3_bind_int(s.upsert.get(), 2, score) != SQLITE_OK ||
        sqlite3_bind_int64(s.upsert.get(), 3, change.reached) != SQLITE_OK ||
        sqlite3_step(s.upsert.get()) != SQLITE_DONE) {
        return std::nullopt;
    }
    change.best = score;
    change.raised = true;
    return change;
}

void SqliteScoreStore::applyChange(const Change& change) {
    if (!change.raised) return;
    // The old pair goes out as the new one comes in, or the device would be counted twice.
    if (change.old) index_.erase(change.old->first, change.old->second);
    index_.insert(change.best, change.reached);
}

std::optional<Standing> SqliteScoreStore::submit(std::string_view deviceId, std::int32_t score) {
    auto out = submitGroup({Pending{std::string(deviceId), score}});
    return std::move(out.front().standing);
}

std::vector<Submitted> SqliteScoreStore::submitGroup(const std::vector<Pending>& group) {
    std::vector<std::pair<std::string, std::int32_t>> bests;
    bests.reserve(group.size());
    for (const Pending& p : group) bests.emplace_back(deviceToken(key_, p.deviceId), p.score);
    std::vector<Submitted> out(group.size());
    std::lock_guard lock(mutex_);
    const auto changes = write(bests);
    if (!changes) return out;
    // The ranks of the board as committed, the whole group on it: a device
    // sent twice stands where its last change left it.
    std::unordered_map<std::string_view, std::size_t> last;
    for (std::size_t i = 0; i < bests.size(); ++i) last[bests[i].first] = i;
    for (std::size_t i = 0; i < bests.size(); ++i) {
        const Change& now = (*changes)[last[bests[i].first]];
        if ((*changes)[i].old) out[i].prior = (*changes)[i].old->first;
        out[i].standing = Standing{bests[i].first, now.best, index_.rankOf(now.best, now.reached)};
    }
    return out;
}

std::optional<std::vector<SqliteScoreStore::Change>>
SqliteScoreStore::write(const std::vector<std::pair<std::string, std::int32_t>>& bests) {
    Statements& s = *statements_;
    if (!step(s.begin.get(), SQLITE_DONE)) {
        logFailure(db_, "begin");
        return std::nullopt;
    }
    std::vector<Change> changes;
    changes.reserve(bests.size());
    std::optional<std::int64_t> reached; // the arrival counter, read at the first raise, written once
    bool ok = syncIndex();
    for (std::size_t i = 0; ok && i < bests.size(); ++i) {
        auto change = writeBest(bests[i].first, bests[i].second, reached);
        if (change) changes.push_back(*change);
        ok = change.has_value();
    }
    if (ok && reached) {
        ResetOnExit reset(s.writeReached.get());
        ok = sqlite3_bind_int64(s.writeReached.get(), 1, *reached) == SQLITE_OK &&
             sqlite3_step(s.writeReached.get()) == SQLITE_DONE;
    }
    if (!ok) {
        abandon("submit");
        return std::nullopt;
    }
    if (!step(s.commit.get(), SQLITE_DONE)) {
        abandon("commit");
        return std::nullopt;
    }
    // Only committed changes reach the index, in their order (a device
    // raised twice: the second change takes out the first's pair).
    for (const Change& change : changes) applyChange(change);
    return changes;
}

bool SqliteScoreStore::submitMany(const std::vector<std::pair<std::string, std::int32_t>>& entries) {
    constexpr size_t kBatch = 10000;
    std::lock_guard lock(mutex_);
    for (size_t start = 0; start < entries.size(); start += kBatch) {
        std::vector<std::pair<std::string, std::int32_t>> bests;
        for (size_t i = start; i < std::min(entries.size(), start + kBatch); ++i)
            bests.emplace_back(deviceToken(key_, entries[i].first), entries[i].second);
        if (!write(bests)) return false;
    }
    return true;
}

std::optional<std::vector<Standing>> SqliteScoreStore::top(int limit) {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* s = statements_->top.get();
    ResetOnExit reset(s);
    if (sqlite3_bind_int(s, 1, limit) != SQLITE_OK) return std::nullopt;
    std::vector<Standing> rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const int size = sqlite3_column_bytes(s, 0);
        // The rank is worked out before the row is added: the first row sees size 0 and gets 1.
        // The query sorts as the index does, so these ranks match rankOf.
        rows.push_back(Standing{std::string(text, static_cast<std::size_t>(size)), sqlite3_column_int(s, 1),
                                static_cast<std::int64_t>(rows.size()) + 1});
    }
    if (rc != SQLITE_DONE) {
        logFailure(db_, "top");
        return std::nullopt;
    }
    return rows;
}

Lookup SqliteScoreStore::find(std::string_view token) {
    std::lock_guard lock(mutex_);
    Statements& s = *statements_;
    // One read transaction, so the row and the index agree.
    if (!step(s.beginRead.get(), SQLITE_DONE)) {
        logFailure(db_, "begin");
        return Lookup{true, std::nullopt};
    }
    const auto body = [&]() -> Lookup {
        std::optional<std::pair<std::int32_t, std::int64_t>> row;
        if (!syncIndex() || !readBest(s.selectBest.get(), token, row)) return Lookup{true, std::nullopt};
        if (!row) return Lookup{false, std::nullopt};
        return Lookup{false, Standing{std::string(token), row->first, index_.rankOf(row->first, row->second)}};
    };
    Lookup found = body();
    if (found.failed) logFailure(db_, "find");
    // Ends the read transaction after a failed lookup as well; left open, it would make the next
    // begin fail.
    if (!step(s.commit.get(), SQLITE_DONE)) {
        logFailure(db_, "commit");
        return Lookup{true, std::nullopt};
    }
    return found;
}

Removal SqliteScoreStore::remove(std::string_view token) {
    std::lock_guard lock(mutex_);
    Statements& s = *statements_;
    if (!step(s.begin.get(), SQLITE_DONE)) {
        logFailure(db_, "begin");
        return Removal::failed;
    }
    std::optional<std::pair<std::int32_t, std::int64_t>> old;
    const auto body = [&]() -> bool {
        if (!syncIndex() || !readBest(s.selectBest.get(), token, old)) return false;
        // A token without a row is no failure: the transaction commits with nothing changed, and
        // the empty old gives notFound below.
        if (!old) return true;
        ResetOnExit reset(s.remove.get());
        return bindText(s.remove.get(), 1, token) && sqlite3_step(s.remove.get()) == SQLITE_DONE;
    };
    if (!body()) {
        abandon("remove");
        return Removal::failed;
    }
    if (!step(s.commit.get(), SQLITE_DONE)) {
        abandon("commit");
        return Removal::failed;
    }
    if (!old) return Removal::notFound;
    // syncIndex would not notice this connection's own delete, so the pair has to be taken out
    // here, after the commit.
    index_.erase(old->first, old->second);
    return Removal::removed;
}

// The count comes from the index, but the transaction and the version check make the database
// answer as well, and a failure of either discards the count.
std::optional<std::int64_t> SqliteScoreStore::boardSize() {
    std::lock_guard lock(mutex_);
    Statements& s = *statements_;
    if (!step(s.beginRead.get(), SQLITE_DONE)) return std::nullopt;
    const bool synced = syncIndex();
    const auto size = static_cast<std::int64_t>(index_.size());
    if (!step(s.commit.get(), SQLITE_DONE) || !synced) {
        logFailure(db_, "board size");
        return std::nullopt;
    }
    return size;
}

} // namespace hscore
