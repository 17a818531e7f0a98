// What an operator relies on: rate limits against floods, the health check
// and the metrics a scraper reads.

#include "RawClient.h"
#include "ServerFixture.h"

#include "server/hscore/RateLimiter.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace hscore::testing {
namespace {

// Drives the rate limiter directly with made-up points in time, then runs servers and talks to
// them over raw sockets and the fixture's HTTP client. The flood test needs postFrom because the
// per-address limit goes by the source address of the connection; bodyOf then cuts the message out
// of the raw answer. The metrics test compares the counters with exactly the requests it made
// before, so it needs a server of its own and an unchanged order: requests first, scrape last.
std::string postFrom(const std::string& source, int port, const std::string& body) {
    const int fd = connectFrom(source, port);
    if (fd < 0) return {};
    // The close header asks the server to hang up after answering, so the end of the stream marks
    // the end of the answer. Content-Length must equal the bytes sent after the blank line.
    sendAll(fd, "POST /hscore4 HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
    std::string answer = readFor(fd, 5000);
    ::close(fd);
    return answer;
}

std::string bodyOf(const std::string& answer) {
    // The first blank line ends the headers; 4 skips its two CRLF pairs. Without one the result is
    // empty.
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

TEST(RateLimiter, AllowsAMinutesWorthThenTheAverageRate) {
    RateLimiter limiter(6); // one every 10 s, six at once
    // Every time below is computed from this one reading, so the test neither sleeps nor depends
    // on how fast it runs.
    const auto t0 = RateLimiter::Clock::now();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(limiter.allow("a", t0)) << i;
    EXPECT_FALSE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("b", t0)); // keys are apart
    // At one per 10 s, 9 s restore 0.9 of a permit, too little; 11 s restore 1.1, and taking one
    // leaves 0.1, which is only 0.2 at 12 s. The refused calls must cost nothing, or the one at 11
    // s would fail.
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::seconds(9)));
    EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::seconds(11)));
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::seconds(12)));
    // A long pause refills no more than the allowance.
    const auto later = t0 + std::chrono::hours(1);
    // An hour would earn 360 permits at this rate, yet the seventh call must fail.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(limiter.allow("a", later)) << i;
    EXPECT_FALSE(limiter.allow("a", later));
    // A limit of 0 switches limiting off.
    RateLimiter off(0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(off.allow("a", t0));
}

// Keys idle for a whole refill time (a minute) are forgotten, since their
// bucket is full; a key used since is not, however many turns pass.
TEST(RateLimiter, ForgetsOnlyKeysIdleForAMinute) {
    RateLimiter limiter(6);
    const auto t0 = RateLimiter::Clock::now();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.allow("idle" + std::to_string(i), t0));
    // "busy" empties its bucket just before every shard turns.
    const auto late = t0 + std::chrono::seconds(59);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(limiter.allow("busy", late));
    const auto touchAll = [&](RateLimiter::Clock::time_point when, const std::string& prefix) {
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(limiter.allow(prefix + std::to_string(i), when));
    };
    touchAll(t0 + std::chrono::seconds(61), "first"); // every shard turns
    EXPECT_EQ(limiter.keys(), 1201u);
    // 3 s after its last submission, "busy" has not earned one back.
    EXPECT_FALSE(limiter.allow("busy", t0 + std::chrono::seconds(62)));
    touchAll(t0 + std::chrono::seconds(122), "second"); // and turns again
    EXPECT_EQ(limiter.keys(), 401u);                    // the idle thousand are gone, "busy" is held
}

TEST(RateLimits, AFloodIsRefusedWithAToastPerAddressAndPerDevice) {
    Config config;
    // The device limit is the smaller one, so it trips first and each refusal can be told apart by
    // its message.
    config.ratePerAddress = 5;
    config.ratePerDevice = 3;
    RunningServer server(config);
    ASSERT_TRUE(server.ok());
    // One device: three pass, the fourth is refused; another device passes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(statusOf(postFrom("127.0.61.1", server.port(), gameBody("dev-a", i))), 200) << i;
    }
    // This refused request still counts against the address: three passed, this one and dev-b make
    // five, so dev-c below is the sixth.
    const std::string device = postFrom("127.0.61.1", server.port(), gameBody("dev-a", 9));
    EXPECT_EQ(statusOf(device), 600);
    EXPECT_EQ(bodyOf(device), "Too many submissions from this device, please wait a minute.");
    EXPECT_EQ(statusOf(postFrom("127.0.61.1", server.port(), gameBody("dev-b", 1))), 200);
    // That address has used its five; the sixth, of any device, is refused,
    // while another address goes on.
    const std::string address = postFrom("127.0.61.1", server.port(), gameBody("dev-c", 1));
    EXPECT_EQ(statusOf(address), 600);
    EXPECT_EQ(bodyOf(address), "Too many submissions from your network, please wait a minute.");
    EXPECT_EQ(statusOf(postFrom("127.0.61.2", server.port(), gameBody("dev-c", 1))), 200);
}

TEST(Operations, HealthAndMetricsReportWhatHappened) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    const auto health = server.get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
    ASSERT_EQ(server.post(gameBody("one", 10))->status, 200);
    ASSERT_EQ(server.post(gameBody("two", 20))->status, 200);
    ASSERT_EQ(server.post(bodyWithScore("two", "-1"))->status, 600);
    ASSERT_EQ(server.get("/leaderboard")->status, 200);

    const auto metrics = server.get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200);
    EXPECT_EQ(metrics->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    const std::string& text = metrics->body;
    // The newline at the end of each expected string pins the whole value: "} 2\n" does not match
    // a count of 20. The refused submission counts as a request and in the durations, 2 + 1 = 3,
    // but adds no device.
    for (const char* line : {
             "mirrapel_hscore_requests_total{route=\"submit\",status=\"200\"} 2\n",
             "mirrapel_hscore_requests_total{route=\"submit\",status=\"600\"} 1\n",
             "mirrapel_hscore_requests_total{route=\"leaderboard\",status=\"200\"} 1\n",
             "mirrapel_hscore_requests_total{route=\"healthz\",status=\"200\"} 1\n",
             "mirrapel_hscore_refusals_total{reason=\"invalid_submission\"} 1\n",
             "mirrapel_hscore_request_duration_seconds_count{route=\"submit\"} 3\n",
             "mirrapel_hscore_request_duration_seconds_bucket{route=\"submit\",le=\"+Inf\"} 3\n",
             "mirrapel_hscore_board_devices 2\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;
    }
    // Every line is a comment or NAME{LABELS} VALUE, buckets never falling.
    const std::regex sample(R"(^[a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? [0-9.e+-]+$)");
    std::istringstream lines(text);
    std::string line;
    long lastBucket = -1;
    while (std::getline(lines, line)) {
        if (line.starts_with("# HELP ") || line.starts_with("# TYPE ")) continue;
        EXPECT_TRUE(std::regex_match(line, sample)) << line;
        // Histogram buckets are cumulative, so counts may only stay or grow from line to line. One
        // route is picked because another would start again from its own lowest bucket; -1 lets
        // the first be 0.
        if (line.find("_bucket{route=\"submit\"") != std::string::npos) {
            const long n = std::stol(line.substr(line.rfind(' ') + 1));
            EXPECT_GE(n, lastBucket) << line;
            lastBucket = n;
        }
    }
}

} // namespace
} // namespace hscore::testing
