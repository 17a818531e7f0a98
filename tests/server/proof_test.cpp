// Replays as proof, through HTTP: the table of attacks with what the board
// shows afterwards, in both modes. The verifier here is the hostile one,
// whose replay bytes say what it answers (exit status and answer line as
// the game's --verify gives them), so that each verdict of the real one,
// and each way a verifier can fail, is produced on purpose.

#include "ServerFixture.h"

#include "replay/ReplayFile.h"
#include "server/hscore/PlayerToken.h"
#include "server/verify/SqliteReplayLedger.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

namespace hscore::testing {
namespace {

// A replay the hostile verifier answers as the game's verifier would for a
// consistent replay of this device and score; salt makes it another file.
std::string honest(const std::string& device, int score, const std::string& salt = "") {
    return "answer {\"score\":" + std::to_string(score) + ",\"level\":3,\"device\":\"" + device +
           "\",\"hash\":\"0f\",\"verdict\":\"consistent\"} 0\n" + salt;
}

class ProofServer {
public:
    explicit ProofServer(VerifyMode mode, const std::filesystem::path& dir = {}, int queue = 1000,
                         bool precheck = false) {
        Config config;
        config.host = "127.0.0.1";
        config.port = 0;
        config.quiet = true;
        config.verifyMode = mode;
        config.verifier = MIRRAPEL_HOSTILE_VERIFIER;
        config.verifyWorkers = 2;
        config.verifyQueue = queue;
        config.verifyCpuSeconds = 1;
        config.verifyTimeoutSeconds = 1;
#if defined(__SANITIZE_ADDRESS__)
        config.verifyMemoryMb = 0;
#endif
        config.ratePerAddress = 0;
        config.ratePerDevice = 0;
        // The hostile verifier's replays are commands, not replay files.
        config.verifyPrecheck = precheck;
        dir_ = dir.empty() ? std::filesystem::path(temp_.path()) : dir;
        auto store = SqliteScoreStore::open((dir_ / "hscore.db").string());
        auto ledger = verify::SqliteReplayLedger::open((dir_ / "verify.db").string());
        EXPECT_TRUE(store && ledger);
        server_ = HscoreServer::start(config, std::move(store), std::move(ledger));
        EXPECT_NE(server_, nullptr);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    }

    httplib::Result submit(const std::string& device, int score) {
        return client_->Post("/hscore4", gameBody(device, score), "application/x-www-form-urlencoded");
    }
    httplib::Result replay(const std::string& device, int score, const std::string& bytes) {
        const std::string body = "Di=" + device + "&Gi=" + settings::HighscoreGameId +
                                 "&S=" + std::to_string(score) + "&Rp=" + encodeBase64Url(bytes);
        return client_->Post("/hscore4/replay", body, "application/x-www-form-urlencoded");
    }
    httplib::Result get(const std::string& path) { return client_->Get(path.c_str()); }

    // Replays judged so far, by the metrics.
    int judged() {
        const auto res = get("/metrics");
        if (!res) return -1;
        int total = 0;
        const std::regex line(R"(mirrapel_hscore_verifications_total\{verdict="[a-z_]+"\} (\d+))");
        for (auto it = std::sregex_iterator(res->body.begin(), res->body.end(), line);
             it != std::sregex_iterator(); ++it) {
            total += std::stoi((*it)[1]);
        }
        return total;
    }
    // Waits until n replays have been judged (each within its 1 s limit).
    void waitJudged(int n) {
        for (int i = 0; i < 200 && judged() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_EQ(judged(), n);
    }

    // The all-time board as JSON rows: (best, verified) by friendly name.
    rapidjson::Document board(const std::string& period = "all") {
        rapidjson::Document doc;
        const auto res = get("/board?period=" + period + "&top=100");
        EXPECT_TRUE(res && res->status == 200);
        if (res) doc.Parse(res->body.c_str());
        return doc;
    }
    void stop() { server_.reset(); }
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

private:
    TempDir temp_;
    std::filesystem::path dir_;
    std::unique_ptr<HscoreServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

struct Row {
    bool present = false;
    int best = 0;
    bool verified = false;
};

Row rowOf(const rapidjson::Document& board, const std::string& device, ProofServer& server) {
    // The device's name, from its own page link.
    const auto res = server.submit(device, 0);
    std::string name;
    if (res && res->status == 200) {
        const std::smatch m = [&] {
            std::smatch match;
            std::regex_search(res->body, match, std::regex("me=([0-9a-f]{24})"));
            return match;
        }();
        if (!m.empty()) name = friendlyName(m[1].str());
    }
    Row row;
    if (!board.IsObject() || !board.HasMember("top")) return row;
    for (const auto& r : board["top"].GetArray()) {
        if (!name.empty() && r["name"].GetString() == name) {
            row.present = true;
            row.best = r["best"].GetInt();
            row.verified = r["verified"].GetBool();
        }
    }
    return row;
}

struct Attack {
    const char* what;
    std::string device;
    int claimed;
    std::string replay;  // empty: none sent
    const char* verdict; // the metrics' verdict, empty when nothing is run
    // What the board shows for the device afterwards.
    bool rankedInRequire;
    bool markedInMark;
};

std::vector<Attack> attacks() {
    const std::string big(300 * 1024, 'x');
    return {
        {"an honest best", "honest", 5000, honest("honest", 5000), "verified", true, true},
        {"a forged score without a replay", "forger", 2147483647, "", "", false, false},
        {"a replay reaching another score", "inflated", 9000, honest("inflated", 4000), "wrong_score", false, false},
        {"an edited replay", "edited", 6000, "answer {\"score\":6000,\"device\":\"edited\"} 2\n", "inconsistent",
         false, false},
        {"another device's replay", "thief", 5000, honest("honest", 5000, "other copy"), "wrong_device", false,
         false},
        {"a truncated or bit-flipped replay", "damaged", 3000, "answer {\"verdict\":\"unreadable\"} 1\n",
         "unreadable", false, false},
        {"a replay built to run as long as possible", "long", 3000, "spin\n", "over_limit", false, false},
        {"a replay that crashes the verifier", "crasher", 3000, "crash\n", "crashed", false, false},
        {"a replay that hangs the verifier", "hanger", 3000, "hang\n", "over_limit", false, false},
        {"an oversized replay", "oversized", 3000, big, "", false, false},
    };
}

void runAttacks(VerifyMode mode) {
    ProofServer server(mode);
    int expectedJudged = 0;
    for (const Attack& a : attacks()) {
        if (!a.replay.empty()) {
            const auto res = server.replay(a.device, a.claimed, a.replay);
            ASSERT_TRUE(res) << a.what;
            if (std::string(a.verdict).empty()) {
                EXPECT_EQ(res->status, 600) << a.what;
                EXPECT_EQ(res->body, "Replay too large.") << a.what;
            } else {
                EXPECT_EQ(res->status, 200) << a.what;
                EXPECT_EQ(res->body, "{\"replay\":\"queued\"}") << a.what;
                ++expectedJudged;
            }
        }
    }
    server.waitJudged(expectedJudged);
    for (const Attack& a : attacks()) {
        const auto res = server.submit(a.device, a.claimed);
        ASSERT_TRUE(res) << a.what;
        const bool ranked = mode == VerifyMode::mark || a.rankedInRequire;
        EXPECT_EQ(res->status, ranked ? 200 : 600) << a.what << ": " << res->body;
    }
    const auto board = server.board();
    const auto metrics = server.get("/metrics");
    if (mode == VerifyMode::require) {
        // The honest best alone, verified.
        ASSERT_EQ(board["top"].Size(), 1u);
        EXPECT_EQ(board["top"][0]["best"].GetInt(), 5000);
        EXPECT_TRUE(board["top"][0]["verified"].GetBool());
    }
    for (const Attack& a : attacks()) {
        if (mode == VerifyMode::mark) {
            const Row row = rowOf(board, a.device, server);
            EXPECT_TRUE(row.present) << a.what;
            EXPECT_EQ(row.best, a.claimed) << a.what;
            EXPECT_EQ(row.verified, a.markedInMark) << a.what;
        }
        if (std::string(a.verdict).empty()) continue;
        EXPECT_NE(metrics->body.find(std::string("mirrapel_hscore_verifications_total{verdict=\"") + a.verdict),
                  std::string::npos)
            << a.what;
    }
}

TEST(Proofs, AttacksInRequireModeReachNoBoard) { runAttacks(VerifyMode::require); }
TEST(Proofs, AttacksInMarkModeAreRankedUnmarked) { runAttacks(VerifyMode::mark); }

TEST(Proofs, RequireModeSaysWhyAndRanksOnceVerified) {
    ProofServer server(VerifyMode::require);
    auto res = server.submit("player", 700);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 600);
    EXPECT_EQ(res->body,
              "This board ranks only scores whose game the server has replayed; this game sent no replay.");
    // The answer while the replay is checked, then the rank.
    ASSERT_TRUE(server.replay("player", 700, "answer {\"score\":700,\"device\":\"player\"} 0\nsleep"));
    server.waitJudged(1);
    res = server.submit("player", 700);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("\"R\":1"), std::string::npos);
    // A lower score changes nothing and needs no replay; a higher one does.
    EXPECT_EQ(server.submit("player", 600)->status, 200);
    EXPECT_EQ(server.submit("player", 800)->status, 600);
    const auto board = server.board();
    EXPECT_EQ(board["top"].Size(), 1u);
    EXPECT_EQ(board["top"][0]["best"].GetInt(), 700);
    EXPECT_TRUE(board["top"][0]["verified"].GetBool());
}

TEST(Proofs, TheSameReplayCountsOnceAndOnlyChangesAreVerified) {
    ProofServer server(VerifyMode::mark);
    const std::string replay = honest("again", 900);
    ASSERT_EQ(server.replay("again", 900, replay)->body, "{\"replay\":\"queued\"}");
    server.waitJudged(1);
    ASSERT_EQ(server.submit("again", 900)->status, 200);
    // Verified already: nothing to run, whoever sends it.
    EXPECT_EQ(server.replay("again", 900, replay)->body, "{\"replay\":\"not_needed\"}");
    EXPECT_EQ(server.replay("again", 800, honest("again", 800))->body, "{\"replay\":\"not_needed\"}");
    EXPECT_EQ(server.replay("other", 900, replay)->body, "{\"replay\":\"known\"}");
    // A refused replay is not run again either.
    const std::string bad = "answer {\"score\":1000,\"device\":\"again\"} 2\n";
    ASSERT_EQ(server.replay("again", 1000, bad)->body, "{\"replay\":\"queued\"}");
    server.waitJudged(2);
    EXPECT_EQ(server.replay("again", 1000, bad)->body, "{\"replay\":\"known\"}");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.judged(), 2);
}

TEST(Proofs, AReplayWaitingWhenTheServerStopsIsVerifiedAfterTheRestart) {
    TempDir dir;
    {
        ProofServer server(VerifyMode::require, dir.path());
        // Two hangs hold both verifiers; the third waits in the queue.
        ASSERT_EQ(server.replay("h1", 1, "hang\n1")->status, 200);
        ASSERT_EQ(server.replay("h2", 1, "hang\n2")->status, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(server.replay("late", 400, honest("late", 400))->status, 200);
        server.stop();
    }
    ProofServer server(VerifyMode::require, dir.path());
    server.waitJudged(1);
    const auto res = server.submit("late", 400);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
}

TEST(Proofs, AFullQueueRefusesAtOnceAndPlainSubmissionsGoOn) {
    ProofServer server(VerifyMode::mark, {}, 4);
    int busy = 0;
    for (int i = 0; i < 40; ++i) {
        const auto res = server.replay("flood" + std::to_string(i), 100, "hang\n" + std::to_string(i));
        ASSERT_TRUE(res);
        if (res->status == 503) ++busy;
    }
    // Four wait for a verdict (two of them running): the rest are refused.
    EXPECT_GE(busy, 30);
    const auto started = std::chrono::steady_clock::now();
    const auto res = server.submit("bystander", 10);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Not a timing assertion: a stalled server would take the hangs' seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
}

// The game's replay reader in front of the queue: what is no replay, or
// names another device or score, costs no verifier process.
TEST(Proofs, AReplayThatCannotBeTheClaimIsRefusedBeforeAnyProcess) {
    ProofServer server(VerifyMode::mark, {}, 1000, true);
    replay::Replay r;
    r.gameVersion = "1.0.0/25";
    r.deviceId = "pre";
    r.claim.score = 700;
    replay::Run run;
    run.seeds = {7};
    run.steps = 60;
    r.runs.push_back(run);
    r.claim.frames = run.steps;
    const std::vector<std::uint8_t> encoded = replay::encode(r);
    const std::string good(encoded.begin(), encoded.end());
    std::string flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
    struct Case {
        std::string device;
        int score;
        std::string bytes;
        std::string answer;
    };
    const Case cases[] = {
        {"pre", 700, std::string(4000, 'z'), "Malformed replay."},
        {"pre", 700, flipped, "Malformed replay."},
        {"pre", 700, good.substr(0, good.size() - 3), "Malformed replay."},
        {"thief", 700, good, "This replay is another device's."},
        {"pre", 900, good, "This replay does not reach this score."},
    };
    for (const Case& c : cases) {
        const auto res = server.replay(c.device, c.score, c.bytes);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 600) << c.answer;
        EXPECT_EQ(res->body, c.answer);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server.judged(), 0);
    // A readable replay of the claim goes on to the verifier.
    EXPECT_EQ(server.replay("pre", 700, good)->body, "{\"replay\":\"queued\"}");
    server.waitJudged(1);
}

TEST(Proofs, TheArchiveListsTheBoardsKept) {
    ProofServer server(VerifyMode::mark);
    ASSERT_EQ(server.submit("day-one", 40)->status, 200);
    for (const char* kind : {"day", "week"}) {
        const auto res = server.get(std::string("/board?archive=") + kind);
        ASSERT_TRUE(res);
        rapidjson::Document doc;
        doc.Parse(res->body.c_str());
        ASSERT_TRUE(doc.IsObject() && doc["archive"].IsArray()) << res->body;
        ASSERT_EQ(doc["archive"].Size(), 1u);
        const std::string name = doc["archive"][0].GetString();
        EXPECT_TRUE(verify::isPeriodName(name) && name.starts_with(kind)) << name;
        // The archived board by its name is the board of now.
        const auto board = server.board(name);
        ASSERT_EQ(board["top"].Size(), 1u);
        EXPECT_EQ(board["top"][0]["best"].GetInt(), 40);
    }
    EXPECT_EQ(server.get("/board?archive=month")->status, 400);
}

TEST(Proofs, TodaysAndThisWeeksBoardsKeepTheirArchive) {
    TempDir dir;
    auto ledger = verify::SqliteReplayLedger::open((std::filesystem::path(dir.path()) / "verify.db").string());
    ASSERT_TRUE(ledger);
    // 2027-01-03 is a Sunday, in the ISO week 2026-W53; the Monday after opens 2027-W01.
    EXPECT_EQ(verify::dayOf(1798934400), "day:2027-01-03");
    EXPECT_EQ(verify::weekOf(1798934400), "week:2026-W53");
    EXPECT_EQ(verify::weekOf(1798934400 + 86400), "week:2027-W01");
    EXPECT_EQ(verify::weekOf(0), "week:1970-W01");
    ASSERT_TRUE(ledger->enter({"day:2027-01-03", "week:2026-W53"}, "aaa", 50));
    ASSERT_TRUE(ledger->enter({"day:2027-01-03", "week:2026-W53"}, "bbb", 70));
    ASSERT_TRUE(ledger->enter({"day:2027-01-04", "week:2027-W01"}, "aaa", 60));
    ASSERT_TRUE(ledger->enter({"day:2027-01-03"}, "aaa", 40)); // never lowered
    // bbb's 70 verified: its row is marked, whichever came first.
    ASSERT_EQ(ledger->take({"h70", "bbb", "dev-b", 70, "r", 1}, 10), verify::ReplayLedger::Taken::queued);
    ASSERT_TRUE(ledger->judge("h70", true, "verified"));
    const auto day = ledger->top("day:2027-01-03", 10);
    ASSERT_TRUE(day);
    ASSERT_EQ(day->size(), 2u);
    EXPECT_EQ((*day)[0].token, "bbb");
    EXPECT_TRUE((*day)[0].verified);
    EXPECT_EQ((*day)[1].best, 50);
    EXPECT_EQ((*day)[1].rank, 2);
    EXPECT_EQ(ledger->periods("week", 10), (std::vector<std::string>{"week:2027-W01", "week:2026-W53"}));
    const auto around = ledger->around("day:2027-01-03", "aaa", 1);
    ASSERT_TRUE(around);
    EXPECT_EQ(around->size(), 2u);
    ASSERT_TRUE(ledger->remove("aaa"));
    EXPECT_EQ(ledger->top("day:2027-01-04", 10)->size(), 0u);
    EXPECT_EQ(ledger->top("day:2027-01-03", 10)->size(), 1u);
}

} // namespace
} // namespace hscore::testing
