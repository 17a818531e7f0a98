#pragma once
// HTTP/1.1 requests and answers as the server reads and writes them: a head
// parsed once it is complete, a body of a declared length, an answer
// serialised into one buffer. Nothing here touches a socket.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

struct Request {
    std::string method;
    std::string target;                                     // as sent: path and query
    std::string path;                                       // target before '?', not decoded
    std::vector<std::pair<std::string, std::string>> query; // decoded pairs, in order
    std::map<std::string, std::string> headers;             // names in lower case
    std::string body;
    std::string peer;          // the client's address: IPv4 text, an IPv6 client's /64
    bool bodyTooLarge = false; // the declared body was over the limit and was not read
    bool keepAlive = true;     // HTTP/1.1 unless "Connection: close"
    std::size_t contentLength = 0;
    bool expectContinue = false;

    [[nodiscard]] bool hasParam(std::string_view name) const;
    // The first value of name, or empty.
    [[nodiscard]] std::string param(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool close = false; // end the connection after this answer

    void setContent(std::string text, std::string contentType);
    void setHeader(std::string name, std::string value);
};

// Why a head could not be taken.
enum class HeadError { none, malformed, tooLarge, unsupported };

// The largest head accepted, request line included.
inline constexpr std::size_t kMaxHeadBytes = 16 * 1024;

// Where the head ends in buffer (the index after its blank line), or npos
// while it is incomplete.
[[nodiscard]] std::size_t headEnd(std::string_view buffer);

// Parses the head (up to and including its blank line) into request.
[[nodiscard]] HeadError parseHead(std::string_view head, Request& request);

// Percent-decoding of a query or form value; '+' is a blank. nullopt for a
// '%' not followed by two hex digits.
[[nodiscard]] std::optional<std::string> percentDecode(std::string_view text);

// The status line's words for a code ("OK", "Not Found", ...).
[[nodiscard]] std::string_view reasonPhrase(int status);

// The whole answer: status line, headers (Content-Length and Connection
// added), blank line, body.
[[nodiscard]] std::string serialize(const Response& response, bool keepAlive);

} // namespace http
