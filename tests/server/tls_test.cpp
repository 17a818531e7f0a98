// HTTPS that one client cannot stall: while it replays a recorded
// ClientHello as fast as it can, another client's requests on a kept
// connection and on fresh handshakes are still answered promptly.
//
// The figures are printed; tests/server/tls_flood.sh runs this test a few
// times and reports them. The bound asserted here is a generous one, so a
// loaded two-core machine does not fail it; the figures measured on a quiet
// one are in server/README.md.

#include "RawClient.h"
#include "ServerFixture.h"

#include "server/http/TlsHandshakes.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace hscore::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct SslCtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
using SslCtx = std::unique_ptr<SSL_CTX, SslCtxFree>;

// A P-256 key and a self-signed certificate for 127.0.0.1, as PEM files.
bool makeCertificate(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key != nullptr && cert != nullptr;
    if (ok) {
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        X509_set_issuer_name(cert, name);
        ok = X509_sign(cert, key, EVP_sha256()) > 0;
    }
    FILE* c = ok ? std::fopen(certFile.c_str(), "w") : nullptr;
    FILE* k = ok ? std::fopen(keyFile.c_str(), "w") : nullptr;
    ok = c != nullptr && k != nullptr && PEM_write_X509(c, cert) == 1 &&
         PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c != nullptr) std::fclose(c);
    if (k != nullptr) std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

// The first flight of a client handshake, as a recording to replay.
std::string recordClientHello(SSL_CTX* ctx) {
    SSL* ssl = SSL_new(ctx);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, in, out);
    SSL_set_connect_state(ssl);
    [[maybe_unused]] const int r = SSL_do_handshake(ssl); // wants to read the server's answer
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    std::string hello(data, static_cast<std::size_t>(std::max(0L, size)));
    SSL_free(ssl);
    return hello;
}

// A blocking HTTPS connection of the normal client.
class TlsClient {
public:
    TlsClient(SSL_CTX* ctx, int port) {
        fd_ = connectFrom("127.0.0.1", port);
        if (fd_ < 0) return;
        const timeval limit{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        ssl_ = SSL_new(ctx);
        SSL_set_fd(ssl_, fd_);
        if (SSL_connect(ssl_) != 1) {
            SSL_free(ssl_);
            ssl_ = nullptr;
        }
    }
    ~TlsClient() {
        if (ssl_ != nullptr) SSL_free(ssl_);
        if (fd_ >= 0) ::close(fd_);
    }
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // The status of GET /healthz, or 0.
    int health() {
        if (ssl_ == nullptr) return 0;
        const std::string request = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (SSL_write(ssl_, request.data(), static_cast<int>(request.size())) <= 0) return 0;
        std::string got;
        char buffer[4096];
        // "ok\n" ends the answer.
        while (got.find("\r\n\r\nok\n") == std::string::npos) {
            const int n = SSL_read(ssl_, buffer, sizeof buffer);
            if (n <= 0) return 0;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return statusOf(got);
    }

private:
    int fd_ = -1;
    SSL* ssl_ = nullptr;
};

struct Figures {
    std::vector<double> ms;
    int failed = 0;

    void add(int status, Clock::time_point since) {
        if (status == 200) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - since).count());
        else ++failed;
    }

    [[nodiscard]] double percentile(double p) const {
        if (ms.empty()) return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
    }
    [[nodiscard]] double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Who goes to the handshake pool next: a flooding address waits its turn
// behind every other, never holds more than its share of the pool, and the
// pool is never over its total.
TEST(HandshakeTurns, AddressesTakeTurnsWithinTheirShareAndThePoolsSize) {
    http::HandshakeTurns turns(2, 3);
    std::set<std::uint64_t> ended;
    const auto waiting = [&ended](std::uint64_t id) { return ended.count(id) == 0; };
    for (std::uint64_t id = 1; id <= 100; ++id) turns.wait(id, "flood");
    turns.wait(200, "other");
    EXPECT_EQ(turns.next(waiting), 1u);
    EXPECT_EQ(turns.next(waiting), 200u); // behind one of the flood's, not a hundred
    EXPECT_EQ(turns.next(waiting), 2u);
    EXPECT_EQ(turns.next(waiting), std::nullopt); // three in the pool
    turns.returned("other");
    // Room in the pool, but the flood has its two there already.
    EXPECT_EQ(turns.next(waiting), std::nullopt);
    turns.wait(201, "third");
    EXPECT_EQ(turns.next(waiting), 201u);
    turns.returned("flood");
    ended = {3, 4}; // connections that ended while they waited are passed over
    EXPECT_EQ(turns.next(waiting), 5u);
    EXPECT_EQ(turns.next(waiting), std::nullopt);
}

// A server on HTTPS with a certificate of its own, and a client context
// that trusts it.
struct TlsSetup {
    TempDir dir;
    std::string cert = dir.file("cert.pem");
    std::string key = dir.file("key.pem");
    bool made = makeCertificate(cert, key);
    SslCtx client{SSL_CTX_new(TLS_client_method())};

    Config config(int headTimeoutSeconds = 5) const {
        Config c;
        c.tlsCertificate = cert;
        c.tlsKey = key;
        c.headTimeoutSeconds = headTimeoutSeconds;
        return c;
    }
    bool ready() {
        if (!made || !client) return false;
        SSL_CTX_set_verify(client.get(), SSL_VERIFY_PEER, nullptr);
        return SSL_CTX_load_verify_locations(client.get(), cert.c_str(), nullptr) == 1;
    }
};

// The head time limit counts from connecting, the handshake included: a
// ClientHello that never ends is dropped at the limit.
TEST(Tls, AHandshakeLeftUnfinishedEndsAtTheHeadTimeLimit) {
    TlsSetup tls;
    ASSERT_TRUE(tls.ready());
    RunningServer server(tls.config(1));
    ASSERT_TRUE(server.ok());
    const std::string hello = recordClientHello(tls.client.get());
    ASSERT_GT(hello.size(), 10u);
    const int fd = connectFrom("127.0.0.1", server.port());
    ASSERT_GE(fd, 0);
    const auto t0 = Clock::now();
    ASSERT_TRUE(sendAll(fd, hello.substr(0, hello.size() / 2)));
    EXPECT_TRUE(readFor(fd, 3000).empty());
    const auto took = Clock::now() - t0;
    ::close(fd);
    EXPECT_GE(took, std::chrono::milliseconds(950));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
}

TEST(Tls, AClientReplayingClientHellosDoesNotStallOthers) {
    TlsSetup tls;
    ASSERT_TRUE(tls.ready());
    RunningServer server(tls.config());
    ASSERT_TRUE(server.ok());
    SSL_CTX* const client = tls.client.get();
    const std::string hello = recordClientHello(client);
    ASSERT_FALSE(hello.empty());

    // The flood: one address sends the recorded ClientHello on connection
    // after connection, never answering the server, keeping the newest 48
    // open (under the per-address cap of 64) and dropping the oldest.
    std::atomic<bool> flooding{true};
    std::atomic<int> hellos{0};
    std::thread flood([&] {
        std::deque<int> open;
        while (flooding) {
            const int fd = connectFrom("127.0.0.2", server.port());
            if (fd < 0) continue;
            // Closed with a reset, leaving no port in TIME_WAIT.
            const linger reset{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            if (sendAll(fd, hello)) ++hellos;
            open.push_back(fd);
            if (open.size() > 48) {
                ::close(open.front());
                open.pop_front();
            }
        }
        for (int fd : open) ::close(fd);
    });

    // Meanwhile the normal client: every 20 ms a request on its kept
    // connection, then one on a fresh connection with a handshake of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Figures kept;
    Figures fresh;
    {
        TlsClient keptAlive(client, server.port());
        const auto end = Clock::now() + std::chrono::milliseconds(4800);
        while (Clock::now() < end) {
            const auto t0 = Clock::now();
            kept.add(keptAlive.health(), t0);
            const auto t1 = Clock::now();
            TlsClient once(client, server.port());
            fresh.add(once.health(), t1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    flooding = false;
    flood.join();

    std::printf("tls flood: %d ClientHellos in 5 s; kept-alive: %zu answers, p50 %.1f ms, p99 %.1f ms, worst %.1f "
                "ms; fresh handshake: %zu answers, p50 %.1f ms, p99 %.1f ms, worst %.1f ms\n",
                hellos.load(), kept.ms.size(), kept.percentile(0.5), kept.percentile(0.99), kept.worst(),
                fresh.ms.size(), fresh.percentile(0.5), fresh.percentile(0.99), fresh.worst());
    // A flood must have happened for the figures to mean anything.
    EXPECT_GT(hellos.load(), 500);
    EXPECT_EQ(kept.failed, 0);
    EXPECT_EQ(fresh.failed, 0);
    // Before the handshakes left the loop thread, a kept connection waited
    // 0.8 to 1.4 s and fresh ones got a tenth of their answers.
    EXPECT_GE(kept.ms.size(), 25u);
    EXPECT_GE(fresh.ms.size(), 25u);
    EXPECT_LT(kept.worst(), 500.0);
    EXPECT_LT(fresh.worst(), 500.0);
}

} // namespace
} // namespace hscore::testing
