#pragma once
// ScoreStore on PostgreSQL, which several server processes (on one machine
// or many) share. PostgreSQL is the record: each submission is one
// transaction on one row, the arrival order a sequence, the token key a row
// of its own. Ranks come from a DeviceBoard in each process's memory, loaded
// at open and kept in step with every process's commits by reading the rows
// written since the last look (see catchUp()), so a rank costs a tree walk
// and no writer ever waits on a shared counter row.

#include "server/hscore/DeviceBoard.h"
#include "server/hscore/PgPool.h"
#include "server/hscore/PlayerToken.h"
#include "server/hscore/ScoreStore.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct pg_result;
using PGresult = pg_result;

namespace hscore {

class PgConnection;

class PgScoreStore final : public ScoreStore {
public:
    // Connects with a libpq connection string or URI ("postgresql://..."),
    // creates the schema and the token key when missing and loads the
    // index; null, with one line on stderr, when that fails. connections is
    // how many statements may run at once (one connection each).
    [[nodiscard]] static std::unique_ptr<PgScoreStore> open(const std::string& uri, int connections);

    ~PgScoreStore() override;
    PgScoreStore(const PgScoreStore&) = delete;
    PgScoreStore& operator=(const PgScoreStore&) = delete;

    [[nodiscard]] std::optional<Standing> submit(std::string_view deviceId, std::int32_t score) override;
    [[nodiscard]] std::optional<std::vector<Standing>> top(int limit) override;
    [[nodiscard]] Lookup find(std::string_view token) override;
    [[nodiscard]] Board board(std::optional<std::string_view> token, int limit) override;
    [[nodiscard]] Removal remove(std::string_view token) override;
    [[nodiscard]] std::optional<std::int64_t> boardSize() override;
    [[nodiscard]] std::optional<CatchUpCounts> catchUpCounts() const override;
    [[nodiscard]] std::string tokenOf(std::string_view deviceId) const override {
        return deviceToken(key_, deviceId);
    }

    // Submissions on the server's event loop, each on a connection of the
    // loop's own (up to connections of them, made aside as needed) through
    // libpq's non-blocking calls; those that find every one busy wait in
    // turn. A connection lost answers its submission with the server error,
    // and the next submission makes a new one.
    [[nodiscard]] bool submitsOnLoop() const override { return true; }
    void submitOnLoop(std::string_view deviceId, std::int32_t score, const LoopWatch& watch,
                      std::function<void(std::optional<Standing>)> done) override;

    // A thousand rows a transaction.
    [[nodiscard]] bool submitMany(const std::vector<std::pair<std::string, std::int32_t>>& entries) override;

private:
    using Entry = DeviceBoard::Best;
    using Done = std::function<void(std::optional<Standing>)>;
    struct LoopRequest {
        std::string token;
        std::int32_t score = 0;
        bool writes = false; // "submit"; otherwise the look alone
        int attempts = 0;
        Done done;
    };
    struct LoopConnection {
        std::shared_ptr<PgConnection> c;
        int fd = -1;
        bool sending = false; // libpq still holds bytes of the statement
        std::optional<LoopRequest> busy;
        PGresult* result = nullptr; // the statement's, until its end arrives
    };
    // On the loop's thread.
    void send(LoopConnection& lc, LoopRequest request);
    void onReady(LoopConnection* lc, std::uint32_t events);
    void finished(LoopConnection& lc, PGresult* r);
    void lost(LoopConnection* lc);
    void next(LoopConnection& lc);
    void takeAside();
    void makeForLoop();
    void watchConnection(LoopConnection& lc);
    void answerAndNext(LoopConnection& lc, const std::optional<Standing>& standing);
    void toAside(LoopConnection& lc);
    // On the aside thread: what may block (making a connection, reloading
    // the index), its outcome run afterwards on the loop.
    void aside(std::function<std::function<void()>()> job);
    void runAside();
    [[nodiscard]] std::optional<Standing> submitToken(const std::string& token, std::int32_t score);
    [[nodiscard]] std::optional<Standing> standingAtLeast(const std::string& token, std::int32_t minimum);
    PgScoreStore(std::string uri, std::string key, int connections);

    // Reads the rows written since the last look (by any process) into the
    // index; rebuilds it whole after a removal anywhere. Calls that arrive
    // while a look is under way and began after theirs share the next one.
    [[nodiscard]] bool catchUp();
    // The last look's marks as the look's parameters: xmax, and the
    // transactions in progress as an array.
    [[nodiscard]] std::pair<std::string, std::string> marks();
    struct Absorbed {
        std::optional<Entry> own; // the submitted device's row, when asked and back
        bool current = false;     // the removal count had not moved: the marks were kept
    };
    // A look's rows into the index (the submitted row as token's), and its
    // marks kept unless the removal count moved, when the index must be
    // loaded again.
    [[nodiscard]] Absorbed absorb(const PGresult* r, const std::string& token);
    [[nodiscard]] bool load(PgConnection& c);
    [[nodiscard]] bool reload(PgConnection& c);                               // load, then memory given back
    void apply(std::string_view token, Entry entry);                          // under indexMutex_
    [[nodiscard]] std::optional<Entry> entryOf(std::string_view token) const; // the same
    // From the index, under indexMutex_.
    [[nodiscard]] std::optional<Standing> standingOf(std::string_view token) const;
    [[nodiscard]] std::vector<Standing> firstRows(int limit) const;

    std::string uri_;
    std::string key_;
    PgPool<PgConnection> pool_;

    std::mutex pollMutex_;
    std::unique_ptr<PgConnection> poller_;
    // The last look's snapshot, as PostgreSQL wrote it: its xmax and the
    // transactions in progress then ("123,456", or empty).
    std::string xmax_;
    std::string xip_;
    std::atomic<std::uint64_t> looks_{0};
    std::atomic<std::uint64_t> rowsRead_{0};
    std::int64_t removals_ = 0; // removal count seen at the last look
    std::atomic<std::uint64_t> tickets_{0};
    std::uint64_t polledUpTo_ = 0;

    std::mutex indexMutex_;
    DeviceBoard board_;

    // The loop's side: touched on its thread only.
    const int loopCapacity_;
    LoopWatch watch_;
    std::vector<std::unique_ptr<LoopConnection>> loopConnections_;
    int loopMade_ = 0; // those connected and those being made
    std::deque<LoopRequest> waiting_;
    // The aside thread and what it hands back to the loop (asideEvent_).
    std::mutex asideMutex_;
    std::condition_variable asideReady_;
    std::deque<std::function<std::function<void()>()>> asideJobs_;
    std::vector<std::function<void()>> asideDone_;
    bool asideStop_ = false;
    int asideEvent_ = -1;
    std::thread asideThread_;
};

} // namespace hscore
