#include "server/hscore/PgScoreStore.h"

#include "server/hscore/PlayerToken.h"

#include <libpq-fe.h>

#include <malloc.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hscore {

namespace {

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Every process runs this at open; the advisory lock keeps two processes
// starting at once from racing on IF NOT EXISTS.
constexpr const char* kSchema = "BEGIN;"
                                "SELECT pg_advisory_xact_lock(4719053826143970);"
                                "CREATE TABLE IF NOT EXISTS meta (name text PRIMARY KEY, value bytea NOT NULL);"
                                "CREATE TABLE IF NOT EXISTS counters (name text PRIMARY KEY, value bigint NOT NULL);"
                                "INSERT INTO counters (name, value) VALUES ('removals', 0) ON CONFLICT DO NOTHING;"
                                // The order in which bests were reached, over all processes.
                                "CREATE SEQUENCE IF NOT EXISTS reached_seq;"
                                // writer: the transaction that last changed the row, so that each
                                // process can read what others wrote since its last look.
                                "CREATE TABLE IF NOT EXISTS scores ("
                                "  token text PRIMARY KEY,"
                                "  best integer NOT NULL,"
                                "  reached bigint NOT NULL,"
                                "  writer xid8 NOT NULL);"
                                "CREATE INDEX IF NOT EXISTS scores_by_writer ON scores (writer);"
                                "COMMIT;";

// The marks of the statement's snapshot (its xmax, the transactions it saw
// in progress, the removal count) and the rows written by transactions the
// last look could not see: those from its xmax on and those it saw in
// progress. A transaction the last look could see had ended, so nothing is
// missed; and a transaction held open elsewhere in the cluster (any
// database) only adds one index probe that finds nothing, where the
// snapshot's xmin would have pinned the look to every row written since it
// began. Every row of the answer carries the marks, so that there is one
// even when nothing was written since.
#define HSCORE_MARKS                                                                                              \
    "m AS (SELECT pg_snapshot_xmax(snap)::text AS xmax,"                                                          \
    "  (SELECT string_agg(x::text, ',') FROM pg_snapshot_xip(snap) AS x) AS xip,"                                 \
    "  (SELECT value FROM counters WHERE name = 'removals') AS removals FROM pg_current_snapshot() AS snap)"
#define HSCORE_SINCE(xmax, xip)                                                                                   \
    "SELECT 2 AS kind, c.token, c.best, c.reached FROM scores c"                                                  \
    " WHERE c.writer >= " xmax "::xid8 OR c.writer = ANY(" xip "::xid8[])"
#define HSCORE_ANSWER                                                                                             \
    " SELECT m.xmax, m.xip, m.removals, r.kind, r.token, r.best, r.reached FROM m LEFT JOIN r ON true"

// The columns of a look's answer; kind is null when nothing was written
// since, kOwn for the submitted row, otherwise a row of the look.
enum Column { cXmax, cXip, cRemovals, cKind, cToken, cBest, cReached };
constexpr std::int64_t kOwn = 1;

struct Statement {
    const char* name;
    const char* sql;
};

const Statement kStatements[] = {
    // A best raised or the row left alone, and the look for others' rows,
    // in one statement: one transaction, one round trip. Its one snapshot,
    // taken as the statement starts, serves the look and the marks: it sees
    // every commit that ended before the submission was sent, so the answer
    // knows all of them (what a rank must know), and whatever commits while
    // the statement runs is left to the next look by the marks. The second
    // branch of r reads the unchanged row; the look cannot see this
    // statement's own write, which comes back from up.
    {"submit",
     "WITH up AS ("
     "  INSERT INTO scores (token, best, reached, writer)"
     "  VALUES ($1, $2::integer, nextval('reached_seq'), pg_current_xact_id())"
     "  ON CONFLICT (token) DO UPDATE SET best = excluded.best, reached = excluded.reached, writer = excluded.writer"
     "  WHERE excluded.best > scores.best"
     "  RETURNING best, reached), " HSCORE_MARKS ","
     " r AS (SELECT 1 AS kind, NULL::text AS token, best, reached FROM up"
     "  UNION ALL SELECT 1, NULL, best, reached FROM scores WHERE token = $1 AND NOT EXISTS (SELECT 1 FROM up)"
     "  UNION ALL " HSCORE_SINCE("$3", "$4") ")" HSCORE_ANSWER},
    // The look alone: a score that writes nothing, a page, a health check.
    {"look", "WITH " HSCORE_MARKS ", r AS (" HSCORE_SINCE("$1", "$2") ")" HSCORE_ANSWER},
    {"remove",
     "WITH d AS (DELETE FROM scores WHERE token = $1 RETURNING 1),"
     " u AS (UPDATE counters SET value = value + 1 WHERE name = 'removals' AND EXISTS (SELECT 1 FROM d) RETURNING 1)"
     " SELECT (SELECT count(*) FROM d), (SELECT count(*) FROM u)"},
    {"many",
     "INSERT INTO scores (token, best, reached, writer)"
     " SELECT t, b, nextval('reached_seq'), pg_current_xact_id() FROM unnest($1::text[], $2::integer[]) AS u(t, b)"
     " ON CONFLICT (token) DO UPDATE SET best = excluded.best, reached = excluded.reached, writer = excluded.writer"
     " WHERE excluded.best > scores.best"},
};

// Each session plans a statement once (its generic plan), not at every
// call, which costs more than running it (some 0.13 ms). A generic plan
// does not know that the marks pick a few recent rows, and planned the look
// as a scan of the whole table when the statistics said that few
// transactions wrote it (a board loaded in one): a session without
// sequential scans keeps the look on its index. Every other statement reads
// by key; the load turns scans back on for itself. And the generic plan's
// cost, estimated for a third of a large table, passes the threshold at
// which PostgreSQL compiles a statement to machine code: some 6 ms a call
// at a million devices, for a look that reads a few rows.
constexpr const char* kSessionSettings =
    "SET plan_cache_mode = force_generic_plan; SET enable_seqscan = off; SET jit = off";

// The board keeps a token as its 12 bytes, not as 24 hex digits; nullopt
// for a text that is not a token.
std::optional<DeviceBoard::Token> packToken(std::string_view hex) {
    DeviceBoard::Token raw{};
    if (hex.size() != 2 * raw.size()) return std::nullopt;
    const auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const int hi = nibble(hex[2 * i]);
        const int lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        raw[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return raw;
}

std::string unpackToken(const DeviceBoard::Token& raw) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : raw) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::int64_t toInt(const char* text) {
    std::int64_t value = 0;
    std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

} // namespace

// One libpq connection with the statements prepared. A statement that
// finds the connection lost reconnects once and runs again: every
// statement here may safely run twice (a best only rises).
class PgConnection {
public:
    static std::unique_ptr<PgConnection> connect(const std::string& uri) {
        PGconn* conn = PQconnectdb(uri.c_str());
        if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
            // libpq's message names host and database, never the password.
            std::fprintf(stderr, "mirrapel-hscore: store: cannot connect to PostgreSQL: %s",
                         conn != nullptr ? PQerrorMessage(conn) : "out of memory\n");
            PQfinish(conn);
            return nullptr;
        }
        std::unique_ptr<PgConnection> c(new PgConnection(conn));
        return c;
    }
    ~PgConnection() { PQfinish(conn_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Plain text without values.
    bool run(const char* sql, const char* what) {
        Result r(PQexec(conn_, sql));
        if (!r || (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK)) {
            fail(what);
            return false;
        }
        return true;
    }

    Result exec(const char* name, const std::vector<std::string>& params, const char* what) {
        std::vector<const char*> values;
        for (const std::string& p : params) values.push_back(p.c_str());
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!prepared_ && !prepare()) {
                if (!reconnect()) break;
                continue;
            }
            Result r(
                PQexecPrepared(conn_, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
            const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
            if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return r;
            if (PQstatus(conn_) == CONNECTION_OK) {
                fail(what);
                return nullptr;
            }
            if (!reconnect()) break;
        }
        fail(what);
        return nullptr;
    }

    PGconn* raw() const { return conn_; }
    // The session set up and the statements prepared, as the first exec
    // would; for a connection whose statements are then sent without it.
    bool ready() { return prepared_ || prepare(); }
    void report(const char* what) { fail(what); }

    Result execParams(const char* sql, const std::vector<std::string>& params, const char* what) {
        std::vector<const char*> values;
        for (const std::string& p : params) values.push_back(p.c_str());
        Result r(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                              nullptr, 0));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return r;
        fail(what);
        return nullptr;
    }

private:
    explicit PgConnection(PGconn* conn) : conn_(conn) {}

    bool prepare() {
        if (!run(kSessionSettings, "settings")) return false;
        for (const Statement& s : kStatements) {
            Result r(PQprepare(conn_, s.name, s.sql, 0, nullptr));
            if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
                fail("prepare");
                return false;
            }
        }
        prepared_ = true;
        return true;
    }

    bool reconnect() {
        prepared_ = false;
        PQreset(conn_);
        return PQstatus(conn_) == CONNECTION_OK;
    }

    void fail(const char* what) {
        std::fprintf(stderr, "mirrapel-hscore: store: %s: %s", what, PQerrorMessage(conn_));
    }

    PGconn* conn_;
    bool prepared_ = false;
};

PgScoreStore::PgScoreStore(std::string uri, std::string key, int connections)
    : uri_(uri), key_(std::move(key)), pool_(std::move(uri), connections),
      loopCapacity_(std::max(1, connections)) {}

PgScoreStore::~PgScoreStore() {
    if (asideThread_.joinable()) {
        {
            std::lock_guard lock(asideMutex_);
            asideStop_ = true;
        }
        asideReady_.notify_all();
        asideThread_.join();
    }
    for (const auto& lc : loopConnections_) PQclear(lc->result);
    if (asideEvent_ >= 0) ::close(asideEvent_);
}

std::unique_ptr<PgScoreStore> PgScoreStore::open(const std::string& uri, int connections) {
    auto first = PgConnection::connect(uri);
    if (!first) return nullptr;
    // Notices of IF NOT EXISTS would go to stderr; they say nothing useful.
    if (!first->run("SET client_min_messages = warning", "settings") || !first->run(kSchema, "schema")) {
        first->run("ROLLBACK", "rollback");
        return nullptr;
    }
    // The token key: the first process makes it, every later one reads it.
    const auto fresh = makeTokenKey();
    if (!fresh) {
        std::fprintf(stderr, "mirrapel-hscore: store: the system's random source failed\n");
        return nullptr;
    }
    std::string hex;
    static const char* digits = "0123456789abcdef";
    for (unsigned char byte : *fresh) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    if (!first->execParams(
            "INSERT INTO meta (name, value) VALUES ('token_key', decode($1, 'hex')) ON CONFLICT DO NOTHING", {hex},
            "token key")) {
        return nullptr;
    }
    const Result key =
        first->execParams("SELECT encode(value, 'hex') FROM meta WHERE name = 'token_key'", {}, "token key");
    if (!key || PQntuples(key.get()) != 1) return nullptr;
    const std::string keyHex = PQgetvalue(key.get(), 0, 0);
    std::string keyBytes;
    for (size_t i = 0; i + 1 < keyHex.size(); i += 2)
        keyBytes += static_cast<char>(std::stoi(keyHex.substr(i, 2), nullptr, 16));
    if (keyBytes.size() != kTokenKeyBytes) {
        std::fprintf(stderr, "mirrapel-hscore: store: the token key in the database is damaged\n");
        return nullptr;
    }

    std::unique_ptr<PgScoreStore> store(new PgScoreStore(uri, keyBytes, connections));
    if (!store->reload(*first)) return nullptr;
    store->poller_ = std::move(first);
    return store;
}

bool PgScoreStore::load(PgConnection& c) {
    // One snapshot for the mark and the rows; the whole table is read, so a
    // scan is its plan.
    if (!c.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SET LOCAL enable_seqscan = on", "load"))
        return false;
    const Result mark = c.execParams("SELECT pg_snapshot_xmax(pg_current_snapshot())::text,"
                                     " (SELECT coalesce(string_agg(x::text, ','), '')"
                                     "  FROM pg_snapshot_xip(pg_current_snapshot()) AS x),"
                                     " (SELECT value FROM counters WHERE name = 'removals')",
                                     {}, "load");
    const Result rows = mark ? c.execParams("SELECT token, best, reached FROM scores", {}, "load") : nullptr;
    if (!mark || !rows || PQntuples(mark.get()) != 1 || !c.run("COMMIT", "load")) {
        c.run("ROLLBACK", "rollback");
        return false;
    }
    std::lock_guard lock(indexMutex_);
    board_.clear();
    const int n = PQntuples(rows.get());
    // A quarter more, for the devices still to come: address space only
    // until they do.
    board_.reserve(static_cast<size_t>(n) + static_cast<size_t>(n) / 4);
    for (int i = 0; i < n; ++i) {
        apply(PQgetvalue(rows.get(), i, 0), Entry{static_cast<std::int32_t>(toInt(PQgetvalue(rows.get(), i, 1))),
                                                  toInt(PQgetvalue(rows.get(), i, 2))});
    }
    xmax_ = PQgetvalue(mark.get(), 0, 0);
    xip_ = PQgetvalue(mark.get(), 0, 1);
    removals_ = toInt(PQgetvalue(mark.get(), 0, 2));
    return true;
}

bool PgScoreStore::reload(PgConnection& c) {
    const bool loaded = load(c);
    // The whole table's result was freed, most of it below the index's
    // memory: give it back instead of holding twice the board for good.
    malloc_trim(0);
    return loaded;
}

void PgScoreStore::apply(std::string_view token, Entry entry) {
    // Bests only rise; an older view of the row changes nothing.
    if (const auto raw = packToken(token)) board_.raise(*raw, entry.best, entry.reached);
}

std::optional<PgScoreStore::Entry> PgScoreStore::entryOf(std::string_view token) const {
    const auto raw = packToken(token);
    return raw ? board_.find(*raw) : std::nullopt;
}

std::pair<std::string, std::string> PgScoreStore::marks() {
    std::lock_guard lock(indexMutex_);
    return {xmax_, "{" + xip_ + "}"};
}

PgScoreStore::Absorbed PgScoreStore::absorb(const PGresult* r, const std::string& token) {
    Absorbed out;
    if (PQntuples(r) < 1) return out;
    ++looks_;
    std::lock_guard lock(indexMutex_);
    const int n = PQntuples(r);
    for (int i = 0; i < n; ++i) {
        if (PQgetisnull(r, i, cKind)) continue;
        const Entry e{static_cast<std::int32_t>(toInt(PQgetvalue(r, i, cBest))), toInt(PQgetvalue(r, i, cReached))};
        if (toInt(PQgetvalue(r, i, cKind)) == kOwn) {
            out.own = e;
            apply(token, e);
        } else {
            ++rowsRead_;
            apply(PQgetvalue(r, i, cToken), e);
        }
    }
    // A row was deleted somewhere: rows written since say nothing of it.
    out.current = toInt(PQgetvalue(r, 0, cRemovals)) == removals_;
    if (out.current) {
        // Looks of several requests may end in any order; the marks of any
        // of them are safe, since each one's rows are in.
        xmax_ = PQgetvalue(r, 0, cXmax);
        xip_ = PQgetvalue(r, 0, cXip); // NULL, read as "", when none was in progress
    }
    return out;
}

bool PgScoreStore::catchUp() {
    const std::uint64_t ticket = ++tickets_;
    std::lock_guard lock(pollMutex_);
    // A look that began after this call took its ticket has seen everything
    // this call would.
    if (polledUpTo_ >= ticket) return true;
    const std::uint64_t upTo = tickets_.load();
    const auto [xmax, xip] = marks();
    const Result r = poller_->exec("look", {xmax, xip}, "catch up");
    if (!r || PQntuples(r.get()) < 1) return false;
    if (!absorb(r.get(), {}).current && !reload(*poller_)) return false;
    polledUpTo_ = upTo;
    return true;
}

std::optional<Standing> PgScoreStore::standingAtLeast(const std::string& token, std::int32_t minimum) {
    std::lock_guard lock(indexMutex_);
    const auto e = entryOf(token);
    if (!e || e->best < minimum) return std::nullopt;
    return Standing{token, e->best, board_.rankOf(e->best, e->reached)};
}

std::optional<Standing> PgScoreStore::submit(std::string_view deviceId, std::int32_t score) {
    return submitToken(deviceToken(key_, deviceId), score);
}

std::optional<Standing> PgScoreStore::submitToken(const std::string& token, std::int32_t score) {
    const auto answer = [&](std::int32_t minimum) { return standingAtLeast(token, minimum); };
    auto c = pool_.lease();
    if (!c) return std::nullopt;
    // Not above a best this process has seen committed: bests only rise, so
    // there is nothing to write, only the look for others' rows (which also
    // says whether the row was removed meanwhile).
    if (answer(score)) {
        const auto [xmax, xip] = marks();
        const Result r = c->exec("look", {xmax, xip}, "catch up");
        if (!r || PQntuples(r.get()) < 1) return std::nullopt;
        if (!absorb(r.get(), {}).current && !catchUp()) return std::nullopt;
        if (auto standing = answer(score)) return standing;
    }
    // No row of its own back only when another process's first submission
    // of the same device committed during ours; the second run sees it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto [xmax, xip] = marks();
        const Result r = c->exec("submit", {token, std::to_string(score), xmax, xip}, "submit");
        if (!r || PQntuples(r.get()) < 1) return std::nullopt;
        const Absorbed got = absorb(r.get(), token);
        if (!got.own) continue;
        // The committed row is the answer whatever; a removal elsewhere
        // only means the index is loaded again first.
        if (!got.current) {
            [[maybe_unused]] const bool reloaded = catchUp();
        }
        std::lock_guard lock(indexMutex_);
        const Entry now = entryOf(token).value_or(*got.own);
        return Standing{token, now.best, board_.rankOf(now.best, now.reached)};
    }
    return std::nullopt;
}

// --- submissions on the event loop ----------------------------------------

void PgScoreStore::submitOnLoop(std::string_view deviceId, std::int32_t score, const LoopWatch& watch, Done done) {
    if (!watch_) {
        asideEvent_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (asideEvent_ < 0) {
            std::fprintf(stderr, "mirrapel-hscore: store: no eventfd: %s\n", std::strerror(errno));
            done(std::nullopt);
            return;
        }
        watch_ = watch;
        watch_(asideEvent_, EPOLLIN, [this](std::uint32_t) { takeAside(); });
        asideThread_ = std::thread([this] { runAside(); });
    }
    LoopRequest request{deviceToken(key_, deviceId), score, false, 0, std::move(done)};
    for (const auto& lc : loopConnections_) {
        if (!lc->busy) {
            send(*lc, std::move(request));
            return;
        }
    }
    waiting_.push_back(std::move(request));
    makeForLoop();
}

void PgScoreStore::makeForLoop() {
    if (loopMade_ >= loopCapacity_) return;
    ++loopMade_;
    aside([this]() -> std::function<void()> {
        std::shared_ptr<PgConnection> made = PgConnection::connect(uri_);
        // Statements go out without blocking; libpq then holds what the
        // socket did not take (PQflush).
        if (made && (!made->ready() || PQsetnonblocking(made->raw(), 1) != 0)) made.reset();
        return [this, made] {
            if (!made) {
                --loopMade_;
                // Nothing left to answer them: the store is not reachable.
                if (loopConnections_.empty() && loopMade_ == 0) {
                    std::deque<LoopRequest> failed;
                    failed.swap(waiting_);
                    for (LoopRequest& r : failed) r.done(std::nullopt);
                }
                return;
            }
            auto lc = std::make_unique<LoopConnection>();
            lc->c = made;
            lc->fd = PQsocket(made->raw());
            LoopConnection& added = *lc;
            loopConnections_.push_back(std::move(lc));
            watchConnection(added);
            next(added);
        };
    });
}

void PgScoreStore::watchConnection(LoopConnection& lc) {
    LoopConnection* raw = &lc;
    watch_(lc.fd, lc.sending ? EPOLLIN | EPOLLOUT : EPOLLIN,
           [this, raw](std::uint32_t events) { onReady(raw, events); });
}

void PgScoreStore::next(LoopConnection& lc) {
    if (lc.busy || waiting_.empty()) return;
    LoopRequest request = std::move(waiting_.front());
    waiting_.pop_front();
    send(lc, std::move(request));
}

void PgScoreStore::send(LoopConnection& lc, LoopRequest request) {
    // As submitToken: a score not above the best seen committed writes
    // nothing, the look alone.
    if (!request.writes && !standingAtLeast(request.token, request.score)) request.writes = true;
    const auto [xmax, xip] = marks();
    const std::string score = std::to_string(request.score);
    const char* values[4] = {request.token.c_str(), score.c_str(), xmax.c_str(), xip.c_str()};
    const bool writes = request.writes;
    lc.busy = std::move(request);
    PGconn* conn = lc.c->raw();
    const int sent = writes ? PQsendQueryPrepared(conn, "submit", 4, values, nullptr, nullptr, 0)
                            : PQsendQueryPrepared(conn, "look", 2, values + 2, nullptr, nullptr, 0);
    if (sent != 1) {
        if (PQstatus(conn) != CONNECTION_OK) {
            lost(&lc);
            return;
        }
        lc.c->report(writes ? "submit" : "catch up");
        answerAndNext(lc, std::nullopt);
        return;
    }
    const int flushed = PQflush(conn);
    if (flushed < 0) {
        lost(&lc);
        return;
    }
    if ((flushed == 1) != lc.sending) {
        lc.sending = flushed == 1;
        watchConnection(lc);
    }
}

void PgScoreStore::onReady(LoopConnection* lc, std::uint32_t events) {
    PGconn* conn = lc->c->raw();
    if (lc->sending && (events & EPOLLOUT) != 0) {
        const int flushed = PQflush(conn);
        if (flushed < 0) {
            lost(lc);
            return;
        }
        if (flushed == 0) {
            lc->sending = false;
            watchConnection(*lc);
        }
    }
    if ((events & (EPOLLIN | EPOLLERR | EPOLLHUP)) == 0) return;
    if (PQconsumeInput(conn) != 1) {
        lost(lc);
        return;
    }
    while (PQisBusy(conn) == 0) {
        PGresult* r = PQgetResult(conn);
        if (r == nullptr) {
            // The statement's end (or nothing, on an idle connection).
            PGresult* got = std::exchange(lc->result, nullptr);
            if (lc->busy) {
                finished(*lc, got);
                return;
            }
            PQclear(got);
            break;
        }
        if (lc->result == nullptr) lc->result = r;
        else PQclear(r);
    }
    // An idle connection the server ended (a restart, a terminated backend).
    if (PQstatus(conn) != CONNECTION_OK) lost(lc);
}

void PgScoreStore::finished(LoopConnection& lc, PGresult* got) {
    const Result r(got);
    LoopRequest& request = *lc.busy;
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK || PQntuples(r.get()) < 1) {
        if (PQstatus(lc.c->raw()) != CONNECTION_OK) {
            lost(&lc);
            return;
        }
        lc.c->report(request.writes ? "submit" : "catch up");
        answerAndNext(lc, std::nullopt);
        return;
    }
    if (!request.writes) {
        if (!absorb(r.get(), {}).current) {
            toAside(lc);
            return;
        }
        if (auto standing = standingAtLeast(request.token, request.score)) {
            answerAndNext(lc, standing);
            return;
        }
        // The row was removed meanwhile: written again, as submitToken.
        LoopRequest again = std::move(request);
        again.writes = true;
        lc.busy.reset();
        send(lc, std::move(again));
        return;
    }
    const Absorbed absorbed = absorb(r.get(), request.token);
    if (!absorbed.own) {
        // Another process's first submission of the same device committed
        // during ours; the second run sees it.
        if (++request.attempts >= 2) {
            answerAndNext(lc, std::nullopt);
            return;
        }
        LoopRequest again = std::move(request);
        lc.busy.reset();
        send(lc, std::move(again));
        return;
    }
    if (!absorbed.current) {
        toAside(lc);
        return;
    }
    std::optional<Standing> standing;
    {
        std::lock_guard lock(indexMutex_);
        const Entry now = entryOf(request.token).value_or(*absorbed.own);
        standing = Standing{request.token, now.best, board_.rankOf(now.best, now.reached)};
    }
    answerAndNext(lc, standing);
}

void PgScoreStore::answerAndNext(LoopConnection& lc, const std::optional<Standing>& standing) {
    const Done done = std::move(lc.busy->done);
    lc.busy.reset();
    done(standing);
    next(lc);
}

void PgScoreStore::toAside(LoopConnection& lc) {
    // A removal somewhere: the index is loaded again, which blocks, and the
    // submission runs again there (it may safely run twice).
    auto request = std::make_shared<LoopRequest>(std::move(*lc.busy));
    lc.busy.reset();
    aside([this, request]() -> std::function<void()> {
        const std::optional<Standing> standing =
            catchUp() ? submitToken(request->token, request->score) : std::nullopt;
        return [request, standing] { request->done(standing); };
    });
    next(lc);
}

void PgScoreStore::lost(LoopConnection* lc) {
    std::fprintf(stderr, "mirrapel-hscore: store: lost a connection: %s", PQerrorMessage(lc->c->raw()));
    watch_(lc->fd, 0, {});
    std::optional<LoopRequest> request = std::move(lc->busy);
    PQclear(lc->result);
    std::erase_if(loopConnections_, [lc](const auto& each) { return each.get() == lc; });
    --loopMade_;
    if (request) request->done(std::nullopt);
    // Those waiting get a connection made anew.
    if (!waiting_.empty()) makeForLoop();
}

void PgScoreStore::aside(std::function<std::function<void()>()> job) {
    {
        std::lock_guard lock(asideMutex_);
        asideJobs_.push_back(std::move(job));
    }
    asideReady_.notify_one();
}

void PgScoreStore::runAside() {
    for (;;) {
        std::function<std::function<void()>()> job;
        {
            std::unique_lock lock(asideMutex_);
            asideReady_.wait(lock, [this] { return asideStop_ || !asideJobs_.empty(); });
            if (asideStop_) return;
            job = std::move(asideJobs_.front());
            asideJobs_.pop_front();
        }
        std::function<void()> outcome = job();
        {
            std::lock_guard lock(asideMutex_);
            asideDone_.push_back(std::move(outcome));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(asideEvent_, &one, sizeof one);
    }
}

void PgScoreStore::takeAside() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto n = ::read(asideEvent_, &count, sizeof count);
    std::vector<std::function<void()>> outcomes;
    {
        std::lock_guard lock(asideMutex_);
        outcomes.swap(asideDone_);
    }
    for (auto& outcome : outcomes) outcome();
}

std::optional<Standing> PgScoreStore::standingOf(std::string_view token) const {
    const auto e = entryOf(token);
    if (!e) return std::nullopt;
    return Standing{std::string(token), e->best, board_.rankOf(e->best, e->reached)};
}

std::vector<Standing> PgScoreStore::firstRows(int limit) const {
    // From the index rather than an index in PostgreSQL, which every
    // submission would have to write.
    std::vector<Standing> rows;
    for (const auto& [token, best] : board_.first(static_cast<std::size_t>(std::max(0, limit)))) {
        rows.push_back(Standing{unpackToken(token), best, static_cast<std::int64_t>(rows.size()) + 1});
    }
    return rows;
}

std::optional<std::vector<Standing>> PgScoreStore::top(int limit) {
    if (!catchUp()) return std::nullopt;
    std::lock_guard lock(indexMutex_);
    return firstRows(limit);
}

Lookup PgScoreStore::find(std::string_view token) {
    if (!catchUp()) return Lookup{true, std::nullopt};
    std::lock_guard lock(indexMutex_);
    return Lookup{false, standingOf(token)};
}

Board PgScoreStore::board(std::optional<std::string_view> token, int limit) {
    if (!catchUp()) return Board{true, std::nullopt, {}};
    std::lock_guard lock(indexMutex_);
    return Board{false, token ? standingOf(*token) : std::nullopt, firstRows(limit)};
}

Removal PgScoreStore::remove(std::string_view token) {
    auto c = pool_.lease();
    if (!c) return Removal::failed;
    const Result r = c->exec("remove", {std::string(token)}, "remove");
    if (!r || PQntuples(r.get()) != 1) return Removal::failed;
    if (toInt(PQgetvalue(r.get(), 0, 0)) == 0) return Removal::notFound;
    // This process's next look sees the removal count change and reloads;
    // until then the index just goes without the row.
    std::lock_guard lock(indexMutex_);
    if (const auto raw = packToken(token)) board_.erase(*raw);
    return Removal::removed;
}

std::optional<std::int64_t> PgScoreStore::boardSize() {
    if (!catchUp()) return std::nullopt;
    std::lock_guard lock(indexMutex_);
    return static_cast<std::int64_t>(board_.size());
}

std::optional<CatchUpCounts> PgScoreStore::catchUpCounts() const {
    return CatchUpCounts{looks_.load(), rowsRead_.load()};
}

bool PgScoreStore::submitMany(const std::vector<std::pair<std::string, std::int32_t>>& entries) {
    auto c = pool_.lease();
    if (!c) return false;
    constexpr size_t kBatch = 1000;
    for (size_t start = 0; start < entries.size(); start += kBatch) {
        // Tokens are hex digits and scores digits: array literals need no
        // quoting.
        std::string tokens = "{";
        std::string scores = "{";
        for (size_t i = start; i < std::min(entries.size(), start + kBatch); ++i) {
            if (i > start) {
                tokens += ',';
                scores += ',';
            }
            tokens += deviceToken(key_, entries[i].first);
            scores += std::to_string(entries[i].second);
        }
        tokens += '}';
        scores += '}';
        if (!c->exec("many", {tokens, scores}, "submit many")) return false;
    }
    return catchUp();
}

} // namespace hscore
