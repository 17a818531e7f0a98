/*
 * Keeps the replay queue, the verified bests and the period boards in PostgreSQL tables, which
 * open creates before any other call can run. A replay moves through its row's state column: take
 * inserts it as 1 (waiting), claim pushes its claimed_until forward without changing the state,
 * and judge settles it as 2 (verified) or 3 (refused), raising the token's verified best on a 2.
 * The period boards are filled separately by enter and read through rows, which looks back at the
 * replays to mark verified scores. Each method leases a connection from pool_ and sends its SQL
 * through PgLedgerConnection::exec, whose null result becomes the method's own failure value.
 */
#include "server/verify/PgReplayLedger.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace verify {

namespace {

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Made by the first process that starts, under an advisory lock of its own
// so that processes starting at once do not race on IF NOT EXISTS.
constexpr const char* kSchema =
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(4719053826143971);"
    "CREATE TABLE IF NOT EXISTS replays ("
    "  hash text PRIMARY KEY, token text NOT NULL, score integer NOT NULL, state smallint NOT NULL,"
    "  verdict text, taken bigint NOT NULL, claimed_until bigint NOT NULL DEFAULT 0, device text, replay bytea);"
    "CREATE INDEX IF NOT EXISTS replays_by_token ON replays (token, score);"
    "CREATE INDEX IF NOT EXISTS replays_waiting ON replays (taken) WHERE state = 1;"
    "CREATE TABLE IF NOT EXISTS verified (token text PRIMARY KEY, best integer NOT NULL);"
    "CREATE SEQUENCE IF NOT EXISTS period_reached_seq;"
    "CREATE TABLE IF NOT EXISTS period_scores ("
    "  period text NOT NULL, token text NOT NULL, best integer NOT NULL, reached bigint NOT NULL,"
    "  PRIMARY KEY (period, token));"
    "CREATE INDEX IF NOT EXISTS period_by_rank ON period_scores (period, best DESC, reached);"
    "COMMIT;";

// Text without leading digits, or a number too large for 64 bits, gives 0, because from_chars then
// leaves value untouched. A NULL column reads as empty text and so gives 0 too.
std::int64_t toInt(const char* text) {
    std::int64_t value = 0;
    std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

// Replay bytes travel as hex because exec passes parameters as C strings, which a zero byte would
// cut short. Each byte becomes two lowercase digits, high half first: 0x1F becomes "1f".
std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, a byte of 128 or more would be negative and index before the table
        // without the cast.
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// The reverse of hex for what encode(..., 'hex') returns. It checks nothing: the digits must be
// lowercase, and an odd last one is dropped. "a7" gives 10 * 16 + 7 = 167.
std::string unhex(std::string_view text) {
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out += static_cast<char>(value(text[i]) * 16 + value(text[i + 1]));
    }
    return out;
}

// A text array literal of values made of letters, digits, ':' and '-'
// only (tokens, period names), which need no quoting.
std::string arrayLiteral(const std::vector<std::string>& values) {
    // An empty list gives "{}", a valid array with no elements, so enter then inserts nothing and
    // still succeeds.
    std::string out = "{";
    for (const std::string& v : values) {
        if (out.size() > 1) out += ',';
        out += v;
    }
    return out + "}";
}

// Wall clock, not a steady one: claimed_until is written by one process and compared with the time
// in another, so their clocks need to agree roughly.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// One connection; a statement that finds it lost reconnects once and runs
// again. Every statement here may run twice: each either changes nothing
// the second time or is a read.
class PgLedgerConnection {
public:
    static std::unique_ptr<PgLedgerConnection> connect(const std::string& uri) {
        PGconn* conn = PQconnectdb(uri.c_str());
        if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
            std::fprintf(stderr, "mirrapel-hscore: replay ledger: cannot connect to PostgreSQL: %s",
                         conn != nullptr ? PQerrorMessage(conn) : "out of memory\n");
            // libpq returns an object even for a failed connection, and it must be freed after its
            // error message has been read.
            PQfinish(conn);
            return nullptr;
        }
        return std::unique_ptr<PgLedgerConnection>(new PgLedgerConnection(conn));
    }
    ~PgLedgerConnection() { PQfinish(conn_); }
    PgLedgerConnection(const PgLedgerConnection&) = delete;
    PgLedgerConnection& operator=(const PgLedgerConnection&) = delete;

    // For the setup statements only. PQexec accepts several statements in one string, as kSchema
    // needs, while PQexecParams takes just one. There is no reconnecting here.
    bool run(const char* sql) {
        Result r(PQexec(conn_, sql));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
        fail("schema");
        return false;
    }

    // Runs one statement with text parameters; the SQL casts them where it needs another type.
    // Returns null, after a line on stderr naming what, when the statement fails. A result without
    // rows is still a success, so callers check the row count themselves.
    Result exec(const char* sql, const std::vector<std::string>& params, const char* what) {
        std::vector<const char*> values;
        for (const std::string& p : params) values.push_back(p.c_str());
        for (int attempt = 0; attempt < 2; ++attempt) {
            Result r(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                  nullptr, 0));
            const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
            if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return r;
            // The connection is fine, so the statement itself was refused and would be refused
            // again.
            if (PQstatus(conn_) == CONNECTION_OK) break;
            // PQreset reconnects within the same PGconn, so conn_ stays valid.
            PQreset(conn_);
            if (PQstatus(conn_) != CONNECTION_OK) break;
        }
        fail(what);
        return nullptr;
    }

private:
    explicit PgLedgerConnection(PGconn* conn) : conn_(conn) {}
    // libpq's message ends with its own newline, so the format has none.
    void fail(const char* what) {
        std::fprintf(stderr, "mirrapel-hscore: replay ledger: %s: %s", what, PQerrorMessage(conn_));
    }
    PGconn* conn_;
};

PgReplayLedger::PgReplayLedger(std::string uri, int connections) : pool_(std::move(uri), connections) {}

// Defined here, where PgLedgerConnection is a complete type; the header only declares it.
PgReplayLedger::~PgReplayLedger() = default;

std::unique_ptr<PgReplayLedger> PgReplayLedger::open(const std::string& uri, int connections) {
    auto first = PgLedgerConnection::connect(uri);
    if (!first) return nullptr;
    // IF NOT EXISTS raises a notice for each table or index already there, which libpq would print
    // on stderr at every start; the warning level silences them. The advisory lock lasts until the
    // transaction ends, by COMMIT or ROLLBACK.
    if (!first->run("SET client_min_messages = warning") || !first->run(kSchema)) {
        (void)first->run("ROLLBACK");
        return nullptr;
    }
    std::unique_ptr<PgReplayLedger> ledger(new PgReplayLedger(uri, connections));
    // The connection that made the tables goes on to serve requests.
    ledger->pool_.adopt(std::move(first));
    return ledger;
}

// The row is inserted only while fewer than maxQueued replays wait and its hash is new. With a cap
// of 100 and 100 waiting, a new hash inserts nothing and is not found, so the answer is full; a
// hash already stored is known even then. Judged rows keep their hash, so a replay once settled is
// not queued again.
ReplayLedger::Taken PgReplayLedger::take(const PendingReplay& replay, std::size_t maxQueued) {
    auto c = pool_.lease();
    if (!c) return Taken::failed;
    // The count, the insert and the look for a known hash in one statement;
    // two processes taking at once may pass the cap by one each.
    const Result r =
        c->exec("WITH w AS (SELECT count(*) AS n FROM replays WHERE state = 1),"
                " ins AS (INSERT INTO replays (hash, token, score, state, taken, device, replay)"
                "  SELECT $1, $2, $3::integer, 1, $4::bigint, $5, decode($6, 'hex') FROM w WHERE w.n < $7::bigint"
                "  ON CONFLICT (hash) DO NOTHING RETURNING 1)"
                " SELECT (SELECT count(*) FROM ins), EXISTS (SELECT 1 FROM replays WHERE hash = $1)",
                {replay.hash, replay.token, std::to_string(replay.score), std::to_string(replay.takenMs),
                 replay.deviceId, hex(replay.replay), std::to_string(maxQueued)},
                "take");
    if (!r || PQntuples(r.get()) != 1) return Taken::failed;
    // Tested before the EXISTS column, which sees the table as it was before the insert and is
    // false for a row just added.
    if (toInt(PQgetvalue(r.get(), 0, 0)) == 1) return Taken::queued;
    return PQgetvalue(r.get(), 0, 1)[0] == 't' ? Taken::known : Taken::full;
}

// Picks the oldest waiting replays whose claim has run out and claims them for leaseSeconds. At
// now = 1000000 a lease of 60 sets claimed_until to 1060000, and until then no other claim matches
// the row; a new row has 0 and can be claimed at once. No work gives an empty vector, a failure
// nullopt. RETURNING promises no order, hence the sort at the end.
std::optional<std::vector<PendingReplay>> PgReplayLedger::claim(int count, int leaseSeconds) {
    auto c = pool_.lease();
    if (!c) return std::nullopt;
    const std::int64_t now = nowMs();
    const Result r = c->exec(
        "UPDATE replays SET claimed_until = $1::bigint WHERE hash IN ("
        "  SELECT hash FROM replays WHERE state = 1 AND claimed_until < $2::bigint"
        "  ORDER BY taken LIMIT $3::integer FOR UPDATE SKIP LOCKED)"
        " RETURNING hash, token, device, score, encode(replay, 'hex'), taken",
        {std::to_string(now + std::int64_t{leaseSeconds} * 1000), std::to_string(now), std::to_string(count)},
        "claim");
    if (!r) return std::nullopt;
    std::vector<PendingReplay> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        // The columns are read by position, so the RETURNING list and the fields of PendingReplay
        // must stay in step.
        out.push_back({PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1), PQgetvalue(r.get(), i, 2),
                       static_cast<std::int32_t>(toInt(PQgetvalue(r.get(), i, 3))),
                       unhex(PQgetvalue(r.get(), i, 4)), toInt(PQgetvalue(r.get(), i, 5))});
    }
    // Oldest first, as they were taken.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.takenMs < b.takenMs; });
    return out;
}

// Counts claimed replays too, since a claim leaves the state at 1. This is the same count that
// take holds against its cap.
std::optional<std::int64_t> PgReplayLedger::waiting() {
    auto c = pool_.lease();
    if (!c) return std::nullopt;
    const Result r = c->exec("SELECT count(*) FROM replays WHERE state = 1", {}, "waiting");
    if (!r || PQntuples(r.get()) != 1) return std::nullopt;
    return toInt(PQgetvalue(r.get(), 0, 0));
}

// Only a row still in state 1 is settled, so the first verdict stands and a later one changes
// nothing. The replay bytes and device are dropped, while hash, token and score stay for take,
// stateOf and rows. The verified best only rises: a verified 500 leaves a best of 700 alone.
bool PgReplayLedger::judge(const std::string& hash, bool verified, std::string_view verdict) {
    auto c = pool_.lease();
    if (!c) return false;
    const Result r = c->exec(
        "WITH r AS (UPDATE replays SET state = $2::smallint, verdict = $3, device = NULL, replay = NULL"
        "  WHERE hash = $1 AND state = 1 RETURNING token, score),"
        " v AS (INSERT INTO verified (token, best) SELECT token, score FROM r WHERE $2::smallint = 2"
        "  ON CONFLICT (token) DO UPDATE SET best = excluded.best WHERE excluded.best > verified.best RETURNING 1)"
        " SELECT (SELECT count(*) FROM r), (SELECT count(*) FROM v)",
        {hash, verified ? "2" : "3", std::string(verdict)}, "judge");
    // True means the statement ran, not that a waiting replay was found.
    return r != nullptr;
}

// Several replays can share a token and score. A verified one wins over any newer one that is
// waiting or refused; otherwise the latest taken decides. A failure and a missing row both give
// unknown.
ReplayState PgReplayLedger::stateOf(std::string_view token, std::int32_t score) {
    auto c = pool_.lease();
    if (!c) return ReplayState::unknown;
    const Result r = c->exec("SELECT state FROM replays WHERE token = $1 AND score = $2::integer"
                             " ORDER BY (state = 2) DESC, taken DESC LIMIT 1",
                             {std::string(token), std::to_string(score)}, "state");
    if (!r || PQntuples(r.get()) != 1) return ReplayState::unknown;
    switch (toInt(PQgetvalue(r.get(), 0, 0))) {
    case 1: return ReplayState::queued;
    case 2: return ReplayState::verified;
    default: return ReplayState::refused;
    }
}

// A token without a verified score is absent from the map. A failure also gives an empty map, so
// callers cannot tell the two apart.
std::map<std::string, std::int32_t> PgReplayLedger::verifiedBests(const std::vector<std::string>& tokens) {
    std::map<std::string, std::int32_t> out;
    if (tokens.empty()) return out;
    auto c = pool_.lease();
    if (!c) return out;
    const Result r =
        c->exec("SELECT token, best FROM verified WHERE token = ANY($1::text[])", {arrayLiteral(tokens)}, "marks");
    if (!r) return out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        out[PQgetvalue(r.get(), i, 0)] = static_cast<std::int32_t>(toInt(PQgetvalue(r.get(), i, 1)));
    }
    return out;
}

// Enters the score on each named board, keeping one row per period and token. reached is a
// sequence number that ranks equal scores by who got there first, so it changes only with a higher
// score: with a best of 500, another 500 keeps the old place among ties, while 510 takes a new
// number. The names must be distinct, as PostgreSQL refuses to update one row twice in such a
// statement.
bool PgReplayLedger::enter(const std::vector<std::string>& periods, std::string_view token, std::int32_t score) {
    auto c = pool_.lease();
    if (!c) return false;
    const Result r =
        c->exec("INSERT INTO period_scores (period, token, best, reached)"
                " SELECT p, $2, $3::integer, nextval('period_reached_seq') FROM unnest($1::text[]) AS p"
                " ON CONFLICT (period, token) DO UPDATE SET best = excluded.best, reached = excluded.reached"
                " WHERE excluded.best > period_scores.best",
                {arrayLiteral(periods), std::string(token), std::to_string(score)}, "enter");
    return r != nullptr;
}

// Ranks start at 1, so firstRank 1 becomes OFFSET 0; a lower firstRank would make the offset
// negative, which PostgreSQL rejects. An entry counts as verified only when a replay with exactly
// its best score was.
std::optional<std::vector<PeriodEntry>> PgReplayLedger::rows(std::string_view period, std::int64_t firstRank,
                                                             std::int64_t count) {
    auto c = pool_.lease();
    if (!c) return std::nullopt;
    const Result r = c->exec("SELECT token, best, EXISTS (SELECT 1 FROM replays r WHERE r.token = p.token"
                             "  AND r.score = p.best AND r.state = 2)"
                             " FROM period_scores p WHERE period = $1"
                             " ORDER BY best DESC, reached LIMIT $2::bigint OFFSET $3::bigint",
                             {std::string(period), std::to_string(count), std::to_string(firstRank - 1)}, "board");
    if (!r) return std::nullopt;
    std::vector<PeriodEntry> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        // The rank is the position in the order, so equal scores still get different ranks.
        out.push_back({PQgetvalue(r.get(), i, 0), static_cast<std::int32_t>(toInt(PQgetvalue(r.get(), i, 1))),
                       firstRank + i, PQgetvalue(r.get(), i, 2)[0] == 't'});
    }
    return out;
}

std::optional<std::vector<PeriodEntry>> PgReplayLedger::top(std::string_view period, int limit) {
    return rows(period, 1, limit);
}

// The token's rank is one more than the number of rows ahead of it, by the same order that rows
// sorts by. The LEFT JOIN keeps the leader, who has nobody ahead: count(o.token) is then 0 and the
// rank 1.
std::optional<std::vector<PeriodEntry>> PgReplayLedger::around(std::string_view period, std::string_view token,
                                                               int around) {
    std::int64_t mine = 0;
    {
        // The block gives this lease back before rows takes its own, so a call never holds two
        // connections.
        auto c = pool_.lease();
        if (!c) return std::nullopt;
        const Result r = c->exec("SELECT count(o.token) + 1 FROM period_scores me LEFT JOIN period_scores o"
                                 "  ON o.period = me.period AND (o.best > me.best OR"
                                 "  (o.best = me.best AND o.reached < me.reached))"
                                 " WHERE me.period = $1 AND me.token = $2 GROUP BY me.token",
                                 {std::string(period), std::string(token)}, "around");
        if (!r) return std::nullopt;
        // Not on this board: an empty answer, not a failure.
        if (PQntuples(r.get()) == 0) return std::vector<PeriodEntry>{};
        mine = toInt(PQgetvalue(r.get(), 0, 0));
    }
    // The window is cut at the top, not shifted down. Rank 10 with around 3 gives first 7 and a
    // count of 7, ranks 7 to 13; rank 2 gives first 1 and a count of 5, ranks 1 to 5.
    const std::int64_t first = std::max<std::int64_t>(1, mine - around);
    return rows(period, first, mine + around - first + 1);
}

// Names are matched as kind, a colon and anything after it, and sorted as text from the last down,
// so the limit keeps those that sort highest.
std::optional<std::vector<std::string>> PgReplayLedger::periods(std::string_view kind, int limit) {
    auto c = pool_.lease();
    if (!c) return std::nullopt;
    const Result r = c->exec("SELECT DISTINCT period FROM period_scores WHERE period LIKE $1 || ':%'"
                             " ORDER BY period DESC LIMIT $2::integer",
                             {std::string(kind), std::to_string(limit)}, "periods");
    if (!r) return std::nullopt;
    std::vector<std::string> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) out.emplace_back(PQgetvalue(r.get(), i, 0));
    return out;
}

// The replay rows stay, as refused ones without their bytes: take still knows their hashes, and a
// verdict that arrives later finds no row in state 1 and cannot bring the score back.
bool PgReplayLedger::remove(std::string_view token) {
    auto c = pool_.lease();
    if (!c) return false;
    const Result r = c->exec("WITH a AS (DELETE FROM period_scores WHERE token = $1 RETURNING 1),"
                             " b AS (DELETE FROM verified WHERE token = $1 RETURNING 1),"
                             " c AS (UPDATE replays SET state = 3, verdict = 'removed', device = NULL, replay = NULL"
                             "  WHERE token = $1 RETURNING 1)"
                             " SELECT (SELECT count(*) FROM a), (SELECT count(*) FROM b), (SELECT count(*) FROM c)",
                             {std::string(token)}, "remove");
    // True even when the token had no rows at all.
    return r != nullptr;
}

} // namespace verify
