/*
 * Reads HTTP/1.x request heads and writes responses. HeadScanner::scan finds where a head ends
 * while its bytes are still arriving, keeping its place between calls. parseHead takes one whole
 * head, splits it into lines and fills a Request, passing the target through splitTarget and the
 * query through parseQuery and percentDecode. Failures come back as a HeadError, which statusFor
 * turns into a status code, and serialize turns a Response into the bytes to send.
 */
#include "server/http/HttpMessage.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

namespace http {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char from 0x80 up can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Strips only space and tab, the blanks HTTP allows around a field value. The result is a view
// into the caller's text and lives no longer than it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void parseQuery(std::string_view query, Request& request) {
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        // Splitting comes before decoding, so an encoded "%26" or "%3D" ends up inside a name or
        // value instead of acting as a separator. A pair without "=" is a name with an empty
        // value: "a&b=2" gives a with "" and b with "2".
        const auto name = percentDecode(pair.substr(0, eq));
        const auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        // A broken pair is left out rather than failing the request.
        if (name && value) request.query.emplace_back(*name, *value);
    }
}

} // namespace

bool Request::hasParam(std::string_view name) const {
    return std::any_of(query.begin(), query.end(), [name](const auto& p) { return p.first == name; });
}

// The first match wins when a name is repeated. An absent name and an empty value both give an
// empty string; hasParam tells them apart.
std::string Request::param(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return value;
    }
    return {};
}

void Response::setContent(std::string text, std::string contentType) {
    body = std::move(text);
    setHeader("Content-Type", std::move(contentType));
}

// Names are compared without regard to case, so setting "content-type" after "Content-Type"
// replaces the value and keeps the first spelling and position. A response built through here
// carries each name once.
void Response::setHeader(std::string name, std::string value) {
    for (auto& header : headers) {
        if (lower(header.first) == lower(name)) {
            header.second = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

int statusFor(HeadError error) {
    switch (error) {
    case HeadError::none: return 200;
    case HeadError::malformed: return 400;
    case HeadError::tooLarge: return 431;
    case HeadError::versionNotSupported: return 505;
    case HeadError::expectationFailed: return 417;
    case HeadError::notImplemented: return 501;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new one is not handled.
    return 400;
}

// Resumes where the last call stopped, so each call must pass the same bytes from the start, with
// any new ones appended. For "GET / HTTP/1.1" and two CRLFs, the first CR is at 14 and lineStart_
// becomes 16; the next CR is at 16 too, so that line is empty and end_ is 18.
HeadScanner::Result HeadScanner::scan(std::string_view buffer) {
    // Only up to one byte past the limit is looked at: enough to know.
    const std::size_t stop = std::min(buffer.size(), kMaxHeadBytes + 1);
    while (next_ < stop) {
        const char c = buffer[next_];
        if (c == '\0' || c == '\n') return Result::malformed; // an LF that no CR came before
        if (c != '\r') {
            inRequest_ = true;
            ++next_;
            continue;
        }
        // A CR must be followed by LF; wait for the byte after it.
        if (next_ + 1 >= buffer.size()) break;
        if (buffer[next_ + 1] != '\n') return Result::malformed;
        // Must be worked out before next_ and lineStart_ move on, since it compares where this
        // line began with where its CR stands.
        const bool emptyLine = next_ == lineStart_;
        next_ += 2;
        lineStart_ = next_;
        // Empty lines before the request line are passed over, as parseHead does too, but they
        // still count towards the size limit because next_ runs from the start of the buffer.
        if (emptyLine && inRequest_) {
            // The CR may be the last byte inside stop, and next_ then moves on by two, so the
            // blank line can end past the limit although the loop stayed within it.
            if (next_ > kMaxHeadBytes) return Result::tooLarge;
            end_ = next_;
            return Result::complete;
        }
    }
    return buffer.size() > kMaxHeadBytes ? Result::tooLarge : Result::incomplete;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A field value's bytes: tab, space, visible ASCII, and obs-text (0x80 up).
bool isFieldValueByte(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7F); }

// A request target's bytes: visible ASCII only.
bool isTargetByte(unsigned char c) { return c > 0x20 && c < 0x7F; }

// A Host value: a name or an address, maybe in brackets, maybe a port.
bool isHostByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("-._~%!$&'()*+,;=:[]").find(c) != std::string_view::npos;
}

bool iequals(std::string_view a, std::string_view b) {
    // The size test has to come first: this form of std::equal reads as many bytes from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The methods of RFC 9110 and PATCH; the handler says which a path allows.
// CONNECT is left out: this server is no proxy.
bool isKnownMethod(std::string_view method) {
    // The comparison is case-sensitive, as HTTP methods are: "get" is not known and gets a 501
    // from parseHead.
    for (std::string_view known : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "TRACE", "PATCH"}) {
        if (method == known) return true;
    }
    return false;
}

// Splits the target into path and query; false when its form is none of
// origin, absolute or (for OPTIONS) asterisk.
bool splitTarget(std::string_view target, std::string_view method, std::string_view& path, std::string_view& query) {
    if (target == "*") {
        path = target;
        return method == "OPTIONS";
    }
    std::string_view rest = target;
    // front() needs a target that is not empty; parseHead has refused an empty one before calling.
    if (target.front() != '/') {
        // absolute-form: scheme "://" authority, then the path.
        const std::size_t colon = target.find("://");
        if (colon == std::string_view::npos) return false;
        const std::string_view scheme = target.substr(0, colon);
        if (!iequals(scheme, "http") && !iequals(scheme, "https")) return false;
        const std::string_view afterScheme = target.substr(colon + 3);
        const std::size_t pathAt = afterScheme.find_first_of("/?");
        const std::string_view authority = afterScheme.substr(0, pathAt);
        if (authority.empty() || !std::all_of(authority.begin(), authority.end(), isHostByte)) return false;
        rest = pathAt == std::string_view::npos ? std::string_view() : afterScheme.substr(pathAt);
    }
    const std::size_t q = rest.find('?');
    path = rest.substr(0, q);
    query = q == std::string_view::npos ? std::string_view() : rest.substr(q + 1);
    if (path.empty()) path = "/";
    return path.front() == '/';
}

// Each comma-separated member of a Connection value.
void readConnection(std::string_view value, Request& request) {
    // Options other than these two are ignored, so keepAlive stays at the default parseHead took
    // from the HTTP version unless one of them appears.
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view option = trim(value.substr(0, comma));
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        if (iequals(option, "close")) request.keepAlive = false;
        else if (iequals(option, "keep-alive")) request.keepAlive = true;
    }
}

} // namespace

// Fills request as it goes, so after an error it may be partly filled. Query pairs are appended
// and some fields are only set when their header appears, so a fresh Request is needed for each
// head.
HeadError parseHead(std::string_view head, Request& request) {
    if (head.size() > kMaxHeadBytes) return HeadError::tooLarge;
    while (head.substr(0, 2) == "\r\n") head.remove_prefix(2);
    // Lines, each ended by CRLF, the last one empty; no CR or LF inside one.
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        if (end == std::string_view::npos) return HeadError::malformed;
        const std::string_view line = head.substr(0, end);
        // The line ends at the first CRLF, but a lone CR, a lone LF or a NUL can still be inside
        // it. The explicit length 3 keeps the NUL in the search set; a plain string literal would
        // end before it.
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
            return HeadError::malformed;
        head.remove_prefix(end + 2);
        if (line.empty()) {
            // Nothing may follow the blank line, so the caller has to cut the body off before
            // passing the head in.
            if (!head.empty()) return HeadError::malformed;
            break;
        }
        lines.push_back(line);
    }
    // A head of nothing but CRLFs has been stripped to nothing by now, and lines.front() below
    // needs at least one line.
    if (lines.empty() || !head.empty()) return HeadError::malformed;

    const std::string_view line = lines.front();
    const std::size_t sp1 = line.find(' ');
    // When there is no first space, npos is carried into sp2, so the single test below covers
    // both. Exactly two spaces are required: "GET /a b HTTP/1.1" has three and is malformed.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
        return HeadError::malformed;
    }
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (method.empty() || !std::all_of(method.begin(), method.end(), isTokenChar) || target.empty() ||
        !std::all_of(target.begin(), target.end(),
                     [](char c) { return isTargetByte(static_cast<unsigned char>(c)); })) {
        return HeadError::malformed;
    }
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !isDigit(version[5]) || version[6] != '.' ||
        !isDigit(version[7])) {
        return HeadError::malformed;
    }
    // A well-formed version with another major number, such as "HTTP/2.0", gets 505 rather than
    // 400, which is why the shape is checked first.
    if (version[5] != '1') return HeadError::versionNotSupported;
    // Any minor version but 0 is treated as 1.1. This decides the default for keepAlive, whether
    // Host is required and whether 100-continue is honoured.
    const bool http11 = version[7] != '0';
    request.method = std::string(method);
    request.target = std::string(target);
    request.keepAlive = http11;
    // CONNECT's target is a bare authority, which no other method may send.
    if (method == "CONNECT") return HeadError::notImplemented;
    std::string_view path;
    std::string_view query;
    if (!splitTarget(target, method, path, query)) return HeadError::malformed;
    // Copied out of the head as sent: percent escapes in the path are left as they are, and only
    // the query is decoded.
    request.path = std::string(path);
    if (!query.empty()) parseQuery(query, request);

    // These are only noted in the loop and judged after it, so a malformed field further down is
    // answered with 400 before any 501 or 417.
    bool lengthSeen = false;
    bool chunked = false;
    bool expectationFailed = false;
    int hosts = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view field = lines[i];
        const size_t colon = field.find(':');
        // The token test also refuses a blank before the colon, as in "Host : x", and a folded
        // line that begins with a space or tab.
        if (colon == std::string_view::npos || colon == 0 ||
            !std::all_of(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(colon), isTokenChar)) {
            return HeadError::malformed;
        }
        const std::string_view raw = field.substr(colon + 1);
        if (!std::all_of(raw.begin(), raw.end(),
                         [](char c) { return isFieldValueByte(static_cast<unsigned char>(c)); })) {
            return HeadError::malformed;
        }
        const std::string name = lower(field.substr(0, colon));
        const std::string_view value = trim(raw);
        if (name == "content-length") {
            // Digits only: no sign, no blank, no list; at most 2^63-1, so
            // that no reader on the path can wrap it around.
            if (lengthSeen || value.empty() || value.size() > 19 ||
                !std::all_of(value.begin(), value.end(), isDigit)) {
                return HeadError::malformed;
            }
            std::uint64_t length = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
            // Nineteen digits always fit in 64 unsigned bits, but 9999999999999999999 is above
            // 2^63-1, 9223372036854775807, so the last comparison is still needed.
            if (ec != std::errc{} || end != value.data() + value.size() ||
                length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return HeadError::malformed;
            }
            // A second Content-Length is refused even when it repeats the same number, so there is
            // never a choice between two lengths.
            lengthSeen = true;
            request.contentLength = length;
        } else if (name == "transfer-encoding") {
            // Chunked bodies are not needed by any client of ours.
            chunked = true;
        } else if (name == "host") {
            ++hosts;
            // An empty value passes, as all_of over no bytes is true, and still counts as a Host
            // field.
            if (!std::all_of(value.begin(), value.end(), isHostByte)) return HeadError::malformed;
        } else if (name == "connection") {
            readConnection(value, request);
        } else if (name == "expect") {
            // An HTTP/1.0 client cannot wait for a 100, so its expectation is ignored.
            if (iequals(value, "100-continue")) request.expectContinue = http11;
            else expectationFailed = true;
        }
        // A repeated name keeps only its last value here, though the branches above have acted on
        // every occurrence. Names are stored in lower case, so lookups must use lower case too.
        request.headers[name] = std::string(value);
    }
    // HTTP/1.1 requires exactly one Host field; HTTP/1.0 may leave it out but may not send two.
    if (hosts > 1 || (http11 && hosts == 0)) return HeadError::malformed;
    // Any Transfer-Encoding leads here, whatever its value, so a request that parses cleanly has
    // its body measured by contentLength alone.
    if (chunked) return HeadError::notImplemented;
    if (!isKnownMethod(method)) return HeadError::notImplemented;
    if (expectationFailed) return HeadError::expectationFailed;
    return HeadError::none;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Two characters must follow the "%": in "%4" i + 2 equals the size and the text is
            // refused, while "%41" just passes and gives "A".
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's own increment steps past the "%".
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view reasonPhrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 417: return "Expectation Failed";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // The game's refusal code, which HTTP does not name.
    case 600: return "Refused";
    // An unlisted status still gets a reason text, so serialize can write a complete status line
    // for it.
    default: return "Unknown";
    }
}

// Content-Length and Connection are added here, so handlers should not put them in headers, or
// they would be sent twice. With withBody false the length of the body is still stated, which is
// what the answer to a HEAD request needs.
std::string serialize(const Response& response, bool keepAlive, bool withBody) {
    std::string out;
    out.reserve(128 + response.body.size());
    out += "HTTP/1.1 ";
    out += std::to_string(response.status);
    out += ' ';
    out += reasonPhrase(response.status);
    out += "\r\n";
    for (const auto& [name, value] : response.headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += "Content-Length: ";
    out += std::to_string(response.body.size());
    // Either side can end the connection: the caller through keepAlive, or the handler through
    // response.close. The leading CRLF ends the Content-Length line, and the double one at the end
    // closes the head.
    out += keepAlive && !response.close ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
    if (withBody) out += response.body;
    return out;
}

} // namespace http
