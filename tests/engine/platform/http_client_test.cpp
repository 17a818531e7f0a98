// The HTTP client against a real server on the loopback interface, started
// by the test. Waits are bounded so a broken client fails instead of hanging.

#include "engine/core/Log.h"
#include "engine/core/MainQueue.h"
#include "engine/context/EngineContext.h"
#include "engine/platform/Http.h"
#include "support/GameEnvironment.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// A small server whose routes each provoke one behaviour of the client. It accepts connections
// once the constructor returns, and the destructor ends its thread, so a test needs only url().
class LoopbackServer {
public:
    LoopbackServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("world", "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Body, custom header and content type come back in one string, so a single comparison
            // shows whether all three arrived.
            res.set_content(req.body + "|" + req.get_header_value("X-Test") + "|" +
                                req.get_header_value("Content-Type"),
                            "text/plain");
        });
        server_.Post("/busy", [](const httplib::Request&, httplib::Response& res) {
            // 600 lies outside the standard range of status codes, so a client that checks the
            // range would wrongly report a failure.
            res.status = 600;
            res.set_content("Server is busy, try later", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no", "text/plain");
        });
        server_.Get("/size", [](const httplib::Request& req, httplib::Response& res) {
            // The body is exactly `n` bytes long, which lets a test land on either side of the
            // size cap. Callers must pass `n`.
            res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // Far longer than any limit the tests set; released at the end.
            released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        // The system picks a free port, so test runs side by side do not get in each other's way.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Bound already: connections made before the loop runs wait in the backlog.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // The order matters: a handler still waiting in /slow is let go first, otherwise stopping and
    // joining could take as long as its ten seconds.
    ~LoopbackServer() {
        {
            // The lock is dropped before the notification, so the woken handler can take it
            // straight away.
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }
    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

/// A loopback port nothing listens on.
int closedPort() {
    // The zeroed address asks for port 0, which makes the system choose a free one; getsockname()
    // then tells which. The socket never listens and is closed again, so a connection to that port
    // is refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

class HttpTest : public ::testing::Test {
protected:
    // The client is shared and some tests tighten its limits, so they are reset before each one.
    // The last number is the largest body accepted, in bytes; the middle one is what the slow case
    // lowers.
    void SetUp() override { client().setLimits({1000, 3000, 1 << 20}); }
    static eng::HttpClient& client() { return eng::HttpClient::shared(); }

    eng::EngineContext engine;

    /// Sends and waits for the completion; nothing when none came.
    std::optional<eng::HttpResponse> exchange(eng::HttpRequest request) {
        std::optional<eng::HttpResponse> got;
        int calls = 0;
        request.onDone = [&](const eng::HttpResponse& r) {
            ++calls;
            got = r;
            // Once false it stays false, so a single completion on another thread is still visible
            // after many exchanges.
            onMainThread_ = onMainThread_ && std::this_thread::get_id() == mainThread_;
        };
        client().send(std::move(request));
        // Even an answer that is ready at once has to go through the main queue. A completion run
        // from inside send() would call the game back before send() had returned.
        EXPECT_EQ(calls, 0) << "the completion must wait for a drain";
        if (!pumpMainQueueUntil([&] { return calls > 0; })) return std::nullopt;
        // The second drain gives a completion queued twice the chance to run, so the count below
        // would catch it.
        eng::MainQueue::shared().drain();
        EXPECT_EQ(calls, 1);
        return got;
    }

    static eng::HttpRequest get(std::string url) {
        eng::HttpRequest r;
        r.url = std::move(url);
        return r;
    }

    LoopbackServer server_;
    // The fixture is built on the thread that runs the test and drains the queue, so this is the
    // thread on which completions are expected.
    std::thread::id mainThread_ = std::this_thread::get_id();
    bool onMainThread_ = true;
};

TEST_F(HttpTest, StatusAndBodyComeBackForEveryCode) {
    struct Case {
        const char* what;
        eng::HttpRequest request;
        long status;
        std::string body;
    };
    // Only X-Test is set here. The form content type expected in the echo must therefore be
    // supplied by the client or its library.
    eng::HttpRequest post;
    post.method = eng::HttpRequest::Method::Post;
    post.url = server_.url("/echo");
    post.body = "Di=abc&S=12";
    post.headers = {"X-Test: yes"};
    eng::HttpRequest busy;
    busy.method = eng::HttpRequest::Method::Post;
    busy.url = server_.url("/busy");
    busy.body = "x";

    std::vector<Case> cases;
    cases.push_back({"GET", get(server_.url("/hello")), 200, "world"});
    cases.push_back({"POST with body and header", post, 200, "Di=abc&S=12|yes|application/x-www-form-urlencoded"});
    cases.push_back({"status 600 is an answer", busy, 600, "Server is busy, try later"});
    cases.push_back({"404 is an answer too", get(server_.url("/missing")), 404, "no"});
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = exchange(c.request);
        ASSERT_TRUE(r);
        // `succeeded` means that an answer arrived, whatever its status; the caller has to look at
        // statusCode to tell 200 from 404 or 600.
        EXPECT_TRUE(r->succeeded) << r->error;
        EXPECT_EQ(r->statusCode, c.status);
        EXPECT_EQ(r->body, c.body);
    }
    EXPECT_TRUE(onMainThread_);
    EXPECT_EQ(client().inFlight(), 0u);
}

TEST_F(HttpTest, TransfersThatFailSaySo) {
    struct Case {
        const char* what;
        std::string url;
        eng::HttpLimits limits;
    };
    // Each row fails for one reason: a limit of 300 against a route that holds back its answer far
    // longer, a refused connection, 5000 bytes against a cap of 1000, and a scheme that is not for
    // the web. Even the last is reported through the completion and not from send(), since
    // exchange() expects no earlier call.
    const std::vector<Case> cases = {
        {"the server answers later than the limit", server_.url("/slow"), {1000, 300, 1 << 20}},
        {"nothing listens", "http://127.0.0.1:" + std::to_string(closedPort()) + "/hscore4", {1000, 3000, 1 << 20}},
        {"the body is larger than the cap", server_.url("/size?n=5000"), {1000, 3000, 1000}},
        {"not a web address", "file:///etc/passwd", {1000, 3000, 1 << 20}},
    };
    // The player is told by the game; the line is for --verbose only.
    for (const bool verbose : {false, true}) {
        eng::log::setVerbose(verbose);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (verbose ? ", verbose" : ""));
            client().setLimits(c.limits);
            testing::internal::CaptureStderr();
            const auto r = exchange(get(c.url));
            const std::string log = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(r);
            EXPECT_FALSE(r->succeeded);
            EXPECT_FALSE(r->error.empty());
            // Every failed transfer writes exactly one line when verbose and none otherwise; the
            // error text in the response is there in both cases.
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), verbose ? 1 : 0) << log;
        }
    }
    // The setting is global and would otherwise carry over into later tests.
    eng::log::setVerbose(false);
}

TEST_F(HttpTest, ABodyExactlyAtTheCapIsAccepted) {
    // The cap is inclusive: 1000 bytes against a cap of 1000 must pass whole. A comparison with >=
    // in the client would fail here.
    client().setLimits({1000, 3000, 1000});
    const auto r = exchange(get(server_.url("/size?n=1000")));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->succeeded) << r->error;
    EXPECT_EQ(r->body.size(), 1000u);
}

TEST_F(HttpTest, RequestsAreAnsweredInTheOrderSent) {
    std::vector<std::string> order;
    for (const char* path : {"/hello", "/missing", "/size?n=3"}) {
        eng::HttpRequest r = get(server_.url(path));
        // `path` is captured by value because the loop variable changes; the literals it points to
        // last for the whole program.
        r.onDone = [&order, path](const eng::HttpResponse&) { order.emplace_back(path); };
        client().send(std::move(r));
    }
    // Nothing has drained the main queue yet, so even a request the server has already answered
    // counts as in flight until its completion is delivered.
    EXPECT_EQ(client().inFlight(), 3u);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"/hello", "/missing", "/size?n=3"}));
    EXPECT_EQ(client().inFlight(), 0u);
}

TEST_F(HttpTest, ShutdownAbandonsATransferWithoutCallingBack) {
    int calls = 0;
    eng::HttpRequest r = get(server_.url("/slow"));
    r.onDone = [&](const eng::HttpResponse&) { ++calls; };
    // The server would hold this request for up to ten seconds, so it is still unfinished when the
    // shutdown comes.
    client().send(std::move(r));
    client().shutdown(); // must not wait for the slow server
    // A completion that was queued in spite of the shutdown would run here and raise the count.
    eng::MainQueue::shared().drain();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(client().inFlight(), 0u);
    // And the client works again afterwards.
    const auto again = exchange(get(server_.url("/hello")));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "world");
}

TEST(HttpPercentEncode, KeepsUnreservedAndEncodesEverythingElse) {
    struct Case {
        std::string in, out;
    };
    // Encoding works byte by byte with capital hex digits, so a two-byte UTF-8 character becomes
    // two groups. A space becomes %20 and not a plus, and the percent sign is encoded too. The
    // last input needs its explicit length of 3, because it begins with a zero byte that would
    // otherwise end the string.
    const std::vector<Case> cases = {
        {"", ""},
        {"abcXYZ019", "abcXYZ019"},
        {"-._~", "-._~"},
        {"a b&c", "a%20b%26c"},
        {"a=b+c/d?e#f%", "a%3Db%2Bc%2Fd%3Fe%23f%25"},
        {"\xc3\xa9", "%C3%A9"},
        {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(eng::HttpClient::percentEncode(c.in), c.out);
    }
}

} // namespace
