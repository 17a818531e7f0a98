/*
 * Turns relative asset names into paths under a root folder, reads whole files into memory, and
 * finds and creates the folder for saved data. The asset root and the data folder each sit in a
 * function-local static that setters replace and getters hand out by reference, without a lock.
 */
#include "engine/core/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace eng::files {
namespace {

std::string initialAssetRoot() {
    if (const char* env = std::getenv("MIRRAPEL_ASSETS"); env && *env) return env;
    return {};
}

// The environment is read once, on first use; a later setAssetRoot replaces that value.
std::string& assetRootStorage() {
    static std::string root = initialAssetRoot();
    return root;
}

std::string& dataDirStorage() {
    static std::string dir;
    return dir;
}

// Compares whole components between slashes: "a/../b" matches at its second component, while
// "a..b" is one longer component and passes.
bool hasParentComponent(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        const std::size_t stop = end == std::string::npos ? path.size() : end;
        if (path.compare(start, stop - start, "..") == 0 && stop - start == 2) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

} // namespace

void setAssetRoot(std::string dir) { assetRootStorage() = std::move(dir); }

const std::string& assetRoot() { return assetRootStorage(); }

// An empty result means refusal; the texture decoder reports it as an invalid path.
std::string assetPath(const std::string& relative) {
    if (!relative.empty() && relative.front() == '/') return relative;
    // Asset names come from the game's own tables, but a ".." could still
    // reach outside the root through a crafted file name: refuse it.
    if (relative.empty() || hasParentComponent(relative)) return {};
    const std::string& root = assetRoot();
    if (root.empty()) return relative;
    return root.back() == '/' ? root + relative : root + "/" + relative;
}

// An empty file yields an empty string, so nullopt stays reserved for failure.
std::optional<std::string> readFile(const std::string& fullPath) {
    if (fullPath.empty()) return std::nullopt;
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(content).str();
}

std::string executableDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

void setDataDir(std::string dir) {
    // Must come before the move, which may leave dir empty.
    makeDirs(dir);
    dataDirStorage() = std::move(dir);
}

const std::string& dataDir() {
    std::string& dir = dataDirStorage();
    // Falls back to the default only while no folder is set.
    if (dir.empty()) {
        dir = defaultDataDir();
        makeDirs(dir);
    }
    return dir;
}

std::string defaultDataDir() {
    // A relative XDG_DATA_HOME is ignored and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::string(xdg) + "/mirrapel";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home) + "/.local/share/mirrapel";
    }
    // No home at all (a bare service account): the working folder is the
    // only place left that is likely writable.
    return ".mirrapel";
}

bool makeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories returns false for a folder that already exists, so success is judged by
    // what is there afterwards.
    return !ec && std::filesystem::is_directory(dir, ec);
}

} // namespace eng::files
