// The highscore server's request framing: the input's first byte seeds how
// the rest, the bytes a client sends on one connection, is split into reads;
// they are framed as the server frames them (HeadScanner finds each head,
// parseHead takes it, Content-Length bodies follow, requests are pipelined).
// The same bytes in one read must frame the same requests, and every head
// taken must keep the parser's rule, checked here by plain means of its own.

#include "FuzzWorld.h"

#include "server/http/HttpMessage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxBody = 4096; // the server's submission limit

// What the server would do, one entry per request or the refusal that ends
// the connection.
struct Event {
    int status = 0; // 0: a request handed to the handler
    std::string method;
    std::string path;
    std::string body;
    bool operator==(const Event&) const = default;
};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The rule of HttpMessage.h, for a head the parser took.
void checkTaken(std::string_view head, const http::Request& request) {
    while (head.substr(0, 2) == "\r\n") head.remove_prefix(2);
    FUZZ_CHECK(head.size() >= 4 && head.substr(head.size() - 4) == "\r\n\r\n");
    FUZZ_CHECK(head.find("\r\n\r\n") == head.size() - 4);
    for (std::size_t i = 0; i < head.size(); ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        FUZZ_CHECK(c != 0);
        if (c == '\r') FUZZ_CHECK(i + 1 < head.size() && head[i + 1] == '\n');
        if (c == '\n') FUZZ_CHECK(i > 0 && head[i - 1] == '\r');
        // Control bytes other than a tab are line ends or refused.
        if (c < 0x20 && c != '\t') FUZZ_CHECK(c == '\r' || c == '\n');
        FUZZ_CHECK(c != 0x7F);
    }
    const std::string_view line = head.substr(0, head.find("\r\n"));
    FUZZ_CHECK(std::count(line.begin(), line.end(), ' ') == 2);
    for (const char c : request.target) FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
    FUZZ_CHECK(!request.path.empty());
    FUZZ_CHECK(request.path.front() == '/' || (request.path == "*" && request.method == "OPTIONS"));
    FUZZ_CHECK(request.contentLength <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    int hosts = 0;
    int lengths = 0;
    for (std::size_t at = line.size() + 2; at < head.size();) {
        const std::size_t end = head.find("\r\n", at);
        const std::string_view field = head.substr(at, end - at);
        at = end + 2;
        if (field.empty()) break;
        FUZZ_CHECK(field.front() != ' ' && field.front() != '\t'); // no obs-fold
        const std::string name = lower(field.substr(0, field.find(':')));
        hosts += name == "host" ? 1 : 0;
        lengths += name == "content-length" ? 1 : 0;
        FUZZ_CHECK(name != "transfer-encoding");
    }
    FUZZ_CHECK(lengths <= 1);
    FUZZ_CHECK(hosts <= 1);
    if (line.substr(line.size() - 8) != "HTTP/1.0") FUZZ_CHECK(hosts == 1);
    // Taken twice, a head reads the same.
    http::Request again;
    FUZZ_CHECK(http::parseHead(head, again) == http::HeadError::none);
    FUZZ_CHECK(again.method == request.method && again.path == request.path &&
               again.contentLength == request.contentLength && again.keepAlive == request.keepAlive &&
               again.headers == request.headers && again.query == request.query);
}

// Frames the bytes as they arrive in reads of the given sizes, as the
// server's loop does; the end of the bytes is the client's end of input.
std::vector<Event> frame(std::string_view bytes, const std::vector<std::size_t>& reads) {
    std::vector<Event> events;
    std::string in;
    http::HeadScanner scanner;
    http::Request request;
    bool inBody = false;
    std::size_t at = 0;
    for (std::size_t r = 0; at < bytes.size(); ++r) {
        const std::size_t size = r < reads.size() ? reads[r] : bytes.size() - at;
        in.append(bytes.substr(at, size));
        at += std::min(size, bytes.size() - at);
        for (;;) {
            if (!inBody) {
                const http::HeadScanner::Result scanned = scanner.scan(in);
                if (scanned == http::HeadScanner::Result::incomplete) break;
                if (scanned != http::HeadScanner::Result::complete) {
                    events.push_back({scanned == http::HeadScanner::Result::tooLarge ? 431 : 400, {}, {}, {}});
                    return events;
                }
                request = http::Request{};
                const std::string_view head = std::string_view(in).substr(0, scanner.end());
                const http::HeadError error = http::parseHead(head, request);
                if (error != http::HeadError::none) {
                    events.push_back({http::statusFor(error), {}, {}, {}});
                    return events;
                }
                checkTaken(head, request);
                in.erase(0, scanner.end());
                scanner.reset();
                if (request.contentLength > kMaxBody) {
                    events.push_back({413, request.method, request.path, {}});
                    return events;
                }
                inBody = true;
            }
            if (in.size() < request.contentLength) break;
            events.push_back({0, request.method, request.path, in.substr(0, request.contentLength)});
            in.erase(0, request.contentLength);
            inBody = false;
        }
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes = fuzzworld::text(data + 1, size - 1);
    // Read sizes from a small generator seeded by the first byte: 1 to 16
    // bytes, so heads, lines and CRLFs are split everywhere.
    std::vector<std::size_t> reads;
    std::uint32_t seed = data[0] * 2654435761u + 1;
    for (std::size_t total = 0; total < bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = 1 + (seed >> 16) % 16;
        reads.push_back(n);
        total += n;
    }
    const std::vector<Event> whole = frame(bytes, {bytes.size()});
    const std::vector<Event> split = frame(bytes, reads);
    FUZZ_CHECK(whole == split);
    // A byte at a time, for the short inputs that fit in a run.
    if (bytes.size() <= 512) FUZZ_CHECK(frame(bytes, std::vector<std::size_t>(bytes.size(), 1)) == whole);
    return 0;
}
