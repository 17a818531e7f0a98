#pragma once
// Where the game's assets are: the folder named by MIRRAPEL_ASSETS, else the
// installed data folder beside the executable's folder, else the build tree's
// link to the source assets. Nothing depends on where the game was built.

#include <optional>
#include <string>
#include <vector>

struct AssetSearch {
    std::optional<std::string> root; ///< the first folder holding every catalogue file
    std::string message;             ///< without a root: one line naming each folder and why not
};

/// The folders to look in, in order. A non-empty override is the only one;
/// `dataFromBin` is the data folder relative to the installed executable's folder.
[[nodiscard]] std::vector<std::string> assetCandidates(const std::string& override, const std::string& exeDir,
                                                       const std::string& dataFromBin);

/// The first candidate that holds every file of the catalogue.
[[nodiscard]] AssetSearch findAssetRoot(const std::vector<std::string>& candidates);
