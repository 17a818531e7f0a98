/*
 * Keeps the static progress fields and the settings store in step. load copies the stored values
 * into the fields; the store calls go the other way, building a group from the fields and their
 * arguments and handing it to the file's own store helper. That helper changes the fields only
 * once the write's result is known, then tells the caller. The result may come frames later, so
 * each call captures the values it wrote instead of reading the fields again. Saves, wins and
 * losses also take the game record's entries along in their group.
 */
#include "state/DataHolder.h"

#include "engine/platform/Settings.h"
#include "state/GameRecord.h"
#include "state/StoreEntry.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

std::string DataHolder::gift_url;
std::string DataHolder::inform;
std::string DataHolder::save_str;
std::string DataHolder::save_bool;
bool DataHolder::hasGift = false;
bool DataHolder::win = false;
bool DataHolder::conti = false;
int DataHolder::rank = 0;
int DataHolder::moveType = 0;
int DataHolder::change = 0;
int DataHolder::level = 0;
int DataHolder::time = 0;
int DataHolder::lastscore = 0;
int DataHolder::highscore = 0;
int DataHolder::score = 0;
int DataHolder::rate = 0;

namespace {
// A stored number outside [low, high] reads as the key's default, as a value
// of another type does: the game never wrote it, and arithmetic on it (a
// level won, a launch counted, the header's score) must not overflow.
int readInRange(const char* key, int fallback, int low, int high) {
    // Both bounds are themselves allowed. With level's range of 1 to 99999 and default 1, a stored
    // 0 or 100000 reads as 1, while 99999 is kept.
    const int value = eng::Settings::shared().getInteger(key, fallback);
    return value < low || value > high ? fallback : value;
}
} // namespace

// Leaves rate alone: storeLaunch reads that counter itself.
void DataHolder::load() {
    const eng::Settings& s = eng::Settings::shared();
    // The order is the game's: a store inspected mid-load reads the same.
    highscore = readInRange(keys::kHighscore, 0, 0, keys::kMaxScore);
    lastscore = readInRange(keys::kLastscore, 0, 0, keys::kMaxScore);
    rank = s.getInteger(keys::kRank, 0);
    inform = s.getString(keys::kInform, keys::kDefaultInform);
    gift_url = s.getString(keys::kGift, "");
    hasGift = s.getBool(keys::kHasGift, false);
    conti = s.getBool(keys::kConti, false);
    win = s.getBool(keys::kWin, false);
    score = readInRange(keys::kScore, 0, 0, keys::kMaxScore);
    change = readInRange(keys::kChange, keys::kDefaultChange, 0, keys::kMaxChange);
    moveType = readInRange(keys::kMoveType, 0, 0, keys::kMaxMoveType);
    level = readInRange(keys::kLevel, keys::kDefaultLevel, 1, keys::kMaxLevel);
    time = s.getInteger(keys::kTime, 0);
    save_bool = s.getString(keys::kSaveBool, "");
    save_str = s.getString(keys::kSaveStr, "");
}

void DataHolder::addScore(int points) {
    // The sum is made in 64 bits because an int could overflow before the clamp saw it. A score of
    // 999999998 plus 5 gives 1000000003 and is held at 999999999; negative points cannot take the
    // score below 0.
    score = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{score} + points, 0, keys::kMaxScore));
}

// Touches memory only, not the store. These zeros are not the defaults load falls back to: after a
// reset level and change are 0, while load on an empty store gives 1 and 10.
void DataHolder::reset() {
    gift_url.clear();
    inform.clear();
    save_str.clear();
    save_bool.clear();
    hasGift = win = conti = false;
    rank = moveType = change = level = time = lastscore = highscore = score = rate = 0;
}

namespace {

using eng::Settings;
using eng::WriteResult;

using stored::entry;

/// Writes `group`; `apply` puts its values into the fields once the store
/// holds them, then `settled` hears the result.
void store(Settings::Group group, std::function<void()> apply, DataHolder::Settled settled) {
    // Both callables are moved into the closure because it can outlive this call. Whatever apply
    // needs must therefore be captured by value, never by reference to a caller's local.
    Settings::shared().write(std::move(group),
                             [apply = std::move(apply), settled = std::move(settled)](WriteResult result) {
                                 // Fields first, then the caller, so that settled already sees the
                                 // new values. After a refusal it still runs, but with the fields
                                 // as they were.
                                 if (result != WriteResult::Refused) apply();
                                 if (settled) settled(result);
                             });
}

} // namespace

void DataHolder::storeSave(save::Text board, int secondsLeft, Settled settled) {
    // The board is copied into the group here, so it can be moved into the closure below. The
    // other counters come from the fields as they stand now and need no step in the closure.
    Settings::Group group = save::group({level, moveType, change, score, secondsLeft, board});
    // The running game's record goes with the save, in the same transaction.
    record::addToGroup(group);
    store(
        std::move(group),
        [board = std::move(board), secondsLeft] {
            conti = true;
            time = secondsLeft;
            save_bool = board.tiles;
            save_str = board.kinds;
            win = false;
        },
        std::move(settled));
}

void DataHolder::storeWin(int next, int hints, Settled settled) {
    // Fixed now, since score may have moved on by the time the result arrives. With highscore 500
    // and score 620 both final and best are 620 and a highscore entry is written; with score 400
    // best stays 500 and the key is left out.
    const int final = score;
    const int best = std::max(highscore, final);
    Settings::Group group;
    if (final > highscore) group.push_back(entry(keys::kHighscore, final)); // "highscore" never decreases
    group.push_back(entry(keys::kLastscore, final));
    group.push_back(entry(keys::kWin, true));
    group.push_back(entry(keys::kChange, hints));
    group.push_back(entry(keys::kLevel, next));
    // The running score is carried into the next level, so it is stored as it is and the closure
    // does not reset it.
    group.push_back(entry(keys::kScore, final));
    group.push_back(entry(keys::kConti, false));
    record::addToGroup(group);
    store(
        std::move(group),
        [next, hints, final, best] {
            highscore = best;
            lastscore = final;
            win = true;
            change = hints;
            level = next;
            conti = false;
        },
        std::move(settled));
}

void DataHolder::storeLoss(Settled settled) {
    // Taken before the closure sets score to 0, which would otherwise lose the final result.
    const int best = std::max(highscore, score);
    Settings::Group group;
    if (score > highscore) group.push_back(entry(keys::kHighscore, score));
    // Clearing the board texts in the same group as "conti" means no flag is left pointing at an
    // empty board.
    group.insert(group.end(),
                 {entry(keys::kConti, false), entry(keys::kWin, false), entry(keys::kLevel, keys::kDefaultLevel),
                  entry(keys::kMoveType, 0), entry(keys::kChange, keys::kDefaultChange), entry(keys::kScore, 0),
                  entry(keys::kLastscore, 0), entry(keys::kTime, 0), entry(keys::kSaveBool, std::string()),
                  entry(keys::kSaveStr, std::string())});
    record::addToGroup(group);
    store(
        std::move(group),
        [best] {
            highscore = best;
            conti = win = false;
            level = keys::kDefaultLevel;
            moveType = 0;
            change = keys::kDefaultChange;
            // Cleared only here, after the write: a refused loss leaves the running score in
            // place.
            score = lastscore = time = 0;
            save_bool.clear();
            save_str.clear();
        },
        std::move(settled));
}

void DataHolder::storeAnswer(const Answer& answer, Settled settled) {
    Settings::Group group;
    if (answer.inform) group.push_back(entry(keys::kInform, *answer.inform));
    // Written with every answer, unlike the text above: an answer without a rank stores 0 over the
    // old one.
    group.push_back(entry(keys::kRank, answer.rank));
    // An empty link clears the gift; a new one sets it; the same one again
    // changes nothing, so a cleared flag stays cleared.
    std::optional<std::pair<bool, std::string>> gift;
    // Compared with the link held now, at the call. If gift_url is "a", an answer of "a" adds no
    // entries, "b" stores true and "b", and an empty one stores false and an empty link.
    if (answer.gift && (answer.gift->empty() || *answer.gift != gift_url)) {
        gift.emplace(!answer.gift->empty(), *answer.gift);
        group.push_back(entry(keys::kHasGift, gift->first));
        group.push_back(entry(keys::kGift, gift->second));
    }
    store(
        std::move(group),
        [inform = answer.inform, rank = answer.rank, gift = std::move(gift)] {
            // The class name is needed: inside the closure plain inform and rank mean the captured
            // copies, not the static fields.
            if (inform) DataHolder::inform = *inform;
            DataHolder::rank = rank;
            if (gift) {
                hasGift = gift->first;
                gift_url = gift->second;
            }
        },
        std::move(settled));
}

void DataHolder::storeLaunch(Settled settled) {
    // Read from the store, not from the field, because load does not fill it. The lower bound is
    // -1 so that the "never" mark survives the range check.
    rate = readInRange(keys::kSaveRate, 0, -1, keys::kMaxRate);
    if (rate == -1) return; // never prompt again, and never counted again
    // A stored 4 is written as 5; the field holds 4 until the write is settled and keeps it if the
    // group is refused.
    storeRate(rate + 1, std::move(settled));
}

void DataHolder::storeRate(int value, Settled settled) {
    store(
        {entry(keys::kSaveRate, value)}, [value] { rate = value; }, std::move(settled));
}
