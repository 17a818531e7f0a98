/*
 * Moves a database file out of the way under a timestamped name and takes its two journal files
 * along. The new name is settled before anything is renamed, and the database goes first, so a
 * failed rename leaves all of them in place.
 */
#include "engine/platform/SettingsRecovery.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace eng::settings_recovery {

std::string moveAside(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);

    const std::string base = file + ".corrupt-" + stamp;
    std::string target = base;
    // Two failures within one second must not overwrite the first copy.
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) {
        target = base + "-" + std::to_string(n);
    }
    fs::rename(file, target, ec);
    if (ec) return {};
    // A journal that is absent or will not move is passed over: the database has already moved by
    // now, so its new name is still returned.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(file + suffix, ignored)) fs::rename(file + suffix, target + suffix, ignored);
    }
    return target;
}

} // namespace eng::settings_recovery
