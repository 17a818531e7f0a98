/*
 * Holds the atlas frame names as data and builds the list of asset paths from the header's
 * constants. The names carry no extension, so a lookup adds ".png", as findDamagedAsset does when
 * it checks that each one is in an attached atlas. The array's size is fixed at 109: a name
 * removed without lowering it leaves an empty entry at the end, which that check would then look
 * up as ".png".
 */
#include "services/AssetCatalogue.h"

namespace catalogue {

// Grouped by where they are drawn; which atlas holds a frame is the asset
// pipeline's business.
const std::array<std::string_view, 109> kFrameNames = {
    // menu
    "logo",
    "black-area",
    "menu-animals",
    "menu-bee",
    "menu-cloud-1",
    "menu-cloud-2",
    "rank-text",
    "rank-1",
    "rank-2",
    "rank-3",
    "bt-play",
    "bt-highscore",
    "bt-rate",
    "bt-setting",
    // board and play screen
    "item",
    "item-1",
    "item-2",
    "item-3",
    "item-4",
    "item-5",
    "item-6",
    "item-7",
    "item-8",
    "item-9",
    "item-10",
    "item-11",
    "item-12",
    "item-13",
    "item-14",
    "item-15",
    "item-16",
    "item-17",
    "item-18",
    "item-19",
    "item-20",
    "item-21",
    "item-22",
    "item-23",
    "item-24",
    "item-25",
    "item-26",
    "item-27",
    "item-28",
    "item-29",
    "item-30",
    "item-31",
    "item-32",
    "item-33",
    "item-34",
    "item-35",
    "item-36",
    "item-37",
    "item-38",
    "item-39",
    "item-40",
    "item-41",
    "item-42",
    "item-43",
    "item-44",
    "item-45",
    "item-46",
    "item-47",
    "item-48",
    "text-combo",
    "text-cool",
    "text-good",
    "text-excellent",
    "text-incredible",
    "lb-level",
    "lb-point",
    "bt-pause",
    "bt-change",
    "bt-change-red",
    "border",
    "key-cursor",
    "ic-connect",
    "loading-bar-ground",
    // dialogs
    "dg-setting",
    "dg-final",
    "lb-exit",
    "bt-ok",
    "lb-rate",
    "bt-exit",
    "bt-share",
    "lb-sound",
    "lb-music",
    "bt-sound-o",
    "bt-sound-f",
    "bt-music-o",
    "bt-music-f",
    "text-pause",
    "lb-best",
    "lb-score",
    "bt-back",
    "bt-replay",
    "bt-conti",
    "bt-submit",
    "bt-next",
    "text-win",
    "text-lose",
    // keyboard focus and the controller's buttons
    "focus-frame",
    "pad-a",
    "pad-b",
    "pad-x",
    "pad-y",
    "pad-start",
    "pad-back",
    "pad-dpad",
    "pad-stick",
};

// Builds a new list on each call: 6 atlas files, 7 single files, 11 effects and 6 rules pictures,
// 30 paths in all.
std::vector<std::string> requiredFiles() {
    std::vector<std::string> files;
    // Each atlas is a pair of files: "objs1" gives "drawable/objs/objs1.plist" and
    // "drawable/objs/objs1.png".
    for (std::string_view atlas : kAtlases) {
        files.push_back(std::string(kAtlasDir) + std::string(atlas) + ".plist");
        files.push_back(std::string(kAtlasDir) + std::string(atlas) + ".png");
    }
    // These constants belong to no array, so a new one is required only once it is named here.
    for (std::string_view file : {kBackground, kLoadingBar, kSplash, kFont1, kFont3, kFont4, kMusic}) {
        files.emplace_back(file);
    }
    for (std::string_view effect : kEffects) files.emplace_back(effect);
    for (std::string_view picture : kRulesPictures) files.emplace_back(picture);
    return files;
}

} // namespace catalogue
