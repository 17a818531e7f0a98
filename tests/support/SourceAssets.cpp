// Test programs read the source tree's assets (the game binary looks for
// them itself at start-up); MIRRAPEL_ASSETS still names others.

#include "engine/core/Files.h"

#include <cstdlib>

namespace {

const bool kSourceAssets = [] {
    if (const char* env = std::getenv("MIRRAPEL_ASSETS"); env && *env) return false;
    eng::files::setAssetRoot(MIRRAPEL_ASSET_DIR);
    return true;
}();

} // namespace
