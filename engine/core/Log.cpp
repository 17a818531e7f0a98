/*
 * Writes tagged diagnostics to standard error, one line for each call. Both error() and verbose()
 * end in write(), which passes the message through withoutUserInfo() before output, while the tag
 * goes out as given. verbose() first checks a process-wide flag that starts off and changes
 * through setVerbose().
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <string>

namespace eng::log {

namespace {

bool gVerbose = false;

bool endsAuthority(char c) {
    return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '\'' ||
           c == '<' || c == '>';
}

void write(std::string_view tag, std::string_view message) {
    // One fwrite per line so lines from different threads never interleave.
    std::string line;
    line.reserve(tag.size() + message.size() + 14);
    line.append("mirrapel: ").append(tag).append(": ").append(withoutUserInfo(message)).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void error(std::string_view tag, std::string_view message) { write(tag, message); }

void verbose(std::string_view tag, std::string_view message) {
    if (gVerbose) write(tag, message);
}

void setVerbose(bool on) { gVerbose = on; }

bool isVerbose() { return gVerbose; }

std::string withoutUserInfo(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t scheme = text.find("://", at);
        if (scheme == std::string_view::npos) break;
        const std::size_t host = scheme + 3;
        std::size_t end = host;
        while (end < text.size() && !endsAuthority(text[end])) ++end;
        const std::size_t userEnd = text.substr(host, end - host).rfind('@');
        out.append(text.substr(at, host - at));
        if (userEnd != std::string_view::npos)
            out.append(text.substr(host + userEnd + 1, end - host - userEnd - 1));
        else out.append(text.substr(host, end - host));
        at = end;
    }
    out.append(text.substr(at));
    return out;
}

} // namespace eng::log
