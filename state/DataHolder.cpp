#include "state/DataHolder.h"

#include "engine/platform/Settings.h"
#include "services/AudioManager.h"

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

void DataHolder::load() {
    const eng::Settings& s = eng::Settings::shared();
    // The order is the game's: a store inspected mid-load reads the same.
    highscore = s.getInteger(keys::kHighscore, 0);
    lastscore = s.getInteger(keys::kLastscore, 0);
    rank = s.getInteger(keys::kRank, 0);
    inform = s.getString(keys::kInform, keys::kDefaultInform);
    gift_url = s.getString(keys::kGift, "");
    hasGift = s.getBool(keys::kHasGift, false);
    conti = s.getBool(keys::kConti, false);
    win = s.getBool(keys::kWin, false);
    score = s.getInteger(keys::kScore, 0);
    change = s.getInteger(keys::kChange, keys::kDefaultChange);
    moveType = s.getInteger(keys::kMoveType, 0);
    level = s.getInteger(keys::kLevel, keys::kDefaultLevel);
    time = s.getInteger(keys::kTime, 0);
    save_bool = s.getString(keys::kSaveBool, "");
    save_str = s.getString(keys::kSaveStr, "");
    AudioManager::SOUND_ENABLE = s.getBool(keys::kSound, true);
    AudioManager::MUSIC_ENABLE = s.getBool(keys::kMusic, true);
}

void DataHolder::reset() {
    gift_url.clear();
    inform.clear();
    save_str.clear();
    save_bool.clear();
    hasGift = win = conti = false;
    rank = moveType = change = level = time = lastscore = highscore = score = rate = 0;
}
