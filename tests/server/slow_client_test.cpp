// Clients that are slow, idle, crowding or all at once: the server keeps
// answering everyone else, ends what overstays, refuses the excess with a
// status, and never leaves a connection waiting for nothing.

#include "RawClient.h"
#include "ServerFixture.h"

#include "server/http/HttpServer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace hscore::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string source(int block, int n) {
    return "127.0." + std::to_string(block + n / 250) + "." + std::to_string(1 + n % 250);
}

std::string request(const std::string& body, bool close) {
    return "POST /hscore4 HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           std::string(close ? "Connection: close\r\n" : "") + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

TEST(SlowClients, DrippingAndIdleConnectionsDoNotDelayOthers) {
    if (!raiseFileLimit(6000)) GTEST_SKIP() << "needs 6000 open files (ulimit -Hn)";
    Config config;
    config.headTimeoutSeconds = 3;
    config.ratePerDevice = 0;
    RunningServer server(config);
    ASSERT_TRUE(server.ok());

    // 200 heads that gain a byte every 100 ms, 2000 connections that send
    // nothing; spread over addresses so the per-address cap lets them in.
    std::vector<int> drippers;
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) drippers.push_back(connectFrom(source(10, i / 8), server.port()));
    for (int i = 0; i < 2000; ++i) idle.push_back(connectFrom(source(20, i / 40), server.port()));
    for (int fd : drippers) ASSERT_GE(fd, 0);
    for (int fd : idle) ASSERT_GE(fd, 0);
    const auto opened = Clock::now();

    std::atomic<bool> dripping{true};
    std::thread drip([&] {
        const std::string head = request(gameBody("dripper", 1), false);
        for (size_t at = 0; dripping && at < head.size(); ++at) {
            for (int fd : drippers) ::send(fd, head.data() + at, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    // A normal client meanwhile, on a kept connection and on fresh ones.
    double worst = 0;
    int answered = 0;
    for (int i = 0; i < 60 && Clock::now() - opened < std::chrono::milliseconds(2500); ++i) {
        const auto t0 = Clock::now();
        httplib::Result res =
            i % 2 == 0 ? server.post(gameBody("normal", i))
                       : httplib::Client("127.0.0.1", server.port())
                             .Post("/hscore4", gameBody("normal", i), "application/x-www-form-urlencoded");
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        ++answered;
    }
    EXPECT_GE(answered, 20);
    EXPECT_LT(worst, 100.0) << "slowest answer in ms";

    // Past the head time limit every one of them has been ended: a begun
    // head with 408, an idle connection silently.
    dripping = false;
    drip.join();
    std::this_thread::sleep_until(opened + std::chrono::milliseconds(4500));
    int ended = 0;
    for (int fd : drippers) {
        const std::string got = readFor(fd, 2000);
        ended += statusOf(got) == 408 ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(ended, 200);
    int closed = 0;
    for (int fd : idle) {
        closed += readFor(fd, 2000).empty() ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(closed, 2000);
}

// Everyone at once: each connection gets a status, none is left to time out.
// One crowded address gets 503 for what is over its cap.
TEST(SlowClients, TwoThousandAtOnceAreAllAnsweredOrRefused) {
    if (!raiseFileLimit(6000)) GTEST_SKIP() << "needs 6000 open files (ulimit -Hn)";
    RunningServer server;
    ASSERT_TRUE(server.ok());
    std::vector<int> fds;
    for (int i = 0; i < 2000; ++i) {
        // The first 1800 from 100 addresses, the rest from one.
        const std::string from = i < 1800 ? source(30, i / 18) : "127.0.40.1";
        fds.push_back(connectFrom(from, server.port()));
        ASSERT_GE(fds.back(), 0) << i;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        ASSERT_TRUE(sendAll(fds[i], request(gameBody("burst" + std::to_string(i), static_cast<int>(i)), true)));
    }
    int ok = 0;
    int busy = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        const int status = statusOf(readFor(fds[i], 10000));
        ::close(fds[i]);
        if (i < 1800) EXPECT_EQ(status, 200) << i;
        else EXPECT_TRUE(status == 200 || status == 503) << i << ": " << status;
        ok += status == 200 ? 1 : 0;
        busy += status == 503 ? 1 : 0;
    }
    EXPECT_EQ(ok + busy, 2000);
    EXPECT_GT(busy, 0);
}

TEST(SlowClients, ConnectionCapsRefuseTheExcessAtOnce) {
    struct Case {
        int total;
        int perAddress;
        std::vector<std::string> held; // connections kept open
        std::string next;              // then one more from here
        bool refused;
    };
    const std::vector<Case> cases = {
        {100, 2, {"127.0.50.1", "127.0.50.1"}, "127.0.50.1", true},
        {100, 2, {"127.0.50.1", "127.0.50.1"}, "127.0.50.2", false},
        {3, 10, {"127.0.50.1", "127.0.50.2", "127.0.50.3"}, "127.0.50.4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + "/" + std::to_string(c.perAddress) + " then " + c.next);
        Config config;
        config.maxConnections = c.total;
        config.maxConnectionsPerAddress = c.perAddress;
        RunningServer server(config);
        ASSERT_TRUE(server.ok());
        std::vector<int> held;
        for (const std::string& from : c.held) held.push_back(connectFrom(from, server.port()));
        // Let the loop accept them before the next one arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int fd = connectFrom(c.next, server.port());
        ASSERT_GE(fd, 0);
        const auto t0 = Clock::now();
        if (c.refused) {
            const std::string got = readFor(fd, 5000);
            EXPECT_EQ(statusOf(got), 503) << got;
            EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
        } else {
            ASSERT_TRUE(sendAll(fd, request(gameBody("next", 1), true)));
            EXPECT_EQ(statusOf(readFor(fd, 5000)), 200);
        }
        ::close(fd);
        for (int h : held) ::close(h);
    }
}

http::Response okAnswer(const http::Request&) {
    http::Response r;
    r.setContent("ok", "text/plain");
    return r;
}

// The head time limit runs from the connection's start (or its last
// answer), not from the last byte: a head that keeps gaining a byte is ended
// at the limit all the same.
TEST(SlowClients, AHeadDrippedPastTheLimitGets408AtTheLimit) {
    http::Limits limits;
    limits.headTimeoutMs = 1000;
    std::string error;
    auto server = http::HttpServer::start("127.0.0.1", 0, limits, okAnswer, nullptr, std::nullopt, error);
    ASSERT_NE(server, nullptr) << error;
    const int fd = connectFrom("127.0.0.1", server->port());
    ASSERT_GE(fd, 0);
    const auto t0 = Clock::now();
    const std::string head = "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(100, 'a') + "\r\n\r\n";
    std::string got;
    // A byte about every 100 ms (readFor waits that long for an answer).
    for (size_t at = 0; at + 1 < head.size() && got.empty() && Clock::now() - t0 < std::chrono::seconds(4); ++at) {
        ::send(fd, head.data() + at, 1, MSG_NOSIGNAL);
        got = readFor(fd, 100);
    }
    const auto took = Clock::now() - t0;
    ::close(fd);
    EXPECT_EQ(statusOf(got), 408) << got;
    EXPECT_GE(took, std::chrono::milliseconds(950));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
}

// A client that resets while its request is being handled: epoll reports
// the reset whatever is watched, so a connection left registered would keep
// the loop busy until the answer is ready.
TEST(HttpServer, APeerResetWhileItsRequestRunsCostsNoCpu) {
    std::string error;
    auto server = http::HttpServer::start(
        "127.0.0.1", 0, {},
        [](const http::Request& req) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return okAnswer(req);
        },
        nullptr, std::nullopt, error);
    ASSERT_NE(server, nullptr) << error;
    const int fd = connectFrom("127.0.0.1", server->port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    const auto cpu = [] {
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
               static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpu();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // A spinning loop would have used about the whole second.
    EXPECT_LT(cpu() - before, 0.3);
    EXPECT_EQ(server->openConnections(), 0);
}

// stop() drops what has not fully arrived but answers a request already
// being handled, and returns within its grace time whatever clients do.
TEST(HttpServer, StopAnswersRequestsAlreadyReadAndDropsTheRest) {
    std::atomic<int> handled{0};
    std::string error;
    http::Limits limits;
    limits.stopGraceMs = 3000;
    auto server = http::HttpServer::start(
        "127.0.0.1", 0, limits,
        [&handled](const http::Request&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ++handled;
            http::Response r;
            r.setContent("done", "text/plain");
            return r;
        },
        nullptr, std::nullopt, error);
    ASSERT_NE(server, nullptr) << error;
    const int slow = connectFrom("127.0.0.1", server->port());
    const int inFlight = connectFrom("127.0.0.1", server->port());
    ASSERT_TRUE(sendAll(slow, "GET / HTTP/1.1\r\nHost"));
    ASSERT_TRUE(sendAll(inFlight, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto t0 = Clock::now();
    server->stop();
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
    const std::string answer = readFor(inFlight, 2000);
    EXPECT_EQ(statusOf(answer), 200) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    EXPECT_EQ(handled.load(), 1);
    EXPECT_TRUE(readFor(slow, 2000).empty());
    ::close(slow);
    ::close(inFlight);
}

} // namespace
} // namespace hscore::testing
