#pragma once
// Whether what the loading screen loaded can be played with. A file that is
// present but damaged in both picture sets (a picture that does not decode,
// an atlas whose frames do not fit its picture, a font that does not parse)
// would leave a board without tiles or a screen without labels: the game
// refuses to go on instead, as it does for a missing file.

#include <optional>
#include <string>

struct DamagedAsset {
    std::string file;   ///< asset path of a file or a folder
    std::string detail; ///< what is wrong, when no loader has said it
};

/// The first damaged file among the atlases, the loading scene's textures
/// and the fonts, or nothing when all of them can be used. Runs after the
/// atlases' property lists were attached; the loaders have each written why
/// on standard error.
[[nodiscard]] std::optional<DamagedAsset> findDamagedAsset();
