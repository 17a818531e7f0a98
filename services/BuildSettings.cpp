/*
 * Turns the build's macros into typed settings; only the submission address can change at run
 * time, through one string shared by its getter, setter and reset.
 */
#include "services/BuildSettings.h"

#include "BuildSettingsValues.h"

namespace settings {

static_assert(MIRRAPEL_GAME_VERSION_NUMBER == GameVersionNumber,
              "MIRRAPEL_GAME_VERSION_NUMBER and settings::GameVersionNumber disagree");

namespace {
// The getter hands out this same string, so a reference kept by a caller shows later changes.
std::string& submitUrl() {
    static std::string url = MIRRAPEL_HIGHSCORE_SUBMIT_URL;
    return url;
}
} // namespace

const std::string& HighscoreSubmitUrl() { return submitUrl(); }
void setHighscoreSubmitUrl(std::string url) { submitUrl() = std::move(url); }
void resetHighscoreSubmitUrl() { submitUrl() = MIRRAPEL_HIGHSCORE_SUBMIT_URL; }

const char* const HighscoreGameId = MIRRAPEL_HIGHSCORE_GAME_ID;
const char* const GameStorePageUrl = MIRRAPEL_GAME_STORE_PAGE_URL;
const char* const StoreServiceUrl = MIRRAPEL_STORE_SERVICE_URL;

} // namespace settings
