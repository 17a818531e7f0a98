#include "engine/core/Files.h"
#include "../platform/platform_test_support.h"

#include <cstdlib>

namespace {

TEST(Files, AssetPathsStayInsideTheRoot) {
    const std::string saved = eng::files::assetRoot();
    eng::files::setAssetRoot("/game/assets");
    struct Case {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"drawable/objs/objs0.png", "/game/assets/drawable/objs/objs0.png"},
        {"raw/so-button.mp3", "/game/assets/raw/so-button.mp3"},
        {"/abs/file.png", "/abs/file.png"},
        {"../secret", ""},
        {"drawable/../../secret", ""},
        {"drawable/..", ""},
        {"", ""},
        {"a..b/c", "/game/assets/a..b/c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(eng::files::assetPath(c.in), c.out);
    }
    eng::files::setAssetRoot(saved);
}

TEST(Files, TheDefaultDataFolderFollowsXdg) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const std::string keepXdg = savedXdg ? savedXdg : "";
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(eng::files::defaultDataDir(), "/xdg/data/mirrapel");
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/p", 1);
    EXPECT_EQ(eng::files::defaultDataDir(), std::string(std::getenv("HOME")) + "/.local/share/mirrapel");
    if (savedXdg) setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST(Files, ReadAndMakeFolders) {
    TempDir dir;
    EXPECT_TRUE(eng::files::makeDirs(dir.file("a/b/c")));
    platformtest::writeFile(dir.file("a/b/c/f"), std::string("x\0y", 3));
    EXPECT_EQ(eng::files::readFile(dir.file("a/b/c/f")), std::optional<std::string>(std::string("x\0y", 3)));
    EXPECT_EQ(eng::files::readFile(dir.file("nope")), std::nullopt);
    EXPECT_FALSE(eng::files::makeDirs(dir.file("a/b/c/f/g"))) << "a file is in the way";
}

} // namespace
