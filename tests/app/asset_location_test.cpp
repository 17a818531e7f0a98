/*
 * Tests how the asset folder is chosen: first the ordered list of candidates built from an
 * override and the executable's folder, then the search that takes the first candidate holding the
 * whole catalogue. The search tests build throwaway folders in a TempDir, fill them from the
 * catalogue's own file list and delete chosen files to make them incomplete. The last test runs
 * the same search on the real asset folder.
 */
#include "app/AssetLocation.h"

#include "services/AssetCatalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A folder holding every catalogue file (empty files: only presence counts).
void fillWithCatalogue(const std::string& dir) {
    for (const std::string& file : catalogue::requiredFiles()) {
        const std::filesystem::path path = std::filesystem::path(dir) / file;
        // Entries such as raw/so-win.mp3 lie in subfolders, which an ofstream does not create by
        // itself.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path).put('x');
    }
}

TEST(AssetLocation, CandidatesInOrder) {
    struct Case {
        const char* override;
        const char* exeDir;
        std::vector<std::string> expected;
    };
    // An override replaces the list instead of heading it, and with neither text there is no
    // candidate. The relative part is folded in, so no ".." remains in the result.
    const Case cases[] = {
        {"", "/opt/game/bin", {"/opt/game/share/mirrapel", "/opt/game/bin/assets"}},
        {"", "/home/p/src/build", {"/home/p/src/share/mirrapel", "/home/p/src/build/assets"}},
        {"/my/assets", "/opt/game/bin", {"/my/assets"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.override) + " | " + c.exeDir);
        EXPECT_EQ(assetCandidates(c.override, c.exeDir, "../share/mirrapel"), c.expected);
    }
}

TEST(AssetLocation, TheFirstCompleteFolderWins) {
    TempDir tmp;
    fillWithCatalogue(tmp.file("partial"));
    // "partial" stands before "complete" in the search, so taking the first folder that merely
    // exists would fail here.
    std::filesystem::remove(tmp.file("partial/raw/so-win.mp3"));
    std::filesystem::remove(tmp.file("partial/drawable/objs/objs2.png"));
    fillWithCatalogue(tmp.file("complete"));
    fillWithCatalogue(tmp.file("later"));

    const AssetSearch found =
        findAssetRoot({tmp.file("none"), tmp.file("partial"), tmp.file("complete"), tmp.file("later")});
    EXPECT_EQ(found.root, tmp.file("complete"));
    EXPECT_TRUE(found.message.empty());
}

TEST(AssetLocation, WithoutAFolderTheMessageNamesEachAndWhy) {
    TempDir tmp;
    fillWithCatalogue(tmp.file("partial"));
    std::filesystem::remove(tmp.file("partial/raw/so-win.mp3"));
    std::filesystem::create_directories(tmp.file("empty"));

    const AssetSearch found = findAssetRoot({tmp.file("none"), tmp.file("partial"), tmp.file("empty")});
    EXPECT_FALSE(found.root);
    const std::string& m = found.message;
    EXPECT_EQ(m.find('\n'), std::string::npos) << "one line";
    EXPECT_NE(m.find(tmp.file("none") + " (not found)"), std::string::npos) << m;
    EXPECT_NE(m.find(tmp.file("partial") + " (lacks raw/so-win.mp3)"), std::string::npos) << m;
    const auto all = catalogue::requiredFiles().size();
    // With N files required, the message names the first and counts the other N - 1, which keeps
    // it to one short line.
    EXPECT_NE(m.find(tmp.file("empty") + " (lacks " + catalogue::requiredFiles().front() + " and " +
                     std::to_string(all - 1) + " more)"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("MIRRAPEL_ASSETS"), std::string::npos) << m;

    EXPECT_FALSE(findAssetRoot({}).root);
}

TEST(AssetLocation, TheSourceAssetsHoldTheCatalogue) {
    EXPECT_EQ(findAssetRoot({MIRRAPEL_ASSET_DIR}).root, std::string(MIRRAPEL_ASSET_DIR));
}

} // namespace
