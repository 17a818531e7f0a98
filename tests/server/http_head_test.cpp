// Request heads as the server takes or refuses them, byte by byte on a raw
// connection: each row's status, and what a request right behind it on the
// same connection gets (or that there is none, the connection being closed).

#include "RawClient.h"
#include "ServerFixture.h"

#include "server/http/HttpMessage.h"
#include "server/http/HttpServer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <chrono>
#include <string>
#include <vector>

namespace hscore::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Answer {
    int status = 0;
    std::string head;
};

// The answers in bytes, one after the other; the first without a body when
// it answers a HEAD.
std::vector<Answer> answersIn(std::string bytes, bool firstIsHead) {
    std::vector<Answer> out;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find("\r\n\r\n");
        if (end == std::string::npos) break;
        Answer a;
        a.head = bytes.substr(0, end + 4);
        a.status = statusOf(a.head);
        std::size_t length = 0;
        const std::size_t at = a.head.find("Content-Length: ");
        if (at != std::string::npos) length = std::stoul(a.head.substr(at + 16));
        if (out.empty() && firstIsHead) length = 0;
        bytes.erase(0, std::min(bytes.size(), end + 4 + length));
        out.push_back(std::move(a));
    }
    return out;
}

const std::string kNext = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

// What the client does after the row's bytes.
enum class Then {
    next, // sends kNext right behind them
    end,  // shuts its side: the bytes are all it sends
    wait, // sends nothing more and waits
};

struct Row {
    const char* what;
    std::string bytes;
    int status; // of the first answer; 0: no answer
    int next;   // of the request right behind it (kNext, or the second in bytes); 0: none, the connection ends
    Then then;
    std::string has; // text the first answer's head holds

    Row(const char* w, std::string b, int s, int n, Then t = Then::next, std::string h = {})
        : what(w), bytes(std::move(b)), status(s), next(n), then(t), has(std::move(h)) {}
};

std::string withBody(const std::string& head, const std::string& body) {
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(HttpHead, EveryRowGetsItsStatusAndTheConnectionWhatFollows) {
    const std::string body = gameBody("0123456789abcdef0123456789abcdef", 10);
    const std::string post = "POST /hscore4 HTTP/1.1\r\nHost: x\r\n";
    const std::vector<Row> rows = {
        {"a plain GET", "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 200, 200},
        // The body would be a second request to a server that ends the line
        // at the LF, and one request with a body to a front end that does.
        {"a bare LF in a field line",
         "GET /healthz HTTP/1.1\r\nHost: x\nContent-Length: 42\r\n\r\nGET /metrics HTTP/1.1\r\nConnection: "
         "close\r\n\r\n",
         400, 0},
        {"LF-only line ends", "GET /healthz HTTP/1.1\nHost: x\n\n", 400, 0},
        {"a bare LF before the head is whole", "GET /healthz HTTP/1.1\n", 400, 0, Then::wait},
        {"a NUL in a value", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-A: a" + std::string(1, '\0') + "b\r\n\r\n",
         400, 0},
        {"a bare CR in a value", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-A: a\rb\r\n\r\n", 400, 0},
        {"a control byte in a value",
         "GET /healthz HTTP/1.1\r\nHost: x\r\nX-A: a\x01"
         "b\r\n\r\n",
         400, 0},
        {"a tab and obs-text in a value", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-A: a\tb\xe9\r\n\r\n", 200, 200},
        {"a control byte in the path", "GET /health\x01z HTTP/1.1\r\nHost: x\r\n\r\n", 400, 0},
        {"DEL in the query", "GET /leaderboard?me=\x7f HTTP/1.1\r\nHost: x\r\n\r\n", 400, 0},
        {"no Host on HTTP/1.1", "GET /healthz HTTP/1.1\r\n\r\n", 400, 0},
        {"two Hosts", "GET /healthz HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", 400, 0},
        {"a Host that is no host", "GET /healthz HTTP/1.1\r\nHost: x y/z\r\n\r\n", 400, 0},
        {"no Host on HTTP/1.0, which does not keep the connection", "GET /healthz HTTP/1.0\r\n\r\n", 200, 0},
        {"a blank before the colon", "GET /healthz HTTP/1.1\r\nHost : x\r\n\r\n", 400, 0},
        {"a folded line", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-A: a\r\n b\r\n\r\n", 400, 0},
        {"two blanks in the request line", "GET  /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 400, 0},
        {"one empty line before the request line", "\r\nGET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 200, 200},
        {"an absolute-form target", "GET http://scores.example.org:8765/healthz HTTP/1.1\r\nHost: x\r\n\r\n", 200,
         200},
        {"an absolute-form target of another scheme", "GET ftp://x/healthz HTTP/1.1\r\nHost: x\r\n\r\n", 400, 0},
        {"OPTIONS *", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", 200, 200, Then::next,
         "Allow: GET, HEAD, POST, OPTIONS"},
        {"* for another method", "GET * HTTP/1.1\r\nHost: x\r\n\r\n", 400, 0},
        {"HTTP/2.0", "GET /healthz HTTP/2.0\r\nHost: x\r\n\r\n", 505, 0},
        {"a later HTTP/1.x, served as 1.1", "GET /healthz HTTP/1.7\r\nHost: x\r\n\r\n", 200, 200},
        {"a version that is none", "GET /healthz HTTP/1.10\r\nHost: x\r\n\r\n", 400, 0},
        {"an expectation other than 100-continue", "GET /healthz HTTP/1.1\r\nHost: x\r\nExpect: coffee\r\n\r\n",
         417, 0},
        {"an unknown method", "BREW /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 501, 0},
        {"CONNECT", "CONNECT x:443 HTTP/1.1\r\nHost: x\r\n\r\n", 501, 0},
        {"DELETE on a page", "DELETE /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 405, 200, Then::next,
         "Allow: GET, HEAD, OPTIONS"},
        {"GET of the submission path", "GET /hscore4 HTTP/1.1\r\nHost: x\r\n\r\n", 405, 200, Then::next,
         "Allow: POST, OPTIONS"},
        {"an unknown path", "PUT /nothing HTTP/1.1\r\nHost: x\r\n\r\n", 404, 200},
        // The next answer is read where the body would be: a HEAD answer
        // carrying one would break the connection.
        {"HEAD of a page", "HEAD /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 200, 200, Then::next, "Content-Length: 3"},
        {"HEAD of an unknown path", "HEAD /nothing HTTP/1.1\r\nHost: x\r\n\r\n", 404, 200},
        {"Transfer-Encoding", "POST /hscore4 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         501, 0},
        {"a submission", withBody(post, body), 200, 200},
        {"Connection: close", "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, 0},
        // 2^64 + 5: read with wrap-around it would be 5, and "Di=01" a body.
        {"a length that wraps around", post + "Content-Length: 18446744073709551621\r\n\r\nDi=01", 400, 0},
        {"a length of 2^63", post + "Content-Length: 9223372036854775808\r\n\r\n", 400, 0},
        {"a length of 2^63-1, only too large", post + "Content-Length: 9223372036854775807\r\n\r\n", 600, 0},
        {"a length with a sign", post + "Content-Length: +5\r\n\r\nDi=01", 400, 0},
        {"a length given as a list", post + "Content-Length: 5, 5\r\n\r\nDi=01", 400, 0},
        {"two lengths", post + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nDi=01", 400, 0},
        // The client's end of input right behind its request.
        {"GET, then end of input", "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 200, 0, Then::end},
        {"HTTP/1.0 GET, then end of input", "GET /healthz HTTP/1.0\r\n\r\n", 200, 0, Then::end},
        {"a submission, then end of input", withBody(post, body), 200, 0, Then::end},
        {"two requests, then end of input",
         "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\nGET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 200, 200, Then::end},
        {"half a head, then end of input", "GET /healthz HTTP/1.1\r\nHo", 0, 0, Then::end},
    };
    Config config;
    config.ratePerAddress = 0;
    config.ratePerDevice = 0;
    RunningServer server(config);
    ASSERT_TRUE(server.ok());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int fd = connectFrom("127.0.0.1", server.port());
        ASSERT_GE(fd, 0);
        const auto t0 = Clock::now();
        // A server that closed at once may reset the rest; what it answered
        // is read all the same.
        const bool sent = sendAll(fd, row.then == Then::next ? row.bytes + kNext : row.bytes);
        if (row.then == Then::end) {
            ASSERT_TRUE(sent);
            ::shutdown(fd, SHUT_WR);
        }
        const std::string got = readFor(fd, 3000);
        ::close(fd);
        // Every row is decided at once, none by a time limit.
        EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(2500));
        const std::vector<Answer> answers = answersIn(got, row.bytes.rfind("HEAD", 0) == 0);
        if (row.status == 0) {
            EXPECT_TRUE(got.empty()) << got;
            continue;
        }
        ASSERT_FALSE(answers.empty()) << got;
        EXPECT_EQ(answers[0].status, row.status) << got;
        if (!row.has.empty()) {
            EXPECT_NE(answers[0].head.find(row.has), std::string::npos) << answers[0].head;
        }
        if (row.next == 0) {
            EXPECT_EQ(answers.size(), 1u) << got;
        } else {
            ASSERT_EQ(answers.size(), 2u) << got;
            EXPECT_EQ(answers[1].status, row.next) << got;
        }
    }
}

sockaddr_storage v6(const char* text) {
    sockaddr_storage s{};
    auto& a = reinterpret_cast<sockaddr_in6&>(s);
    a.sin6_family = AF_INET6;
    EXPECT_EQ(inet_pton(AF_INET6, text, &a.sin6_addr), 1) << text;
    return s;
}

sockaddr_storage v4(const char* text) {
    sockaddr_storage s{};
    auto& a = reinterpret_cast<sockaddr_in&>(s);
    a.sin_family = AF_INET;
    EXPECT_EQ(inet_pton(AF_INET, text, &a.sin_addr), 1) << text;
    return s;
}

// The key of the per-address connection cap and rate limit.
TEST(AddressKey, AnIPv6ClientCountsByItsSlash64AndAMappedIPv4AsItsIPv4) {
    const std::string host = http::addressKey(v6("2001:db8:1:2::1"));
    EXPECT_EQ(host, "2001:db8:1:2::/64");
    EXPECT_EQ(http::addressKey(v6("2001:db8:1:2:ffff:ab:cd:ef")), host);
    EXPECT_NE(http::addressKey(v6("2001:db8:1:3::1")), host);
    EXPECT_EQ(http::addressKey(v6("::ffff:192.0.2.7")), http::addressKey(v4("192.0.2.7")));
    EXPECT_EQ(http::addressKey(v4("192.0.2.7")), "192.0.2.7");
    EXPECT_NE(http::addressKey(v4("192.0.2.8")), "192.0.2.7");
}

// What a handler is given as the peer when a dual-stack listener takes an
// IPv4 client: the IPv4 address, as an IPv4 listener would give it.
TEST(AddressKey, ADualStackListenerSeesAnIPv4ClientByItsIPv4Address) {
    std::string error;
    auto server = http::HttpServer::start(
        "::", 0, {},
        [](const http::Request& req) {
            http::Response r;
            r.setContent(req.peer, "text/plain");
            return r;
        },
        nullptr, std::nullopt, error);
    if (!server) GTEST_SKIP() << "no IPv6 here: " << error;
    const int fd = connectFrom("127.0.0.1", server->port());
    // With net.ipv6.bindv6only set, an IPv6 listener takes no IPv4 client.
    if (fd < 0) GTEST_SKIP() << "the IPv6 listener takes no IPv4 clients here";
    ASSERT_TRUE(sendAll(fd, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string got = readFor(fd, 3000);
    ::close(fd);
    EXPECT_EQ(got.substr(got.find("\r\n\r\n") + 4), "127.0.0.1") << got;
}

} // namespace
} // namespace hscore::testing
