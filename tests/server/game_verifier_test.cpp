// The game's own verifier (`mirrapel --verify`) inside the server's fence:
// replays made with the game's replay writer, played by the game's rules,
// each attack with the verdict the server reaches. What the fence takes
// away must not be anything the game needs to verify.

#include "replay/ReplayFile.h"
#include "server/verify/VerifierPool.h"
#include "server/verify/VerifierRun.h"
#include "services/BuildSettings.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <string>

namespace verify {
namespace {

const std::string kGame = MIRRAPEL_GAME_BINARY;

VerifierLimits limits() {
    VerifierLimits l;
    l.cpuSeconds = 5;
    l.wallMs = 20000;
#if defined(__SANITIZE_ADDRESS__)
    l.memoryBytes = 0;
#endif
    return l;
}

std::string bytesOf(const replay::Replay& r) {
    const std::vector<std::uint8_t> b = replay::encode(r);
    return std::string(b.begin(), b.end());
}

// A short game: a level dealt with a fixed seed and a few touches on the
// board, its claim what the rules make of it (asked of the verifier once).
replay::Replay played(const std::string& device) {
    replay::Replay r;
    r.gameVersion = "1.0.0/" + std::to_string(settings::GameVersionNumber);
    r.deviceId = device;
    replay::Run run;
    run.seeds = {4242};
    run.steps = 900;
    for (int i = 0; i < 12; ++i) {
        const auto step = static_cast<std::uint32_t>(60 + i * 60);
        const auto x = static_cast<std::int16_t>(300 + (i * 97) % 700);
        const auto y = static_cast<std::int16_t>(150 + (i * 53) % 450);
        run.events.push_back({step, replay::EventKind::TouchBegan, x, y, 0, 1});
        run.events.push_back({step + 2, replay::EventKind::TouchEnded, x, y, 0, 1});
    }
    r.runs.push_back(run);
    r.claim.frames = run.steps;
    const RunOutcome first = runVerifier(kGame, bytesOf(r), limits());
    rapidjson::Document doc;
    doc.Parse(first.line.c_str());
    if (doc.IsObject() && doc["score"].IsUint() && doc["frames"].IsUint64() && doc["hash"].IsString()) {
        r.claim.score = doc["score"].GetUint();
        r.claim.level = doc["level"].GetUint();
        r.claim.matches = doc["matches"].GetUint();
        r.claim.frames = doc["frames"].GetUint64();
        r.claim.hash = std::stoull(doc["hash"].GetString(), nullptr, 16);
    }
    return r;
}

TEST(GameVerifier, EachAttackGetsItsVerdictInsideTheFence) {
    const replay::Replay honest = played("device-a");
    const std::string good = bytesOf(honest);
    const RunOutcome out = runVerifier(kGame, good, limits());
    ASSERT_EQ(out.verdict, RunVerdict::consistent) << out.line;
    EXPECT_EQ(out.device, "device-a");
    EXPECT_EQ(out.score, static_cast<std::int64_t>(honest.claim.score));
    const auto judged = [](const std::string& bytes, const std::string& device, std::int64_t score) {
        Job job{"k", bytes, device, static_cast<std::int32_t>(score), {}};
        return VerifierPool::judge(runVerifier(kGame, bytes, limits()), job);
    };
    const std::int64_t score = honest.claim.score;
    EXPECT_EQ(judged(good, "device-a", score), Verdict::verified);

    replay::Replay claimsMore = honest;
    claimsMore.claim.score += 1000;
    replay::Replay edited = honest;
    edited.runs[0].events[4].x = static_cast<std::int16_t>(edited.runs[0].events[4].x + 64);
    edited.runs[0].events[5].x = edited.runs[0].events[4].x;
    replay::Replay endless = honest;
    endless.runs[0].steps = 0xffffffffU;
    endless.claim.frames = endless.runs[0].steps;
    std::string truncated = good.substr(0, good.size() / 2);
    std::string flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);

    struct Case {
        const char* what;
        std::string bytes;
        std::string device;
        std::int64_t score;
        Verdict verdict;
    };
    const Case cases[] = {
        {"a replay reaching another score than claimed", good, "device-a", score + 500, Verdict::wrongScore},
        {"another device's replay", good, "device-b", score, Verdict::wrongDevice},
        {"a replay claiming more than it reaches", bytesOf(claimsMore), "device-a", score + 1000,
         Verdict::inconsistent},
        {"a truncated replay", truncated, "device-a", score, Verdict::unreadable},
        {"a bit-flipped replay", flipped, "device-a", score, Verdict::unreadable},
        {"a replay built to run as long as possible", bytesOf(endless), "device-a", score, Verdict::inconsistent},
    };
    for (const Case& c : cases) EXPECT_EQ(judged(c.bytes, c.device, c.score), c.verdict) << c.what;
    // An edited touch either changes the end (refused) or, if it lands on
    // nothing, leaves it as it was; it can never verify another claim.
    const Verdict e = judged(bytesOf(edited), "device-a", score);
    EXPECT_TRUE(e == Verdict::inconsistent || e == Verdict::verified) << verdictName(e);
}

} // namespace
} // namespace verify
