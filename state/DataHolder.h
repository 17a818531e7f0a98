#pragma once
// Everything that outlives a scene: plain static fields that every screen
// reads, and the groups that store them. The menu reloads them all each time
// it is built. Between two groups the fields may run ahead of the store (the
// score of matches, hints spent); a group is how they reach it.
//
// Each store call below writes its keys as one group, whole or not at all, and
// changes the fields only when the group is in the store: on disk, or, while
// the store cannot be written at all, in the store's memory (which the next
// group that reaches the disk takes along). A group the store refuses (the
// lock not got within its wait, the disk full) changes nothing, here or on
// disk, so what the game shows is what a restart would show. The call-back
// hears which it was, possibly frames later (a group waits for a lock
// without stalling a frame), and tells the player.

#include "engine/platform/Settings.h"
#include "state/SaveFormat.h"

#include <functional>
#include <optional>
#include <string>

class DataHolder {
public:
    static std::string gift_url;  ///< last gift link announced; empty for none
    static std::string inform;    ///< information text from the highscore service
    static std::string save_str;  ///< saved board: tile kinds, "%d," per cell (state/SaveFormat.h)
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

    using Settled = std::function<void(eng::WriteResult)>;

    /// Reads every stored key into the fields, in the fixed load order (the
    /// menu's set-up). The audio switches are the audio side's own. A number
    /// outside what the game can reach (keys::kMax*) reads as its default.
    static void load();
    /// Adds points to the running score, which stops at keys::kMaxScore.
    static void addScore(int points);
    /// Back to the values at process start (the game context's start and
    /// end; a test's restart of the game).
    static void reset();

    /// A level's save (state/SaveFormat.h): the board's texts and the seconds
    /// left, with the level, shift mode, hints and score in memory; "conti"
    /// true, "win" false.
    static void storeSave(save::Text board, int secondsLeft, Settled settled);
    /// A level won: the next level and the hints the rules give for it, the
    /// best and last score, "win" true and "conti" false.
    static void storeWin(int nextLevel, int hints, Settled settled);
    /// A level lost: the first-start values of the progress keys, the best
    /// score raised to the final one when it beats it.
    static void storeLoss(Settled settled);

    /// What a highscore answer carried that is kept.
    struct Answer {
        std::optional<std::string> inform; ///< "I" when present
        int rank = 0;                      ///< "R", 0 when absent
        /// "Gf" as the play scene reads it; nullopt leaves the gift alone.
        std::optional<std::string> gift;
    };
    /// Text, rank and (from play) the gift of one answer as one group.
    static void storeAnswer(const Answer& answer, Settled settled);
    /// The launch counter, read first, then advanced by one; at -1 nothing
    /// is written and `settled` is not called.
    static void storeLaunch(Settled settled);
    /// The launch counter set to `value` (0 after the prompt, -1 for never).
    static void storeRate(int value, Settled settled);
};

/// What the player is told when the store lets them down (short: a toast).
namespace notices {
inline constexpr const char* kNotSaved = "Could not save the game";
inline constexpr const char* kCannotSave = "Progress cannot be saved right now";
} // namespace notices

/// The stored keys besides the save's (state/SaveFormat.h).
namespace keys {
inline constexpr const char* kHighscore = "highscore";
inline constexpr const char* kLastscore = "lastscore";
inline constexpr const char* kRank = "rank";
inline constexpr const char* kInform = "inform";
inline constexpr const char* kGift = "gift";
inline constexpr const char* kHasGift = "has_gift";
inline constexpr const char* kSound = "sound";
inline constexpr const char* kMusic = "music";
inline constexpr const char* kSaveRate = "save_rate";

inline constexpr const char* kDefaultInform = "Welcome to Brackwood ! Wish you enjoy our games.";
// What play can reach, with room for the arithmetic on it: a level lasts up
// to 600 s, a pair is worth a few points. A stored number past these was not
// written by the game.
inline constexpr int kMaxLevel = 99'999;
inline constexpr int kMaxChange = 99'999;
inline constexpr int kMaxScore = 999'999'999;
inline constexpr int kMaxMoveType = 7;
inline constexpr int kMaxRate = 1'000'000;
} // namespace keys
