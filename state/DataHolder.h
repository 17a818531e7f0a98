#pragma once
// Everything that outlives a scene. Plain static fields, read and written
// directly by every screen, and mirrored key by key in the settings store.
// The menu reloads them all each time it is built; writers store their own
// keys at their save points.

#include <string>

class DataHolder {
public:
    static std::string gift_url;  ///< last gift link announced; empty for none
    static std::string inform;    ///< information text from the highscore service
    static std::string save_str;  ///< saved board: tile kinds, "%d," per cell
    static std::string save_bool; ///< saved board: "1"/"0" per cell
    static bool hasGift;          ///< a new gift link arrived (persisted only)
    static bool win;              ///< the last finished level was won (persisted only)
    static bool conti;            ///< a saved board exists and the next play resumes it
    static int rank;              ///< rank reported by the highscore service; 0 for none
    static int moveType;          ///< board-shift mode of the level, 1 to 7 (0 before any)
    static int change;            ///< hints left
    static int level;             ///< current level, from 1
    static int time;              ///< whole seconds left when the board was saved
    static int lastscore;         ///< score at the end of the last finished level
    static int highscore;         ///< best score ever
    static int score;             ///< running score of the game
    static int rate;              ///< launch counter of the rate prompt; -1 = never again

    /// Reads every stored key into the fields and the two audio switches,
    /// in the fixed load order (the menu's set-up).
    static void load();
    /// Back to the values at process start (tests).
    static void reset();
};

/// The stored keys.
namespace keys {
inline constexpr const char* kHighscore = "highscore";
inline constexpr const char* kLastscore = "lastscore";
inline constexpr const char* kRank = "rank";
inline constexpr const char* kInform = "inform";
inline constexpr const char* kGift = "gift";
inline constexpr const char* kHasGift = "has_gift";
inline constexpr const char* kConti = "conti";
inline constexpr const char* kWin = "win";
inline constexpr const char* kScore = "score";
inline constexpr const char* kChange = "change";
inline constexpr const char* kMoveType = "moveType";
inline constexpr const char* kLevel = "level";
inline constexpr const char* kTime = "time";
inline constexpr const char* kSaveBool = "save_bool";
inline constexpr const char* kSaveStr = "save_str";
inline constexpr const char* kSound = "sound";
inline constexpr const char* kMusic = "music";
inline constexpr const char* kSaveRate = "save_rate";

inline constexpr const char* kDefaultInform = "Welcome to Brackwood ! Wish you enjoy our games.";
inline constexpr int kDefaultChange = 10;
inline constexpr int kDefaultLevel = 1;
} // namespace keys
