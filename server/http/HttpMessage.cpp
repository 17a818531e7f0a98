/*
 * Turns raw HTTP text into a Request and a Response back into bytes, keeping no state between
 * calls. The caller asks headEnd whether the buffered bytes hold a complete head and passes
 * exactly that part to parseHead, which fills in the request line, the decoded query and the
 * headers that govern the body and the connection. Handlers read the query through hasParam and
 * param and build an answer with setContent and setHeader; serialize then adds the headers that
 * frame it.
 */
#include "server/http/HttpMessage.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace http {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, which bytes above 127 would be
    // where char is signed; hence the unsigned char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The -1 lets percentDecode tell a wrong digit from a digit of value 0.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Checks methods and header names alike. Blanks, colons and control characters are outside the
// set, so a header name with a blank before its colon is refused.
bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Cuts at '&', then at the first '=' only: a=b=c gives a the value b=c. In a=1&&b the empty middle
// piece is skipped and b gets an empty value. Cutting comes before decoding, so an encoded %26
// stays inside its value.
void parseQuery(std::string_view query, Request& request) {
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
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

// An absent name and an empty value look the same here; hasParam tells them apart.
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

// Names match without regard to case. A replaced header keeps its place and the spelling it was
// first given.
void Response::setHeader(std::string name, std::string value) {
    for (auto& header : headers) {
        if (lower(header.first) == lower(name)) {
            header.second = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

std::size_t headEnd(std::string_view buffer) {
    const size_t at = buffer.find("\r\n\r\n");
    // The 4 covers both line ends: in "GET / HTTP/1.1" plus a blank line the match is at 14 and
    // the head ends at 18.
    return at == std::string_view::npos ? std::string_view::npos : at + 4;
}

// Needs a fresh request, because query pairs are appended and flags are set only when their header
// appears. On an error the request may be partly filled.
HeadError parseHead(std::string_view head, Request& request) {
    if (head.size() > kMaxHeadBytes) return HeadError::tooLarge;
    size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const size_t sp1 = line.find(' ');
    // Taking the first and the last blank leaves stray blanks inside the target, where the check
    // below finds them. With a single blank both positions are equal and the line is refused.
    const size_t sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) return HeadError::malformed;
    request.method = std::string(line.substr(0, sp1));
    request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    const std::string_view version = line.substr(sp2 + 1);
    if (request.method.empty() || !std::all_of(request.method.begin(), request.method.end(), isTokenChar) ||
        request.target.empty() || request.target.front() != '/' ||
        request.target.find_first_of(" \t") != std::string::npos) {
        return HeadError::malformed;
    }
    if (version == "HTTP/1.1") request.keepAlive = true;
    else if (version == "HTTP/1.0") request.keepAlive = false;
    else return HeadError::unsupported;
    const size_t q = request.target.find('?');
    request.path = request.target.substr(0, q);
    if (q != std::string::npos) parseQuery(std::string_view(request.target).substr(q + 1), request);

    bool lengthSeen = false;
    // lineEnd is the line break that ended the previous line, so the next field starts two
    // characters later. The blank line gives an empty field and ends the loop.
    while (lineEnd != std::string_view::npos && lineEnd + 2 < head.size()) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string_view field = head.substr(start, lineEnd - start);
        if (field.empty()) break;
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0 ||
            !std::all_of(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(colon), isTokenChar)) {
            return HeadError::malformed;
        }
        const std::string name = lower(field.substr(0, colon));
        const std::string_view value = trim(field.substr(colon + 1));
        if (name == "content-length") {
            size_t length = 0;
            // from_chars takes no sign for an unsigned type and reports overflow, and the end
            // check refuses trailing text, so "+5", "12abc" and a number beyond size_t are all
            // malformed.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
            // Two lengths could be read two ways by two parsers on the path.
            if (ec != std::errc{} || end != value.data() + value.size() || value.empty() || lengthSeen) {
                return HeadError::malformed;
            }
            lengthSeen = true;
            request.contentLength = length;
        } else if (name == "transfer-encoding") {
            // Chunked bodies are not needed by any client of ours.
            return HeadError::unsupported;
        } else if (name == "connection") {
            // Searched as a substring because the value may be a list; within one value "close"
            // wins over "keep-alive".
            const std::string v = lower(value);
            if (v.find("close") != std::string::npos) request.keepAlive = false;
            else if (v.find("keep-alive") != std::string::npos) request.keepAlive = true;
        } else if (name == "expect") {
            if (lower(value) != "100-continue") return HeadError::unsupported;
            request.expectContinue = true;
        }
        // A repeated header keeps its last value only.
        request.headers[name] = std::string(value);
    }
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
            // Two more characters must exist: "%4" has size 2 and fails at i = 0, while "%41"
            // passes and gives 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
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
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // The game's refusal code, which HTTP does not name.
    case 600: return "Refused";
    default: return "Unknown";
    }
}

// Content-Length and Connection must not be among the response's own headers, since they are added
// here and would appear twice. Either keepAlive being false or response.close being true announces
// the close.
std::string serialize(const Response& response, bool keepAlive) {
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
    out += keepAlive && !response.close ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
    out += response.body;
    return out;
}

} // namespace http
