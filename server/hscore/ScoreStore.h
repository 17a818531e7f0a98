#pragma once
// The narrow interface between the server and where the scores live. Every
// rule of ranking is the store's, so a store on another database (one that
// several server processes share) only has to implement these calls.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hscore {

// A device's place on the board. Ranks are distinct: among equal best scores
// the device that reached its score first ranks better.
struct Standing {
    std::string token;     // the device's token (see PlayerToken.h)
    std::int32_t best = 0; // its best score
    std::int64_t rank = 0; // 1 is best
};

// What keeping up with other processes' commits has cost a store that
// shares its database: the looks it made and the rows they read.
struct CatchUpCounts {
    std::uint64_t looks = 0;
    std::uint64_t rows = 0;
};

// What the leaderboard page shows: the top rows and, when asked for, one
// device's own standing.
struct Board {
    bool failed = false;         // the store could not answer
    std::optional<Standing> own; // empty when not asked or no device has the token
    std::vector<Standing> top;
};

// One submission of a group (ScoreStore::submitGroup) and what became of it.
struct Pending {
    std::string deviceId;
    std::int32_t score = 0;
};
struct Submitted {
    std::optional<Standing> standing;  // as submit() answers: nullopt when the store failed
    std::optional<std::int32_t> prior; // the device's best before this submission; none when it had none
};

// The outcome of removing a device's row.
enum class Removal { removed, notFound, failed };

// The outcome of a lookup by token.
struct Lookup {
    bool failed = false;              // the store could not answer
    std::optional<Standing> standing; // empty when no device has the token
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    // Records score for the device (kept only when higher than its best, so
    // a best is never lowered) and returns the device's standing afterwards;
    // nullopt when the store failed. Safe to call from several threads.
    [[nodiscard]] virtual std::optional<Standing> submit(std::string_view deviceId, std::int32_t score) = 0;

    // Records the submissions in this order, as submit() would one by one,
    // and answers each only once all of them are committed; a store that
    // can makes them one transaction. When that fails, every one of them is
    // answered as failed and none is kept. Ranks are those of the board
    // after the whole group.
    [[nodiscard]] virtual std::vector<Submitted> submitGroup(const std::vector<Pending>& group) {
        std::vector<Submitted> out;
        out.reserve(group.size());
        for (const Pending& p : group) {
            Submitted s;
            const Lookup before = find(tokenOf(p.deviceId));
            if (!before.failed) {
                if (before.standing) s.prior = before.standing->best;
                s.standing = submit(p.deviceId, p.score);
            }
            out.push_back(std::move(s));
        }
        return out;
    }
    // Whether submitGroup is one transaction, so that gathering submissions
    // for it pays.
    [[nodiscard]] virtual bool groupsSubmissions() const { return false; }

    // Whether submitOnLoop runs submissions on the server's event loop.
    [[nodiscard]] virtual bool submitsOnLoop() const { return false; }
    // Has the event loop call ready(events) whenever fd reports any of
    // events (EPOLLIN, EPOLLOUT); events 0 ends the watch.
    using LoopWatch = std::function<void(int fd, std::uint32_t events, std::function<void(std::uint32_t)> ready)>;
    // On the server's event loop, never blocking it: records score as
    // submit() does and calls done with what submit() would answer, once,
    // on the loop's thread. watch is the loop's, the same at every call.
    virtual void submitOnLoop(std::string_view deviceId, std::int32_t score, const LoopWatch& watch,
                              std::function<void(std::optional<Standing>)> done) {
        (void)watch;
        done(submit(deviceId, score));
    }

    // The best limit devices in rank order; nullopt when the store failed.
    [[nodiscard]] virtual std::optional<std::vector<Standing>> top(int limit) = 0;

    // The standing of the device with this token.
    [[nodiscard]] virtual Lookup find(std::string_view token) = 0;

    // The best limit devices and, when token is given, that device's
    // standing, as of one moment. A store that has to look for other
    // processes' rows looks once for both.
    [[nodiscard]] virtual Board board(std::optional<std::string_view> token, int limit) {
        Board b;
        if (token) {
            Lookup found = find(*token);
            if (found.failed) return Board{true, std::nullopt, {}};
            b.own = std::move(found.standing);
        }
        auto rows = top(limit);
        if (!rows) return Board{true, std::nullopt, {}};
        b.top = std::move(*rows);
        return b;
    }

    // Takes the device with this token off the board (an operator's tool
    // against faked scores); the devices below it move up.
    [[nodiscard]] virtual Removal remove(std::string_view token) = 0;

    // Records many (device identifier, score) pairs by the rule of submit,
    // each device at most once; for filling a board to measure it. A store
    // may group them into fewer transactions. False when the store failed.
    [[nodiscard]] virtual bool submitMany(const std::vector<std::pair<std::string, std::int32_t>>& entries) {
        for (const auto& [device, score] : entries) {
            if (!submit(device, score)) return false;
        }
        return true;
    }

    // The token a device has (or will have) on the board.
    [[nodiscard]] virtual std::string tokenOf(std::string_view deviceId) const = 0;

    // The number of devices on the board; nullopt when the store failed.
    // Also what a health check asks: it needs the database to answer.
    [[nodiscard]] virtual std::optional<std::int64_t> boardSize() = 0;

    // The store's catch-up so far; nullopt for a store that is the only
    // writer of its board and needs none.
    [[nodiscard]] virtual std::optional<CatchUpCounts> catchUpCounts() const { return std::nullopt; }
};

} // namespace hscore
