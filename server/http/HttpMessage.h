#pragma once
// HTTP/1.1 requests and answers as the server reads and writes them: a head
// found as its bytes arrive and parsed once it is complete, a body of a
// declared length, an answer serialised into one buffer. Nothing here
// touches a socket.
//
// The rule for a request head (RFC 9112 and 9110, strictly):
// - Every line ends in CRLF. A CR, an LF or a NUL anywhere else is refused
//   (400) as soon as it arrives, so a front end that ends lines at a bare LF
//   can never see another request than this server does.
// - Empty lines before the request line are skipped (a client may send a
//   CRLF after a body); they count toward the 16 KB of a head.
// - The request line is exactly METHOD SP TARGET SP HTTP/d.d. The method is a
//   token; the target is bytes from 0x21 to 0x7E only, in origin form
//   ("/path?query"), absolute form ("http://host/path", whose host is taken
//   as the Host field would be) or, for OPTIONS only, "*". HTTP/1.0 and 1.1
//   are served, a later 1.x as 1.1, any other major version gets 505.
// - A field line is NAME ":" OWS VALUE OWS: a token name with no blank before
//   the colon (so no obs-fold), a value of tab, space, visible ASCII and
//   bytes from 0x80 up; any other control byte is refused.
// - HTTP/1.1 needs exactly one Host field, HTTP/1.0 at most one.
// - Content-Length is one field of 1 to 19 decimal digits no greater than
//   2^63-1; two fields or a list are refused (two parsers on the path could
//   each pick another). Transfer-Encoding is not implemented (501), and a
//   request with it is never read as having a body.
// - Expect is 100-continue or refused with 417. Methods outside RFC 9110's
//   and PATCH, and CONNECT, get 501; which of the rest a path allows is the
//   handler's to say (405 with Allow).
// - A head of more than 16 KB gets 431.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

struct Request {
    std::string method;
    std::string target;                                     // as sent
    std::string path;                                       // the target's path, not decoded; "*" for OPTIONS *
    std::vector<std::pair<std::string, std::string>> query; // decoded pairs, in order
    std::map<std::string, std::string> headers;             // names in lower case; of a repeated name the last
    std::string body;
    std::string peer;          // the client's address: IPv4 text, an IPv6 client's /64
    bool bodyTooLarge = false; // the declared body was over the limit and was not read
    bool keepAlive = true;     // HTTP/1.1 unless "Connection: close"
    std::uint64_t contentLength = 0;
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

// Why a head could not be taken; statusFor() gives the answer's status.
enum class HeadError {
    none,
    malformed,           // 400
    tooLarge,            // 431
    versionNotSupported, // 505
    expectationFailed,   // 417
    notImplemented,      // 501: the method, or Transfer-Encoding
};
[[nodiscard]] int statusFor(HeadError error);

// The largest head accepted, request line and leading empty lines included.
inline constexpr std::size_t kMaxHeadBytes = 16 * 1024;

// Finds where a head ends while its bytes arrive, looking at each byte once:
// feed the connection's buffer (which only grows between calls) again after
// every read. After a complete head, erase it from the buffer and reset().
class HeadScanner {
public:
    enum class Result { incomplete, complete, malformed, tooLarge };

    [[nodiscard]] Result scan(std::string_view buffer);
    // The index just past the head's blank line, once complete.
    [[nodiscard]] std::size_t end() const { return end_; }
    void reset() { *this = HeadScanner{}; }

private:
    std::size_t next_ = 0;      // first byte not looked at
    std::size_t lineStart_ = 0; // where the current line began
    bool inRequest_ = false;    // a request line has begun (leading empty lines are over)
    std::size_t end_ = 0;
};

// Parses a complete head (up to and including its blank line) into request,
// by the rule above. It checks the whole rule itself: it needs no scanner.
[[nodiscard]] HeadError parseHead(std::string_view head, Request& request);

// Percent-decoding of a query or form value; '+' is a blank. nullopt for a
// '%' not followed by two hex digits.
[[nodiscard]] std::optional<std::string> percentDecode(std::string_view text);

// The status line's words for a code ("OK", "Not Found", ...).
[[nodiscard]] std::string_view reasonPhrase(int status);

// The whole answer: status line, headers (Content-Length and Connection
// added), blank line, body. withBody false for HEAD: the same head, with the
// body's length, and no body.
[[nodiscard]] std::string serialize(const Response& response, bool keepAlive, bool withBody = true);

} // namespace http
