#include "engine/core/Log.h"

#include <cstdio>
#include <string>

namespace eng::log {

namespace {

bool gVerbose = false;

void write(std::string_view tag, std::string_view message) {
    // One fwrite per line so lines from different threads never interleave.
    std::string line;
    line.reserve(tag.size() + message.size() + 14);
    line.append("mirrapel: ").append(tag).append(": ").append(message).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void error(std::string_view tag, std::string_view message) { write(tag, message); }

void verbose(std::string_view tag, std::string_view message) {
    if (gVerbose) write(tag, message);
}

void setVerbose(bool on) { gVerbose = on; }

bool isVerbose() { return gVerbose; }

} // namespace eng::log
