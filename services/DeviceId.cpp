#include "services/DeviceId.h"

#include "engine/core/Log.h"
#include "engine/core/Files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace host {
namespace {

std::string makeId() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    for (int word = 0; word < 4; ++word) {
        const std::uint32_t bits = device();
        for (int shift = 28; shift >= 0; shift -= 4) id.push_back(kHex[(bits >> shift) & 0xF]);
    }
    return id;
}

bool writeId(const std::string& file, const std::string& id) {
    // Written aside and renamed, so a crash never leaves half an identifier.
    const std::string temp = file + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << id << '\n';
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    return !ec;
}

} // namespace

bool isDeviceId(const std::string& text) {
    if (text.size() != 32) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

namespace {
// Kept per folder: tests and --data-dir runs switch folders.
std::map<std::string, std::string>& knownIds() {
    static std::map<std::string, std::string> known;
    return known;
}
} // namespace

void forgetDeviceIds() { knownIds().clear(); }

std::string deviceIdFor(const std::string& dataDir) {
    std::map<std::string, std::string>& known = knownIds();
    if (auto it = known.find(dataDir); it != known.end()) return it->second;

    const std::string file = dataDir + "/device-id";
    std::string id;
    if (const auto content = eng::files::readFile(file)) {
        id = *content;
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
    }
    // Hex is hex in either case: a copy written in upper case is the same
    // identity, sent in the lower case the game makes. The file stays as it is.
    for (char& c : id) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!isDeviceId(id)) {
        if (!id.empty()) eng::log::error("host", file + " does not hold a device identifier; making a new one");
        id = makeId();
        eng::files::makeDirs(dataDir);
        if (!writeId(file, id))
            eng::log::error("host", "cannot write " + file + "; the device identifier lasts this run only");
    }
    known[dataDir] = id;
    return id;
}

} // namespace host
