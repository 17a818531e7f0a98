// The hand-offs between the event loop and the threads behind it, which
// spin or poll for a little while before they sleep: work handed over at
// any moment around the end of that spin still arrives, none twice, in
// order. A lost wake shows as an answer that never comes.

#include "RawClient.h"

#include "server/hscore/GroupQueue.h"
#include "server/http/HttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hscore::testing {
namespace {

using namespace std::chrono_literals;

// Pauses on both sides of the spins (the writer's 50 us, the loop's 100 us)
// and well past them, so that hand-offs land while the other side spins,
// as it stops, and once it sleeps.
const std::vector<std::chrono::microseconds> kPauses = {0us, 20us, 45us, 55us, 95us, 105us, 150us, 400us, 2000us};

TEST(GroupQueue, EveryItemIsTakenOnceInOrderWhateverThePauseBeforeIt) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> taken;
    std::size_t groups = 0;
    {
        GroupQueue<int> queue(4, [&](std::vector<int>& group) {
            EXPECT_GE(group.size(), 1U);
            EXPECT_LE(group.size(), 4U);
            std::lock_guard lock(mutex);
            taken.insert(taken.end(), group.begin(), group.end());
            ++groups;
            changed.notify_all();
        });
        int next = 0;
        for (int round = 0; round < 20; ++round) {
            for (const auto pause : kPauses) {
                std::this_thread::sleep_for(pause);
                // One alone, then a burst larger than a group.
                const int first = next;
                queue.push(next++);
                std::vector<int> burst;
                if (round % 2 == 1) {
                    for (int k = 0; k < 6; ++k) burst.push_back(next++);
                    queue.pushAll(burst);
                    EXPECT_TRUE(burst.empty());
                }
                std::unique_lock lock(mutex);
                const bool arrived =
                    changed.wait_for(lock, 5s, [&] { return static_cast<int>(taken.size()) == next; });
                ASSERT_TRUE(arrived) << "items from " << first << " not taken after a pause of " << pause.count()
                                     << " us";
            }
        }
        // Pushed right before the end: still taken.
        queue.push(next++);
        queue.push(next++);
    }
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(20 * kPauses.size() + 10 * kPauses.size() * 6 + 2));
    for (std::size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(taken[i], static_cast<int>(i));
}

// One answer on a raw keep-alive connection, or nullopt after timeoutMs.
std::optional<std::string> readAnswer(int fd, std::string& in, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::size_t end = in.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::size_t at = in.find("Content-Length: ");
            const std::size_t length = at != std::string::npos && at < end ? std::stoul(in.substr(at + 16)) : 0;
            if (in.size() >= end + 4 + length) {
                std::string answer = in.substr(0, end + 4 + length);
                in.erase(0, end + 4 + length);
                return answer;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        in.append(buffer, static_cast<std::size_t>(n));
    }
}

// Requests the loop holds and another thread answers after a pause: the
// loop polls for answers while they are due and sleeps after, and an
// answer posted as it switches from one to the other must still wake it.
TEST(HttpServer, HeldAnswersArriveWhateverThePauseBeforeThem) {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::pair<http::Ticket, std::string>> held;
    bool stop = false;
    std::thread answerer([&] {
        std::size_t count = 0;
        for (;;) {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return stop || !held.empty(); });
            if (held.empty()) return;
            auto [ticket, path] = held.front();
            held.pop_front();
            lock.unlock();
            std::this_thread::sleep_for(kPauses[count++ % kPauses.size()]);
            http::Response res;
            res.setContent(path, "text/plain");
            std::vector<std::pair<http::Ticket, http::Response>> answers;
            answers.emplace_back(ticket, std::move(res));
            http::HttpServer::answerHeld(std::move(answers));
        }
    });
    std::string error;
    auto server = http::HttpServer::start(
        "127.0.0.1", 0, {}, [](const http::Request&) { return http::Response{}; }, nullptr, std::nullopt, error,
        [&](const http::Request& req, const http::Ticket& ticket) {
            {
                std::lock_guard lock(mutex);
                held.emplace_back(ticket, req.path);
            }
            ready.notify_one();
            http::LoopAnswer answer;
            answer.held = true;
            return answer;
        });
    ASSERT_NE(server, nullptr) << error;
    // Two connections, so that answers also come while others wait.
    std::vector<std::thread> clients;
    for (int c = 0; c < 2; ++c) {
        clients.emplace_back([&, c] {
            const int fd = connectFrom("127.0.0.1", server->port());
            ASSERT_GE(fd, 0);
            std::string in;
            for (int i = 0; i < 400; ++i) {
                const std::string path = "/" + std::to_string(c) + "/" + std::to_string(i);
                ASSERT_TRUE(sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"));
                const auto answer = readAnswer(fd, in, 5000);
                ASSERT_TRUE(answer.has_value()) << "no answer to " << path;
                EXPECT_EQ(statusOf(*answer), 200);
                EXPECT_TRUE(answer->ends_with("\r\n\r\n" + path)) << *answer;
            }
            ::close(fd);
        });
    }
    for (auto& t : clients) t.join();
    server->stop();
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    ready.notify_one();
    answerer.join();
}

} // namespace
} // namespace hscore::testing
