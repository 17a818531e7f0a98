#include "services/AssetCatalogue.h"

#include "engine/core/Files.h"
#include "support/GameEnvironment.h"

#include <filesystem>
#include <set>

namespace {

TEST(AssetCatalogue, FrameNamesAreDistinctAndBare) {
    std::set<std::string_view> seen;
    for (std::string_view name : catalogue::kFrameNames) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(seen.insert(name).second) << "listed twice";
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find('.'), std::string_view::npos) << "looked up with the extension added";
    }
    for (int kind = 1; kind <= 48; ++kind) EXPECT_TRUE(seen.count("item-" + std::to_string(kind))) << kind;
}

using AssetAtlases = GameTest;

// The game creates sprites from catalogue frames without checking, so a
// frame missing from the atlases would be an empty sprite on screen.
TEST_F(AssetAtlases, EveryCatalogueFrameIsInTheAtlases) {
    std::error_code ec;
    const std::string first = eng::files::assetPath(std::string(catalogue::kAtlasDir) + "objs0.plist");
    if (!std::filesystem::exists(first, ec)) GTEST_SKIP() << "the atlases have not been built";
    EXPECT_TRUE(GameEnvironment::missingFrames().empty())
        << "missing: " << testing::PrintToString(GameEnvironment::missingFrames());
}

} // namespace
