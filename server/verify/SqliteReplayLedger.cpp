/*
 * Keeps the replay queue, the verdicts, the verified bests and the period boards in one SQLite
 * database over a single connection. Each ledger call on an open ledger runs under mutex_ and
 * borrows prepared statements from cache_ through Stmt. Writes that need more than one statement
 * run between BEGIN IMMEDIATE and COMMIT, and helpers such as run(), raise() and rows() rely on
 * their caller for the lock. A replay goes from take() through claim() to judge(), while enter()
 * fills the boards that top(), around() and periods() read.
 */
#include "server/verify/SqliteReplayLedger.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace verify {

namespace {} // namespace

// A statement of the ledger's cache, borrowed for one call: reset and its
// bindings cleared when the call is done with it.
class SqliteReplayLedger::Stmt {
public:
    explicit Stmt(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Stmt() {
        if (stmt_ != nullptr) reset();
    }
    // A copy would reset the statement under its other holder. prepared() can still return a Stmt
    // by value, since C++17 builds it in place.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    [[nodiscard]] bool ok() const { return stmt_ != nullptr; }
    // A statement that could not be prepared binds nothing and steps to an error.
    Stmt& text(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so v need not outlive the call.
        // Parameters count from 1, result columns from 0.
        if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& blob(int i, std::string_view v) {
        if (stmt_) sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& integer(int i, std::int64_t v) {
        if (stmt_) sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    [[nodiscard]] std::int64_t column(int i) const { return sqlite3_column_int64(stmt_, i); }
    [[nodiscard]] std::string columnText(int i) const {
        // Reading as a blob serves text and replay bytes alike, zero bytes included. SQLite gives
        // a null pointer for NULL and for an empty blob; both become an empty string.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

namespace {

// The primary key on hash makes a replay count once. The index replays_waiting holds only waiting
// rows, so it stays as small as the queue, and period_by_rank has the order that rows() sorts by.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS replays (
  hash TEXT PRIMARY KEY NOT NULL, token TEXT NOT NULL, score INTEGER NOT NULL,
  state INTEGER NOT NULL, verdict TEXT, taken INTEGER NOT NULL,
  claimed_until INTEGER NOT NULL DEFAULT 0, device TEXT, replay BLOB) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS replays_by_token ON replays (token, score);
CREATE INDEX IF NOT EXISTS replays_waiting ON replays (taken) WHERE state = 1;
CREATE TABLE IF NOT EXISTS verified (token TEXT PRIMARY KEY NOT NULL, best INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS period_scores (
  period TEXT NOT NULL, token TEXT NOT NULL, best INTEGER NOT NULL, reached INTEGER NOT NULL,
  PRIMARY KEY (period, token)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS period_by_rank ON period_scores (period, best DESC, reached);
)";

// States as stored.
constexpr int kQueued = 1;
// These numbers stand in the stored rows and are also written out in the SQL: 1 in the queue's
// queries and index, 2 in stateOf() and rows(), 3 in remove(). They can only change together.
constexpr int kVerified = 2;
constexpr int kRefused = 3;

} // namespace

std::unique_ptr<SqliteReplayLedger> SqliteReplayLedger::open(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "mirrapel-hscore: cannot open %s: %s\n", path.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    // From here the ledger owns db, and an early return closes it through the destructor. The
    // setup below also frees claims on waiting replays: their holder was an earlier run, so nobody
    // has to wait for the leases to end.
    std::unique_ptr<SqliteReplayLedger> ledger(new SqliteReplayLedger(db));
    // A page cache of 512 KiB, a quarter of SQLite's default: 1.5 MB less
    // at 200,000 devices with verification marking, at the same rate.
    if (!ledger->exec("PRAGMA journal_mode=WAL") || !ledger->exec("PRAGMA synchronous=NORMAL") ||
        !ledger->exec("PRAGMA cache_size=-512") || !ledger->exec(kSchema) ||
        !ledger->exec("UPDATE replays SET claimed_until = 0 WHERE state = 1") || !ledger->loadReached()) {
        std::fprintf(stderr, "mirrapel-hscore: cannot set up %s: %s\n", path.c_str(), sqlite3_errmsg(db));
        return nullptr;
    }
    ledger->checkpointer_ = WalCheckpointer::start(path, db, ledger->mutex_, "replay ledger");
    if (!ledger->checkpointer_) return nullptr;
    return ledger;
}

SqliteReplayLedger::SqliteReplayLedger(sqlite3* db) : db_(db) {}

SqliteReplayLedger::~SqliteReplayLedger() {
    // The checkpointer goes first because it was handed db_ and mutex_. The statements come next,
    // since sqlite3_close refuses a connection that still has some.
    checkpointer_.reset();
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

bool SqliteReplayLedger::loadReached() {
    // An empty table gives 0. With 41 as the highest stored value the next entry gets 42, so the
    // order of arrival carries on across restarts.
    Stmt last = prepared("SELECT coalesce(max(reached), 0) FROM period_scores");
    if (last.step() != SQLITE_ROW) return false;
    reached_ = last.column(0);
    return true;
}

// For statements without result rows: a row counts as failure. The temporary Stmt is reset when
// the expression ends, so the same BEGIN or COMMIT can run again.
bool SqliteReplayLedger::run(const char* sql) { return prepared(sql).step() == SQLITE_DONE; }

// Asking for the same query again lends out the same statement, so two borrowings of one query
// must not overlap. A failed prepare is not cached and is tried anew next time.
SqliteReplayLedger::Stmt SqliteReplayLedger::prepared(const char* sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return Stmt(nullptr);
        }
        it = cache_.emplace(sql, stmt).first;
    }
    return Stmt(it->second);
}

bool SqliteReplayLedger::exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

ReplayLedger::Taken SqliteReplayLedger::take(const PendingReplay& replay, std::size_t maxQueued) {
    std::lock_guard lock(mutex_);
    // Takes the write lock before the first read, so no other connection can add a replay between
    // the checks and the insert.
    if (!run("BEGIN IMMEDIATE")) return Taken::failed;
    Taken taken = Taken::failed;
    {
        // The block resets its statements before the transaction ends, so no read is left open
        // then.
        Stmt known = prepared("SELECT 1 FROM replays WHERE hash = ?");
        Stmt waiting = prepared("SELECT count(*) FROM replays WHERE state = 1");
        const int rc = known.text(1, replay.hash).step();
        // The hash is looked up first and in any state, so a judged replay is known even when the
        // queue is full.
        if (rc == SQLITE_ROW) {
            taken = Taken::known;
        } else if (rc == SQLITE_DONE && waiting.step() == SQLITE_ROW) {
            // Claimed replays keep state 1 and still take up room: with maxQueued 3, a fourth is
            // turned away until one is judged.
            if (static_cast<std::size_t>(waiting.column(0)) >= maxQueued) {
                taken = Taken::full;
            } else {
                Stmt insert = prepared("INSERT INTO replays (hash, token, score, state, taken, device, replay) "
                                       "VALUES (?, ?, ?, 1, ?, ?, ?)");
                insert.text(1, replay.hash).text(2, replay.token).integer(3, replay.score);
                insert.integer(4, replay.takenMs).text(5, replay.deviceId).blob(6, replay.replay);
                if (insert.step() == SQLITE_DONE) taken = Taken::queued;
            }
        }
    }
    if (taken == Taken::failed || !run("COMMIT")) {
        (void)run("ROLLBACK");
        return Taken::failed;
    }
    return taken;
}

std::optional<std::vector<PendingReplay>> SqliteReplayLedger::claim(int count, int leaseSeconds) {
    std::lock_guard lock(mutex_);
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // One UPDATE both picks and marks the rows, so it needs no BEGIN. A new row has claimed_until
    // 0 and is free at once.
    Stmt update = prepared("UPDATE replays SET claimed_until = ?1 WHERE hash IN (SELECT hash FROM replays "
                           "WHERE state = 1 AND claimed_until < ?2 ORDER BY taken LIMIT ?3) "
                           "RETURNING hash, token, device, score, replay, taken");
    // A claim at 1,000,000 ms for 30 seconds holds through 1,030,000, as the comparison is strict.
    // The 64-bit factor keeps leases above 2,147,483 seconds from overflowing int.
    update.integer(1, now + std::int64_t{leaseSeconds} * 1000).integer(2, now).integer(3, count);
    std::vector<PendingReplay> out;
    int rc = SQLITE_ROW;
    while ((rc = update.step()) == SQLITE_ROW) {
        out.push_back({update.columnText(0), update.columnText(1), update.columnText(2),
                       static_cast<std::int32_t>(update.column(3)), update.columnText(4), update.column(5)});
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return out;
}

std::optional<std::int64_t> SqliteReplayLedger::waiting() {
    std::lock_guard lock(mutex_);
    Stmt count = prepared("SELECT count(*) FROM replays WHERE state = 1");
    if (count.step() != SQLITE_ROW) return std::nullopt;
    return count.column(0);
}

bool SqliteReplayLedger::judge(const std::string& hash, bool verified, std::string_view verdict) {
    std::lock_guard lock(mutex_);
    if (!run("BEGIN IMMEDIATE")) return false;
    bool ok = true;
    std::string token;
    std::int64_t score = 0;
    {
        // Asking for state 1 makes the first verdict final. A hash that was never taken finds no
        // row either and also returns true.
        Stmt select = prepared("SELECT token, score FROM replays WHERE hash = ? AND state = 1");
        select.text(1, hash);
        const int rc = select.step();
        if (rc == SQLITE_DONE) {
            // Judged already (another claim of the same replay).
            (void)run("ROLLBACK");
            return true;
        }
        ok = rc == SQLITE_ROW;
        if (ok) {
            token = select.columnText(0);
            score = select.column(1);
        }
    }
    if (ok) {
        Stmt update =
            prepared("UPDATE replays SET state = ?, verdict = ?, device = NULL, replay = NULL WHERE hash = ?");
        update.integer(1, verified ? kVerified : kRefused).text(2, verdict).text(3, hash);
        ok = update.step() == SQLITE_DONE;
    }
    if (ok && verified) {
        // A score that is not higher fails the WHERE, which still ends in SQLITE_DONE: with 500
        // stored, 400 changes nothing and ok stays true.
        Stmt raise =
            prepared("INSERT INTO verified (token, best) VALUES (?, ?) "
                     "ON CONFLICT (token) DO UPDATE SET best = excluded.best WHERE excluded.best > verified.best");
        ok = raise.text(1, token).integer(2, score).step() == SQLITE_DONE;
    }
    if (!ok) {
        std::fprintf(stderr, "mirrapel-hscore: recording a verdict failed: %s\n", sqlite3_errmsg(db_));
        (void)run("ROLLBACK");
        return false;
    }
    return run("COMMIT");
}

ReplayState SqliteReplayLedger::stateOf(std::string_view token, std::int32_t score) {
    std::lock_guard lock(mutex_);
    // A verified replay goes before a later one: verified at 10 and refused at 20 gives verified.
    // This agrees with rows(), which marks a score once some replay of it was verified.
    Stmt select =
        prepared("SELECT state FROM replays WHERE token = ? AND score = ? ORDER BY state = 2 DESC, taken DESC "
                 "LIMIT 1");
    select.text(1, token).integer(2, score);
    if (select.step() != SQLITE_ROW) return ReplayState::unknown;
    switch (select.column(0)) {
    case kQueued: return ReplayState::queued;
    case kVerified: return ReplayState::verified;
    default: return ReplayState::refused;
    }
}

std::map<std::string, std::int32_t> SqliteReplayLedger::verifiedBests(const std::vector<std::string>& tokens) {
    std::lock_guard lock(mutex_);
    std::map<std::string, std::int32_t> out;
    Stmt select = prepared("SELECT best FROM verified WHERE token = ?");
    for (const std::string& token : tokens) {
        if (select.text(1, token).step() == SQLITE_ROW) out[token] = static_cast<std::int32_t>(select.column(0));
        // SQLite refuses new bindings on a statement that was stepped and not reset, so without
        // this the next token would not be looked up.
        select.reset();
    }
    return out;
}

// Needs mutex_ held and a transaction open: it stops at the first failure and leaves it to the
// caller to undo the periods already written.
bool SqliteReplayLedger::raise(const std::vector<std::string>& periods, std::string_view token, std::int32_t score) {
    for (const std::string& period : periods) {
        // reached: the order of arrival, one counter for every board, kept
        // in memory (one process owns the file) and read back at open.
        const std::int64_t reached = ++reached_;
        // The strict comparison lets the first arrival keep its place: 700 reached at 5 stays when
        // 700 comes again at 9, while 701 at 9 replaces both values. The counter moves on either
        // way; gaps do not matter, as only its order is used.
        Stmt upsert = prepared("INSERT INTO period_scores (period, token, best, reached) VALUES (?, ?, ?, ?) "
                               "ON CONFLICT (period, token) DO UPDATE SET best = excluded.best, "
                               "reached = excluded.reached WHERE excluded.best > period_scores.best");
        upsert.text(1, period).text(2, token).integer(3, score).integer(4, reached);
        if (upsert.step() != SQLITE_DONE) return false;
    }
    return true;
}

bool SqliteReplayLedger::enter(const std::vector<std::string>& periods, std::string_view token, std::int32_t score) {
    return enterMany(periods, {{std::string(token), score}});
}

bool SqliteReplayLedger::enterMany(const std::vector<std::string>& periods,
                                   const std::vector<std::pair<std::string, std::int32_t>>& entries) {
    std::lock_guard lock(mutex_);
    if (!run("BEGIN IMMEDIATE")) return false;
    bool ok = true;
    // The first failure ends the loop and the whole batch is undone, unlike the base class, which
    // goes on with the remaining entries.
    for (std::size_t i = 0; ok && i < entries.size(); ++i)
        ok = raise(periods, entries[i].first, entries[i].second);
    if (!ok) {
        std::fprintf(stderr, "mirrapel-hscore: entering a period board failed: %s\n", sqlite3_errmsg(db_));
        (void)run("ROLLBACK");
        return false;
    }
    return run("COMMIT");
}

std::optional<std::vector<PeriodEntry>> SqliteReplayLedger::rows(std::string_view period, std::int64_t firstRank,
                                                                 std::int64_t count) {
    // The cost is linear in the rows above firstRank: a day's or a week's
    // board holds the records set in it, not the whole all-time board.
    Stmt select = prepared("SELECT token, best, EXISTS (SELECT 1 FROM replays AS r WHERE r.token = p.token "
                           "AND r.score = p.best AND r.state = 2) FROM period_scores AS p WHERE period = ? "
                           "ORDER BY best DESC, reached LIMIT ? OFFSET ?");
    // OFFSET is the number of rows ahead: rank 4 skips 3. Ranks then count up row by row, so equal
    // scores get different ones.
    select.text(1, period).integer(2, count).integer(3, firstRank - 1);
    std::vector<PeriodEntry> out;
    int rc = SQLITE_ROW;
    std::int64_t rank = firstRank;
    while ((rc = select.step()) == SQLITE_ROW) {
        out.push_back(
            {select.columnText(0), static_cast<std::int32_t>(select.column(1)), rank++, select.column(2) != 0});
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return out;
}

std::optional<std::vector<PeriodEntry>> SqliteReplayLedger::top(std::string_view period, int limit) {
    std::lock_guard lock(mutex_);
    return rows(period, 1, limit);
}

std::optional<std::vector<PeriodEntry>> SqliteReplayLedger::around(std::string_view period, std::string_view token,
                                                                   int around) {
    std::lock_guard lock(mutex_);
    // One more than the rows ahead. The tie rule must match the ORDER BY in rows(), or the window
    // read below would be off.
    Stmt rank = prepared("SELECT count(*) + 1 FROM period_scores AS o, period_scores AS me "
                         "WHERE me.period = ?1 AND me.token = ?2 AND o.period = ?1 "
                         "AND (o.best > me.best OR (o.best = me.best AND o.reached < me.reached))");
    rank.text(1, period).text(2, token);
    // count(*) gives a row even for a token that is not on the board and would put it at rank 1,
    // so its presence is asked separately.
    Stmt exists = prepared("SELECT 1 FROM period_scores WHERE period = ? AND token = ?");
    exists.text(1, period).text(2, token);
    const int found = exists.step();
    if (found == SQLITE_DONE) return std::vector<PeriodEntry>{};
    if (found != SQLITE_ROW || rank.step() != SQLITE_ROW) return std::nullopt;
    const std::int64_t mine = rank.column(0);
    // With around 3, rank 10 reads ranks 7 to 13. Rank 2 is cut off at the top and reads 1 to 5,
    // which is 2 + 3 - 1 + 1 = 5 rows.
    const std::int64_t first = std::max<std::int64_t>(1, mine - around);
    return rows(period, first, mine + around - first + 1);
}

std::optional<std::vector<std::string>> SqliteReplayLedger::periods(std::string_view kind, int limit) {
    std::lock_guard lock(mutex_);
    // In ASCII ';' comes right after ':', so the range from 'day:' up to 'day;' holds just the
    // names that begin with 'day:'. The zero-padded fields make descending text order newest
    // first.
    Stmt select =
        prepared("SELECT DISTINCT period FROM period_scores WHERE period >= ?1 || ':' AND period < ?1 || ';' "
                 "ORDER BY period DESC LIMIT ?2");
    select.text(1, kind).integer(2, limit);
    std::vector<std::string> out;
    int rc = SQLITE_ROW;
    while ((rc = select.step()) == SQLITE_ROW) out.push_back(select.columnText(0));
    if (rc != SQLITE_DONE) return std::nullopt;
    return out;
}

bool SqliteReplayLedger::remove(std::string_view token) {
    std::lock_guard lock(mutex_);
    if (!run("BEGIN IMMEDIATE")) return false;
    Stmt boards = prepared("DELETE FROM period_scores WHERE token = ?");
    Stmt best = prepared("DELETE FROM verified WHERE token = ?");
    // The rows stay so that take() still knows their hashes. Waiting ones leave state 1 too, so a
    // verdict that arrives later finds nothing in judge() and cannot bring the verified best back.
    Stmt replays = prepared("UPDATE replays SET state = 3, verdict = 'removed', device = NULL, replay = NULL "
                            "WHERE token = ?");
    // Changing no rows also ends in SQLITE_DONE, so removing a token that has none succeeds.
    const bool ok = boards.text(1, token).step() == SQLITE_DONE && best.text(1, token).step() == SQLITE_DONE &&
                    replays.text(1, token).step() == SQLITE_DONE;
    if (!ok) {
        (void)run("ROLLBACK");
        return false;
    }
    return run("COMMIT");
}

} // namespace verify
