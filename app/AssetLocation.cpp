/*
 * Lists the folders that may hold the assets and picks the first one that is complete. The list
 * from assetCandidates() goes to findAssetRoot(), which checks each folder against the catalogue
 * and gathers the reasons for refusal into a single message.
 */
#include "app/AssetLocation.h"

#include "services/AssetCatalogue.h"

#include <filesystem>
#include <system_error>

std::vector<std::string> assetCandidates(const std::string& override, const std::string& exeDir,
                                         const std::string& dataFromBin) {
    if (!override.empty()) return {override};
    if (exeDir.empty()) return {};
    // The join is tidied as text only, without reading the disk: /opt/game/bin with ../share
    // becomes /opt/game/share.
    const std::filesystem::path bin(exeDir);
    // The build tree gets an `assets` link beside the binary (see the top
    // CMakeLists), so `make run` needs no path compiled in either.
    return {(bin / dataFromBin).lexically_normal().string(), (bin / "assets").string()};
}

AssetSearch findAssetRoot(const std::vector<std::string>& candidates) {
    const std::vector<std::string> required = catalogue::requiredFiles();
    std::string tried;
    for (const std::string& dir : candidates) {
        // With an error code the checks report an unreadable folder as unfit instead of throwing.
        std::error_code ec;
        std::string why;
        if (!std::filesystem::is_directory(dir, ec)) {
            why = "not found";
        } else {
            std::size_t missing = 0;
            std::string first;
            for (const std::string& file : required) {
                if (std::filesystem::is_regular_file(std::filesystem::path(dir) / file, ec)) continue;
                // Only the first name is kept and the rest are counted: three missing files read
                // as `lacks A and 2 more`.
                if (missing++ == 0) first = file;
            }
            if (missing == 0) return {dir, {}};
            why = "lacks " + first + (missing > 1 ? " and " + std::to_string(missing - 1) + " more" : "");
        }
        tried += (tried.empty() ? "" : ", ") + dir + " (" + why + ")";
    }
    if (tried.empty()) tried = "nowhere: the executable's own folder is unknown";
    return {std::nullopt, "no asset folder with the game's files; looked in " + tried +
                              "; set MIRRAPEL_ASSETS to the folder holding them"};
}
